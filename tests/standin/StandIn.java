import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.util.ArrayList;
import java.util.List;
import javax.swing.SwingUtilities;

/**
 * A stand-in for a configurator written elsewhere: it knows the library only
 * through its own NbCapi class, which has no message hook, and goes through
 * the calls such a configurator makes at start and end.
 *
 * <pre>
 * java -jar System.jar [--model N] [--extensions 2|4] [--edt] [--moh WAV]
 *   --edt      make the calls on the Swing event dispatch thread, as most
 *              Swing programs do (default: the main thread)
 *   --moh WAV  after the reads, wait for a line on standard input, then load
 *              WAV as music on hold (Update with flags 5)
 * </pre>
 *
 * Each call prints one line "EntryPoint result [detail]" on standard output.
 * Exit status 0 when every result is the call's success, 1 otherwise.
 */
public class StandIn {
  private final NbCapi nb = new NbCapi();
  private final List<String> failures = new ArrayList<>();

  private int model = 7;
  private int extensions = 4;
  private String moh;

  public static void main(String[] args) throws Exception {
    StandIn s = new StandIn();
    boolean onEdt = false;
    for (int i = 0; i < args.length; i++) {
      if (args[i].equals("--model") && i + 1 < args.length) {
        s.model = number(args[++i]);
      } else if (args[i].equals("--extensions") && i + 1 < args.length) {
        s.extensions = number(args[++i]);
      } else if (args[i].equals("--moh") && i + 1 < args.length) {
        s.moh = args[++i];
      } else if (args[i].equals("--edt")) {
        onEdt = true;
      } else {
        usage("unknown argument " + args[i]);
      }
    }
    if (onEdt) {
      SwingUtilities.invokeAndWait(s::run);
    } else {
      s.run();
    }
    System.exit(s.failures.isEmpty() ? 0 : 1);
  }

  private static int number(String text) {
    try {
      return Integer.parseInt(text);
    } catch (NumberFormatException e) {
      usage("not a number: " + text);
      return 0;
    }
  }

  private static void usage(String why) {
    System.err.println("StandIn: " + why);
    System.err.println(
        "usage: java -jar System.jar [--model N] [--extensions 2|4] [--edt] [--moh WAV]");
    System.exit(2);
  }

  private void run() {
    // Without a link the device calls would only fail; a configurator ends then.
    if (report("InitPort", nb.InitPort(model, 0), 0)) {
      report("SetAnzahlNebenstellen", nb.SetAnzahlNebenstellen(extensions, 0), 0);
      String[] fields = new String[6];
      int ident = nb.Ident(fields);
      report("Ident", ident, ident == 0, ident == 0 ? String.join("|", fields) : "");
      boolean[] clip = new boolean[extensions];
      boolean[] clir = new boolean[extensions];
      boolean[] colp = new boolean[extensions];
      boolean[] colr = new boolean[extensions];
      int rc = nb.GetClipClir(clip, clir, colp, colr);
      report("GetClipClir", rc, rc == 0, rc == 0
          ? "clip=" + bits(clip) + " clir=" + bits(clir) + " colp=" + bits(colp) + " colr=" + bits(colr)
          : "");
      if (moh != null) {
        waitForLine();
        int seconds = nb.Update(moh, 5);
        report("Update", seconds, seconds > 0, "");
      }
    }
    report("Exit", nb.Exit(), -1);
  }

  private static void waitForLine() {
    try {
      new BufferedReader(new InputStreamReader(System.in)).readLine();
    } catch (IOException e) {
      // End of input is as good as a line.
    }
  }

  private boolean report(String call, int result, int success) {
    return report(call, result, result == success, "");
  }

  /** Prints the call's line; returns `ok`, remembering a failure. */
  private boolean report(String call, int result, boolean ok, String detail) {
    System.out.println(call + " " + result + (detail.isEmpty() ? "" : " " + detail));
    System.out.flush();
    if (!ok) failures.add(call);
    return ok;
  }

  private static String bits(boolean[] v) {
    StringBuilder s = new StringBuilder();
    for (boolean b : v) s.append(b ? '1' : '0');
    return s.toString();
  }
}
