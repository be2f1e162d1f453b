package konfig;

import java.awt.BorderLayout;
import java.awt.CardLayout;
import java.awt.Dialog;
import java.awt.FlowLayout;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.util.ArrayList;
import java.util.List;
import javax.swing.BorderFactory;
import javax.swing.DefaultListModel;
import javax.swing.JButton;
import javax.swing.JDialog;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.Timer;

/**
 * MSN detection in three steps: start (the library diverts every MSN of the
 * line for a moment and asks the device once which MSNs it diverted), the
 * list of the MSNs the device reported, then finish (the MSNs found become
 * the line's MSN list) or cancel. Both end detection, which sets the saved
 * diversions again. Cancel works while the start runs too: the detection
 * then ends as soon as the start has returned.
 */
final class DetectionWizard {
  private final Context ctx;
  private final Runnable ended;
  private final JDialog dialog;
  private final CardLayout steps = new CardLayout();
  private final JPanel cards = new JPanel(steps);
  private final JLabel note = new JLabel(" ");
  private final DefaultListModel<String> found = new DefaultListModel<>();
  private final JButton start = Texts.button("detect.start", "detect.start");
  private final JButton finish = Texts.button("detect.finish", "detect.finish");
  private final JButton cancel = Texts.button("detect.cancel", "detect.cancel");
  private final Timer poll = new Timer(1000, e -> refresh());
  private boolean active;   // StartMsnErmittlung succeeded, BeendeMsnErmittlung not yet called
  private boolean polling;  // a GetAlleMsn is queued
  private boolean starting;  // StartMsnErmittlung is running
  private boolean cancelWanted;  // Cancel while starting: end as soon as it has started

  DetectionWizard(Context ctx, Runnable ended) {
    this.ctx = ctx;
    this.ended = ended;
    dialog = new JDialog(ctx.frame(), Texts.get("detect.title"), Dialog.ModalityType.DOCUMENT_MODAL);
    dialog.setName("detect");
    dialog.setDefaultCloseOperation(JDialog.DO_NOTHING_ON_CLOSE);
    dialog.addWindowListener(new WindowAdapter() {
      @Override
      public void windowClosing(WindowEvent e) {
        if (cancel.isEnabled()) cancel();
      }
    });

    JPanel intro = new JPanel(new BorderLayout());
    intro.add(new JLabel("<html>" + Texts.get("detect.intro") + "</html>"), BorderLayout.NORTH);
    JList<String> list = new JList<>(found);
    list.setName("detect.found");
    JPanel running = new JPanel(new BorderLayout(0, 6));
    JLabel explain = new JLabel("<html>" + Texts.get("detect.running") + "</html>");
    explain.setName("detect.explain");
    running.add(explain, BorderLayout.NORTH);
    running.add(new JScrollPane(list), BorderLayout.CENTER);
    running.add(new JLabel("<html>" + Texts.get("detect.finishHint") + "</html>"), BorderLayout.SOUTH);
    cards.add(intro, "intro");
    cards.add(running, "running");
    cards.setBorder(BorderFactory.createEmptyBorder(12, 12, 6, 12));
    note.setName("detect.note");
    note.setBorder(BorderFactory.createEmptyBorder(0, 12, 0, 12));

    start.addActionListener(e -> start());
    finish.addActionListener(e -> end(true));
    cancel.addActionListener(e -> cancel());
    finish.setEnabled(false);
    JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
    buttons.add(start);
    buttons.add(finish);
    buttons.add(cancel);
    JPanel south = new JPanel(new BorderLayout());
    south.add(note, BorderLayout.NORTH);
    south.add(buttons, BorderLayout.SOUTH);
    dialog.getContentPane().add(cards, BorderLayout.CENTER);
    dialog.getContentPane().add(south, BorderLayout.SOUTH);
    dialog.setSize(520, 360);
    dialog.setLocationRelativeTo(ctx.frame());
  }

  void open() {
    dialog.setVisible(true);
  }

  private void start() {
    start.setEnabled(false);
    starting = true;
    note.setText(Texts.get("detect.starting"));
    ctx.worker().run(Texts.get("detect.starting"), Device::StartMsnErmittlung, rc -> {
      starting = false;
      if (cancelWanted) {
        active = rc == 0;
        cancel();
        return;
      }
      if (rc != 0) {
        note.setText(Texts.get("detect.startFailed"));
        start.setEnabled(true);
        return;
      }
      active = true;
      note.setText(" ");
      steps.show(cards, "running");
      finish.setEnabled(true);
      refresh();
      poll.start();
    });
  }

  /** While detection runs GetAlleMsn gives the MSNs the device has reported so far. */
  private void refresh() {
    if (!active || polling) return;
    polling = true;
    String[] msns = new String[10];
    ctx.worker().run(Texts.get("detect.listing"), d -> d.GetAlleMsn(msns), rc -> {
      polling = false;
      if (!active) return;
      for (String m : msns) {
        if (m != null && !m.isEmpty() && !found.contains(m)) found.addElement(m);
      }
    });
  }

  private void cancel() {
    if (starting) {
      cancelWanted = true;
      cancel.setEnabled(false);
      note.setText(Texts.get("detect.cancelling"));
    } else if (active) {
      end(false);
    } else {
      dialog.dispose();
    }
  }

  /** Ends detection (the saved diversions are set again); on finish the MSNs found are kept. */
  private void end(boolean keep) {
    poll.stop();
    active = false;
    finish.setEnabled(false);
    cancel.setEnabled(false);
    note.setText(Texts.get("detect.ending"));
    List<String> msns = new ArrayList<>();
    for (int i = 0; i < found.size(); i++) msns.add(found.get(i));
    ctx.worker().run(Texts.get("detect.ending"), d -> {
      // The last reports count too: they arrive until detection ends.
      String[] last = new String[10];
      d.GetAlleMsn(last);
      for (String m : last) {
        if (m != null && !m.isEmpty() && !msns.contains(m)) msns.add(m);
      }
      int restored = d.BeendeMsnErmittlung();
      // SetAlleMsn: the code of the last registry write, 0 when written.
      int stored = keep ? d.SetAlleMsn(msns.subList(0, Math.min(10, msns.size())).toArray(new String[0])) : 0;
      return new int[] {restored, stored};
    }, rc -> {
      dialog.dispose();
      ended.run();
      List<String> problems = new ArrayList<>();
      if (rc[0] != 0) problems.add(Texts.get("detect.restoreFailed"));
      if (rc[1] != 0) problems.add(Texts.format("detect.storeFailed", rc[1]));
      if (!problems.isEmpty()) {
        javax.swing.JOptionPane pane = new javax.swing.JOptionPane(String.join("\n", problems),
            javax.swing.JOptionPane.WARNING_MESSAGE);
        JDialog d = pane.createDialog(ctx.frame(), Texts.get("detect.title"));
        d.setName("detect.problem");
        d.setVisible(true);
        d.dispose();
      }
    });
  }
}
