package konfig;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import javax.swing.JFrame;
import javax.swing.SwingUtilities;
import javax.swing.UIManager;

/**
 * The desktop configurator over a {@link Device}: opens the window, connects,
 * and on close runs Exit. {@link #open} may be called from any thread.
 */
public final class Configurator {
  private final Worker worker;
  private final MainWindow window;
  private final DialogPresenter presenter;
  private final CountDownLatch closed = new CountDownLatch(1);
  private volatile boolean exited;

  private Configurator(Device device, Connection.Model model, Runnable onClosed) {
    worker = new Worker(device);
    Connection connection = new Connection(worker, model);
    Context ctx = new Context(worker, connection);
    connection.setContext(ctx);
    ctx.onConnection(() -> {
      if (connection.initialised()) ctx.tables().watch(Connection.dataFolder(connection.model()));
    });
    ctx.setMonitor(new CallMonitor(ctx, new DesktopNotifier()));
    presenter = new DialogPresenter(ctx);
    window = new MainWindow(ctx, presenter, () -> {
      exited = true;
      ctx.tables().stop();
      closed.countDown();
      if (onClosed != null) onClosed.run();
    });
    device.presentMessagesWith(presenter);
  }

  /**
   * Opens the configurator for `model` (null: the one chosen last); `onClosed`
   * runs on the event dispatch thread after Exit, when the window is gone.
   */
  public static Configurator open(Device device, Connection.Model model, Runnable onClosed) {
    Configurator[] c = new Configurator[1];
    CountDownLatch made = new CountDownLatch(1);
    Runnable make = () -> {
      lookAndFeel();
      c[0] = new Configurator(device, model, onClosed);
      made.countDown();
      c[0].window.open();  // shows the modal connect window, which returns when it closes
    };
    if (SwingUtilities.isEventDispatchThread()) {
      make.run();
      return c[0];
    }
    SwingUtilities.invokeLater(make);
    try {
      made.await();
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
    return c[0];
  }

  private static void lookAndFeel() {
    try {
      UIManager.setLookAndFeel(UIManager.getSystemLookAndFeelClassName());
    } catch (Exception e) {
      // The cross-platform look stays.
    }
  }

  /** The main window. */
  public JFrame frame() {
    return window.frame();
  }

  /** As the window's close button: asks about unapplied changes, then Exit. */
  public void close() {
    SwingUtilities.invokeLater(window::requestClose);
  }

  /** Waits until Exit has run and the window is gone. */
  public boolean awaitClosed(long seconds) throws InterruptedException {
    return closed.await(seconds, TimeUnit.SECONDS);
  }

  /** Opens the connect window and looks for the device again, as "Search again" does (event dispatch thread). */
  public void searchAgain() {
    window.searchAgain();
  }

  /** Brings page `key` to the front. */
  public void showPage(String key) {
    window.showPage(key);
  }

  /** The keys of the pages, in the list's order. */
  public java.util.List<String> pageKeys() {
    java.util.List<String> keys = new java.util.ArrayList<>();
    for (Page p : window.pages()) keys.add(p.key());
    return keys;
  }

  /** Whether the device is connected (event dispatch thread). */
  public boolean connected() {
    return window.connected();
  }

  /** Whether no library call is queued or running (event dispatch thread). */
  public boolean idle() {
    return worker.idle();
  }

  /**
   * How long a shutdown by signal waits for Exit. Exit ends an MSN detection
   * still running and sets the user's diversions again, about 20 s at real
   * time (30 s with an empty first entry), after a call still running such as
   * the detection's start (another 30 s); a logout sends SIGKILL after 90 s.
   */
  public static final int SHUTDOWN_SECONDS = 80;

  /** For a shutdown without the window (a signal): Exit if it has not run, within `seconds`. */
  public void exitIfNeeded(int seconds) {
    if (exited) return;
    presenter.closing();  // no one answers a question now
    try {
      worker.submit(Device::Exit).get(seconds, TimeUnit.SECONDS);
    } catch (Exception e) {
      // Ending anyway.
    }
  }
}
