package konfig;

import java.awt.BorderLayout;
import java.awt.Dialog;
import java.awt.FlowLayout;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComboBox;
import javax.swing.JDialog;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JProgressBar;
import javax.swing.Timer;

/**
 * The connect window: the model, what the library does while it looks for
 * the device, how long it has taken, and then the result with "Search again"
 * and "Work without device". The library's own questions (search again?)
 * appear above it as dialogs. Closes itself once connected.
 */
final class ConnectDialog extends JDialog {
  private final Connection connection;
  private final JComboBox<Connection.Model> model = new JComboBox<>(Connection.Model.values());
  private final JLabel doing = new JLabel();
  private final JLabel elapsed = new JLabel(" ");
  private final JLabel result = new JLabel(" ");
  private final JProgressBar bar = new JProgressBar();
  private final JButton again = Texts.button("connect.again", "connect.again");
  private final JButton offline = Texts.button("connect.offline", "connect.offline");
  private final Timer clock;
  private long startedAt;
  private boolean wanted;  // false once closed, so that a late open() does not show it again

  ConnectDialog(JFrame owner, Connection connection) {
    super(owner, Texts.get("connect.title"), Dialog.ModalityType.DOCUMENT_MODAL);
    this.connection = connection;
    setName("connect");
    setDefaultCloseOperation(DO_NOTHING_ON_CLOSE);
    model.setName("connect.model");
    doing.setName("connect.doing");
    elapsed.setName("connect.elapsed");
    result.setName("connect.result");
    bar.setName("connect.progress");
    clock = new Timer(500, e -> showElapsed());

    JPanel form = new JPanel(new GridBagLayout());
    form.setBorder(BorderFactory.createEmptyBorder(12, 12, 6, 12));
    GridBagConstraints c = new GridBagConstraints();
    c.anchor = GridBagConstraints.WEST;
    c.insets = new Insets(4, 4, 4, 4);
    form.add(Texts.label("connect.model", model), c);
    c.gridx = 1;
    c.fill = GridBagConstraints.HORIZONTAL;
    c.weightx = 1;
    form.add(model, c);
    c.gridx = 0;
    c.gridwidth = 2;
    c.gridy = 1;
    form.add(doing, c);
    c.gridy = 2;
    form.add(bar, c);
    c.gridy = 3;
    form.add(elapsed, c);
    c.gridy = 4;
    form.add(result, c);

    again.addActionListener(e -> connection.connect(model()));
    offline.addActionListener(e -> connection.workOffline());
    JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
    buttons.add(again);
    buttons.add(offline);
    getContentPane().add(form, BorderLayout.CENTER);
    getContentPane().add(buttons, BorderLayout.SOUTH);
    setSize(560, 260);
    setLocationRelativeTo(owner);
  }

  Connection.Model model() {
    return (Connection.Model) model.getSelectedItem();
  }

  void setModel(Connection.Model m) {
    model.setSelectedItem(m);
  }

  /** InitPort with `m` has been handed to the worker. */
  void searching(Connection.Model m) {
    wanted = true;
    setModel(m);
    doing.setText("<html>" + Texts.format("connect.doing", m.title) + "</html>");
    result.setText(" ");
    bar.setIndeterminate(true);
    startedAt = System.nanoTime();
    showElapsed();
    clock.start();
    model.setEnabled(false);
    again.setEnabled(false);
    offline.setEnabled(false);
  }

  void finished(int rc) {
    clock.stop();
    showElapsed();
    bar.setIndeterminate(false);
    bar.setValue(rc == 0 ? bar.getMaximum() : 0);
    result.setText("<html>" + Results.connect(rc) + "</html>");
    model.setEnabled(true);
    again.setEnabled(true);
    offline.setEnabled(true);
    if (rc == 0) {
      close();
    } else {
      again.requestFocusInWindow();
    }
  }

  /** Shows the window (modal: returns when it is closed, the events go on). */
  void open() {
    if (wanted && !isVisible()) setVisible(true);
  }

  void close() {
    wanted = false;
    clock.stop();
    setVisible(false);
  }

  private void showElapsed() {
    long s = (System.nanoTime() - startedAt) / 1_000_000_000L;
    elapsed.setText(Texts.format("connect.elapsed", String.format("%d:%02d", s / 60, s % 60)));
  }
}
