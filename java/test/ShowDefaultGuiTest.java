import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.EventQueue;
import java.awt.Window;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import javax.swing.JDialog;
import org.junit.jupiter.api.Test;

/**
 * NbCapi's own dialogs (no presenter set) on a display: the event dispatch
 * thread must be able to show a message (as it does when it serves the
 * library's messages from inside an entry point) while another thread has
 * handed one over and waits for that very thread.
 */
class ShowDefaultGuiTest {
  @Test
  void dispatchThreadShowsItsMessageWhileAnotherThreadWaitsForIt() throws Exception {
    List<String> shown = new ArrayList<>();
    Thread closer = new Thread(() -> closeDialogsAsTheyOpen(shown), "closer");
    closer.setDaemon(true);
    closer.start();

    CountDownLatch otherDone = new CountDownLatch(1);
    Thread other = new Thread(() -> {
      NbCapi.showMessage("other", "from another thread", NbCapi.MB_ICONEXCLAMATION);
      otherDone.countDown();
    }, "library thread");
    other.setDaemon(true);
    CountDownLatch edtDone = new CountDownLatch(1);
    int[] edtAnswer = {0};
    EventQueue.invokeLater(() -> {
      other.start();
      // The other thread hands its dialog over and waits for this thread.
      long until = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
      while (other.getState() != Thread.State.WAITING && System.nanoTime() < until) {
        Thread.onSpinWait();
      }
      edtAnswer[0] = NbCapi.showMessage("edt", "from the dispatch thread",
          NbCapi.MB_YESNO | NbCapi.MB_ICONQUESTION);
      edtDone.countDown();
    });
    assertTrue(edtDone.await(20, TimeUnit.SECONDS), "the dispatch thread's message returned");
    assertTrue(otherDone.await(20, TimeUnit.SECONDS), "the other thread's message returned");
    // Closing a question's dialog answers no.
    assertEquals(NbCapi.IDNO, edtAnswer[0]);
    synchronized (shown) {
      assertTrue(shown.contains("edt") && shown.contains("other"), shown.toString());
    }
  }

  /** Closes every dialog that opens, noting its title. */
  private static void closeDialogsAsTheyOpen(List<String> shown) {
    for (;;) {
      for (Window w : Window.getWindows()) {
        if (w instanceof JDialog && w.isShowing()) {
          JDialog d = (JDialog) w;
          EventQueue.invokeLater(() -> {
            if (!d.isShowing()) return;
            synchronized (shown) {
              shown.add(d.getTitle());
            }
            d.dispose();
          });
        }
      }
      try {
        Thread.sleep(100);
      } catch (InterruptedException e) {
        return;
      }
    }
  }
}
