package konfig;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import java.util.function.Function;
import javax.swing.SwingUtilities;

/**
 * The one thread that calls the library. The library expects one entry point
 * at a time and blocks for seconds in many of them, so every call goes here,
 * in the order given, and its result comes back on the event dispatch thread.
 *
 * <p>{@link Activity} listeners hear (on the event dispatch thread) what the
 * worker is doing, so the window can show progress for long calls.
 */
public final class Worker {
  /** Told on the event dispatch thread when a call starts and when the worker is idle again. */
  public interface Activity {
    void started(String what);

    void idle();
  }

  private final Device device;
  private final ExecutorService thread = Executors.newSingleThreadExecutor(r -> {
    Thread t = new Thread(r, "NbCapi worker");
    t.setDaemon(true);
    return t;
  });
  private final List<Activity> listeners = new ArrayList<>();
  private int pending;  // calls queued or running; touched on the event dispatch thread only

  public Worker(Device device) {
    this.device = device;
  }

  public void addActivity(Activity a) {
    listeners.add(a);
  }

  /** True when no call is queued or running (event dispatch thread). */
  public boolean idle() {
    return pending == 0;
  }

  /**
   * Runs `call` on the worker thread; `done` then gets its result on the event
   * dispatch thread. `what` names the job for the progress display (null: a
   * short background job, such as a periodic check, that shows nothing). Call
   * from the event dispatch thread.
   */
  public <T> void run(String what, Function<Device, T> call, Consumer<T> done) {
    pending++;
    thread.execute(() -> {
      if (what != null) SwingUtilities.invokeLater(() -> listeners.forEach(l -> l.started(what)));
      T result = null;
      RuntimeException failure = null;
      try {
        result = call.apply(device);
      } catch (RuntimeException e) {
        failure = e;
      }
      T r = result;
      RuntimeException f = failure;
      SwingUtilities.invokeLater(() -> {
        try {
          if (f != null) throw f;
          if (done != null) done.accept(r);
        } finally {
          if (--pending == 0) listeners.forEach(Activity::idle);
        }
      });
    });
  }

  /** As {@link #run}, for a caller that waits itself (never the event dispatch thread). */
  public <T> CompletableFuture<T> submit(Function<Device, T> call) {
    if (SwingUtilities.isEventDispatchThread()) {
      throw new IllegalStateException("waiting for the library on the event dispatch thread");
    }
    return CompletableFuture.supplyAsync(() -> call.apply(device), thread);
  }

  /** Stops taking calls once those queued are done; waits up to `seconds` for them. */
  public void shutdown(int seconds) throws InterruptedException {
    thread.shutdown();
    thread.awaitTermination(seconds, TimeUnit.SECONDS);
  }
}
