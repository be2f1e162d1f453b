package konfig;

import java.util.ArrayList;
import java.util.List;
import java.util.function.IntConsumer;
import javax.swing.JFrame;

/** What every page shares: the worker, the connection, the number of extensions, the window. */
public final class Context {
  private final Worker worker;
  private final Connection connection;
  private final TableWatch tables = new TableWatch();
  private CallMonitor monitor;
  private final List<IntConsumer> extensionListeners = new ArrayList<>();
  private int extensions = 4;
  private JFrame frame;
  private Page front;

  Context(Worker worker, Connection connection) {
    this.worker = worker;
    this.connection = connection;
  }

  /** The one way to the library. */
  public Worker worker() {
    return worker;
  }

  public Connection connection() {
    return connection;
  }

  /** Tells when the library has written a call table. */
  TableWatch tables() {
    return tables;
  }

  /** The call monitor (its setting is on the System page). */
  CallMonitor monitor() {
    return monitor;
  }

  void setMonitor(CallMonitor m) {
    monitor = m;
  }

  /** The main window, the owner of the pages' dialogs. */
  public JFrame frame() {
    return frame;
  }

  void setFrame(JFrame f) {
    frame = f;
  }

  /** The number of extensions the configurator works with: 2 or 4. */
  public int extensions() {
    return extensions;
  }

  /** Tells the pages that the library now works with `n` extensions. */
  public void setExtensions(int n) {
    if (n == extensions) return;
    extensions = n;
    extensionListeners.forEach(l -> l.accept(n));
  }

  public void onExtensions(IntConsumer l) {
    extensionListeners.add(l);
  }

  /** Runs `r` whenever the connection comes up or goes. */
  public void onConnection(Runnable r) {
    connection.addListener(r);
  }

  boolean isShowing(Page p) {
    return front == p;
  }

  void setFront(Page p) {
    front = p;
  }
}
