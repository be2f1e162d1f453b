package konfig;

import java.io.IOException;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * Desktop notifications through the freedesktop notification service (D-Bus
 * org.freedesktop.Notifications), sent by libnotify's own `notify-send`
 * (Debian package libnotify-bin). It is started with an argument list, never
 * through a shell, so no caller's number or name can become a command; and on
 * a thread of its own, so a slow or missing notification daemon never holds
 * up the window.
 */
final class DesktopNotifier {
  static final String APP = "Konfigurator";
  static final String ICON = "call-start";
  private static final String PROGRAM = "notify-send";

  private final ExecutorService thread = Executors.newSingleThreadExecutor(r -> {
    Thread t = new Thread(r, "desktop notifications");
    t.setDaemon(true);
    return t;
  });
  private boolean missingReported;
  private boolean refusedReported;

  /** Shows `summary` (plain text) and `body` (escaped here, as the service may read markup). */
  void show(String summary, String body) {
    List<String> cmd = List.of(PROGRAM, "--app-name=" + APP, "--icon=" + ICON, "--",
        summary, escape(body));
    thread.execute(() -> run(cmd));
  }

  private void run(List<String> cmd) {
    try {
      Process p = new ProcessBuilder(cmd).redirectErrorStream(true)
          .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
      if (!p.waitFor(10, TimeUnit.SECONDS)) {
        p.destroyForcibly();
        System.err.println("Konfigurator: the notification service did not answer");
      } else if (p.exitValue() != 0 && !refusedReported) {
        refusedReported = true;  // once: without a notification service every call fails
        System.err.println("Konfigurator: the call could not be notified (" + p.exitValue()
            + "): is a notification service running?");
      }
    } catch (IOException e) {
      if (!missingReported) {
        missingReported = true;
        System.err.println("Konfigurator: calls are not notified: " + PROGRAM
            + " is missing (package libnotify-bin)");
      }
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  /** The body in the service's markup: &, < and > as entities. */
  static String escape(String text) {
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
  }
}
