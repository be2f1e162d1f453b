import java.awt.EventQueue;
import java.awt.SecondaryLoop;
import java.awt.Toolkit;
import java.util.ArrayList;
import java.util.List;
import javax.swing.JDialog;
import javax.swing.JOptionPane;

/**
 * The library's own message dialogs, for a configurator whose class NbCapi has
 * no showMessage. libNbCapi.so carries the bytes of this class and defines it
 * in a class loader of its own at the first message; it is never on a class
 * path.
 *
 * <p>One dialog at a time: other threads wait for one another and hand their
 * dialog to the event dispatch thread; on the event dispatch thread a dialog
 * that comes while another is open waits, with events going on, until that
 * one is answered. The dispatch thread itself never blocks.
 */
final class LibraryDialogs {
  // Flags and answers with the Windows values.
  private static final int MB_YESNO = 0x4;
  private static final int MB_ICONSTOP = 0x10;
  private static final int MB_ICONQUESTION = 0x20;
  private static final int MB_ICONEXCLAMATION = 0x30;
  private static final int IDOK = 1;
  private static final int IDYES = 6;
  private static final int IDNO = 7;

  /** Held by a thread other than the dispatch thread while its dialog is handed over. */
  private static final Object HANDED_OVER = new Object();

  // Dispatch thread only: a dialog is open, and the loops of those waiting for it.
  private static boolean open;
  private static final List<SecondaryLoop> waiting = new ArrayList<>();

  private LibraryDialogs() {}

  /** Shows a modal dialog and returns IDOK, or IDYES / IDNO for a question. */
  static int show(String caption, String text, int flags) throws Exception {
    if (EventQueue.isDispatchThread()) return showHere(caption, text, flags);
    synchronized (HANDED_OVER) {
      int[] answer = {IDNO};
      EventQueue.invokeAndWait(() -> answer[0] = showHere(caption, text, flags));
      return answer[0];
    }
  }

  private static int showHere(String caption, String text, int flags) {
    while (open) {
      SecondaryLoop loop = Toolkit.getDefaultToolkit().getSystemEventQueue().createSecondaryLoop();
      waiting.add(loop);
      loop.enter();
    }
    boolean question = (flags & 0xF) == MB_YESNO;
    JOptionPane pane = new JOptionPane(text, messageType(flags),
        question ? JOptionPane.YES_NO_OPTION : JOptionPane.DEFAULT_OPTION);
    // Answered: the next dialog may come (it opens above this one's call).
    pane.addPropertyChangeListener(JOptionPane.VALUE_PROPERTY, e -> releaseWaiting());
    JDialog dialog = pane.createDialog(null, caption);
    open = true;
    try {
      dialog.setVisible(true);
    } finally {
      dialog.dispose();
      releaseWaiting();
    }
    if (!question) return IDOK;
    return Integer.valueOf(JOptionPane.YES_OPTION).equals(pane.getValue()) ? IDYES : IDNO;
  }

  private static void releaseWaiting() {
    open = false;
    for (SecondaryLoop loop : waiting) loop.exit();
    waiting.clear();
  }

  private static int messageType(int flags) {
    switch (flags & 0xF0) {
      case MB_ICONSTOP: return JOptionPane.ERROR_MESSAGE;
      case MB_ICONQUESTION: return JOptionPane.QUESTION_MESSAGE;
      case MB_ICONEXCLAMATION: return JOptionPane.WARNING_MESSAGE;
      default: return JOptionPane.INFORMATION_MESSAGE;
    }
  }
}
