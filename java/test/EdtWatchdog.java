import java.awt.EventQueue;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Watches the event dispatch thread while a GUI test runs: every 10 ms it
 * posts an empty event and measures how long the queue took to run it, and
 * it samples the thread's stack. The window must never wait for the library:
 * a sample that finds the thread inside NbCapi is recorded as a library block.
 */
final class EdtWatchdog {
  private final Thread watcher;
  private volatile boolean running = true;
  private volatile long worstNanos;
  private volatile String worstWhere = "";  // the event dispatch thread's top frames then
  private final List<String> libraryBlocks = new ArrayList<>();
  private Thread edt;

  EdtWatchdog() throws Exception {
    EventQueue.invokeAndWait(() -> edt = Thread.currentThread());
    watcher = new Thread(this::watch, "EDT watchdog");
    watcher.setDaemon(true);
    watcher.start();
  }

  private void watch() {
    while (running) {
      AtomicBoolean ran = new AtomicBoolean();
      long posted = System.nanoTime();
      EventQueue.invokeLater(() -> ran.set(true));
      String where = "";
      while (!ran.get() && running) {
        where = sample();
        pause(2);
      }
      long took = System.nanoTime() - posted;
      if (took > worstNanos) {
        worstNanos = took;
        worstWhere = where;
      }
      pause(10);
    }
  }

  /** Records a library block; returns the top frames of the event dispatch thread. */
  private String sample() {
    Thread t = edt;
    if (t == null) return "";
    StackTraceElement[] stack = t.getStackTrace();
    for (StackTraceElement e : stack) {
      if (e.getClassName().equals("NbCapi") && e.isNativeMethod()) {
        synchronized (libraryBlocks) {
          libraryBlocks.add(e.getMethodName());
        }
        break;
      }
    }
    StringBuilder top = new StringBuilder();
    for (int i = 0; i < Math.min(4, stack.length); i++) top.append(" < ").append(stack[i]);
    return top.toString();
  }

  private static void pause(long ms) {
    try {
      Thread.sleep(ms);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  /** Stops watching; returns the worst delay of the queue, in milliseconds. */
  long stop() throws InterruptedException {
    running = false;
    watcher.join(5000);
    return worstNanos / 1_000_000L;
  }

  /** Where the event dispatch thread was during the worst delay. */
  String worstWhere() {
    return worstWhere;
  }

  /** The library methods the event dispatch thread was found in (none, if all is well). */
  List<String> libraryBlocks() {
    synchronized (libraryBlocks) {
      return new ArrayList<>(libraryBlocks);
    }
  }
}
