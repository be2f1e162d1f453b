package konfig;

import java.awt.KeyboardFocusManager;
import java.awt.Window;
import java.lang.reflect.InvocationTargetException;
import javax.swing.JDialog;
import javax.swing.JOptionPane;
import javax.swing.SwingUtilities;

/**
 * Shows the library's messages and questions as modal dialogs over the
 * window in front. The library asks from the worker thread (or a thread of
 * its own); the dialog is shown on the event dispatch thread, which stays
 * free meanwhile, and the asking thread waits for the answer.
 */
final class DialogPresenter implements Device.MessagePresenter {
  private final Context ctx;
  private volatile boolean closing;

  DialogPresenter(Context ctx) {
    this.ctx = ctx;
  }

  /** While the program ends no one is there to answer: questions get "no". */
  void closing() {
    closing = true;
  }

  @Override
  public int show(String caption, String text, int flags) {
    boolean question = (flags & 0xF) == Device.MB_YESNO;
    int fallback = question ? Device.IDNO : Device.IDOK;
    if (closing) {
      System.err.println(caption + ": " + text);
      return fallback;
    }
    if (SwingUtilities.isEventDispatchThread()) return showNow(caption, text, flags, question);
    int[] answer = {fallback};
    try {
      SwingUtilities.invokeAndWait(() -> answer[0] = showNow(caption, text, flags, question));
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    } catch (InvocationTargetException e) {
      System.err.println(caption + ": " + text + " (" + e.getCause() + ")");
    }
    return answer[0];
  }

  private int showNow(String caption, String text, int flags, boolean question) {
    int type;
    switch (flags & 0xF0) {
      case Device.MB_ICONSTOP: type = JOptionPane.ERROR_MESSAGE; break;
      case Device.MB_ICONQUESTION: type = JOptionPane.QUESTION_MESSAGE; break;
      case Device.MB_ICONEXCLAMATION: type = JOptionPane.WARNING_MESSAGE; break;
      default: type = JOptionPane.INFORMATION_MESSAGE;
    }
    JOptionPane pane = new JOptionPane(text, type,
        question ? JOptionPane.YES_NO_OPTION : JOptionPane.DEFAULT_OPTION);
    Window owner = KeyboardFocusManager.getCurrentKeyboardFocusManager().getActiveWindow();
    JDialog d = pane.createDialog(owner != null ? owner : ctx.frame(), caption);
    d.setName("libraryMessage");
    d.setVisible(true);
    d.dispose();
    Object v = pane.getValue();
    if (!question) return Device.IDOK;
    return Integer.valueOf(JOptionPane.YES_OPTION).equals(v) ? Device.IDYES : Device.IDNO;
  }
}
