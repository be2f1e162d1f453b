package konfig;

import java.awt.BorderLayout;
import java.awt.Component;
import java.awt.Dialog;
import java.awt.FlowLayout;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.util.List;
import javax.swing.DefaultListCellRenderer;
import javax.swing.DefaultListModel;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComboBox;
import javax.swing.JDialog;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JPanel;
import javax.swing.JProgressBar;
import javax.swing.JScrollPane;
import javax.swing.ListSelectionModel;
import javax.swing.Timer;
import javax.swing.UIManager;

/**
 * The connect window: the model, the serial ports as the library numbers them
 * (with why one cannot be used) to pick one or keep the automatic search,
 * what the library does while it looks for the device, how long it has
 * taken, and then the result with "Search again" and "Work without device".
 * The library's own questions (search again?) appear above it as dialogs.
 * Closes itself once connected.
 */
final class ConnectDialog extends JDialog {
  private final Connection connection;
  private final JComboBox<Connection.Model> model = new JComboBox<>(Connection.Model.values());
  private final JLabel doing = new JLabel();
  private final JLabel elapsed = new JLabel(" ");
  private final JLabel result = new JLabel(" ");
  private final JProgressBar bar = new JProgressBar();
  private final DefaultListModel<Object> portModel = new DefaultListModel<>();
  private final JList<Object> ports = new JList<>(portModel);
  private final JButton refresh = Texts.button("connect.refresh", "connect.refresh");
  private final JButton again = Texts.button("connect.again", "connect.again");
  private final JButton offline = Texts.button("connect.offline", "connect.offline");
  private final Timer clock;
  private long startedAt;
  /** The list's first line: no port chosen, the library searches as it always has. */
  private static final String AUTOMATIC = Texts.get("connect.automatic");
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
    ports.setName("connect.ports");
    ports.setSelectionMode(ListSelectionModel.SINGLE_SELECTION);
    ports.setVisibleRowCount(5);
    ports.setCellRenderer(new DefaultListCellRenderer() {
      @Override
      public Component getListCellRendererComponent(JList<?> list, Object value, int index,
          boolean selected, boolean focus) {
        super.getListCellRendererComponent(list, value, index, selected, focus);
        setToolTipText(String.valueOf(value));
        if (value instanceof ComPort && !((ComPort) value).usable() && !selected) {
          setForeground(UIManager.getColor("Label.disabledForeground"));
        }
        return this;
      }
    });
    portModel.addElement(AUTOMATIC);
    ports.setSelectedIndex(0);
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
    c.gridy = 1;
    c.weightx = 0;
    c.fill = GridBagConstraints.NONE;
    c.anchor = GridBagConstraints.NORTHWEST;
    form.add(Texts.label("connect.ports", ports), c);
    c.gridx = 1;
    c.fill = GridBagConstraints.BOTH;
    c.weightx = 1;
    c.weighty = 1;
    JPanel list = new JPanel(new BorderLayout(6, 0));
    list.add(new JScrollPane(ports), BorderLayout.CENTER);
    JPanel side = new JPanel(new BorderLayout());
    side.add(refresh, BorderLayout.NORTH);
    list.add(side, BorderLayout.EAST);
    form.add(list, c);
    c.weighty = 0;
    c.anchor = GridBagConstraints.WEST;
    c.fill = GridBagConstraints.HORIZONTAL;
    c.gridx = 0;
    c.gridwidth = 2;
    c.gridy = 2;
    form.add(doing, c);
    c.gridy = 3;
    form.add(bar, c);
    c.gridy = 4;
    form.add(elapsed, c);
    c.gridy = 5;
    form.add(result, c);

    again.addActionListener(e -> connection.connect(model(), port()));
    refresh.addActionListener(e -> connection.listPorts());
    offline.addActionListener(e -> connection.workOffline());
    JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
    buttons.add(again);
    buttons.add(offline);
    getContentPane().add(form, BorderLayout.CENTER);
    getContentPane().add(buttons, BorderLayout.SOUTH);
    setSize(760, 420);
    setLocationRelativeTo(owner);
  }

  Connection.Model model() {
    return (Connection.Model) model.getSelectedItem();
  }

  void setModel(Connection.Model m) {
    model.setSelectedItem(m);
  }

  /** The COM number chosen in the list, or 0 for the automatic search. */
  int port() {
    Object o = ports.getSelectedValue();
    return o instanceof ComPort ? ((ComPort) o).number : 0;
  }

  /** The port `n` as listed last, or null. */
  ComPort listed(int n) {
    for (int i = 0; i < portModel.size(); i++) {
      Object o = portModel.get(i);
      if (o instanceof ComPort && ((ComPort) o).number == n) return (ComPort) o;
    }
    return null;
  }

  /** Shows the ports the library lists, keeping the choice (`prefer` when there is none yet). */
  void showPorts(List<ComPort> list, int prefer) {
    int chosen = portModel.size() > 1 ? port() : prefer;
    portModel.clear();
    portModel.addElement(AUTOMATIC);
    int select = 0;
    for (ComPort p : list) {
      portModel.addElement(p);
      if (p.number == chosen) select = portModel.size() - 1;
    }
    ports.setSelectedIndex(select);
  }

  /** InitPort with `m` (on COM `port`, 0 the automatic search) has been handed to the worker. */
  void searching(Connection.Model m, int port) {
    wanted = true;
    setModel(m);
    ComPort p = listed(port);
    doing.setText("<html>" + (port == 0 ? Texts.format("connect.doing", m.title)
        : Texts.format("connect.doingPort", m.title, port, p == null ? "" : p.device))
        + "</html>");
    result.setText(" ");
    bar.setIndeterminate(true);
    startedAt = System.nanoTime();
    showElapsed();
    clock.start();
    model.setEnabled(false);
    ports.setEnabled(false);
    refresh.setEnabled(false);
    again.setEnabled(false);
    offline.setEnabled(false);
  }

  /** The result of connecting on COM `port` (0: the automatic search). */
  void finished(int rc, int port) {
    clock.stop();
    showElapsed();
    bar.setIndeterminate(false);
    bar.setValue(rc == 0 ? bar.getMaximum() : 0);
    ComPort p = listed(port);
    result.setText("<html>" + (port == 0 ? Results.connect(rc)
        : Results.connectPort(rc, port, p == null ? Texts.get("port.missing") : p.state()))
        + "</html>");
    model.setEnabled(true);
    ports.setEnabled(true);
    refresh.setEnabled(true);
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
