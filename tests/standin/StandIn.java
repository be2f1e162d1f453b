import java.util.ArrayList;
import java.util.List;

/**
 * A stand-in for a configurator written elsewhere: it knows the library only
 * through its own NbCapi class, which has no message hook, and goes through
 * the calls such a configurator makes at start and end.
 *
 * <pre>
 * java -jar System.jar [--model N] [--extensions 2|4]
 * </pre>
 *
 * Each call prints one line "EntryPoint result [detail]" on standard output.
 * Exit status 0 when every result is the call's success, 1 otherwise.
 */
public class StandIn {
  private final NbCapi nb = new NbCapi();
  private final List<String> failures = new ArrayList<>();

  public static void main(String[] args) {
    int model = 7;
    int extensions = 4;
    for (int i = 0; i < args.length; i++) {
      if (args[i].equals("--model") && i + 1 < args.length) {
        model = number(args[++i]);
      } else if (args[i].equals("--extensions") && i + 1 < args.length) {
        extensions = number(args[++i]);
      } else {
        usage("unknown argument " + args[i]);
      }
    }
    StandIn s = new StandIn();
    s.run(model, extensions);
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
    System.err.println("usage: java -jar System.jar [--model N] [--extensions 2|4]");
    System.exit(2);
  }

  private void run(int model, int extensions) {
    // Without a link the device calls would only fail; a configurator ends then.
    if (report("InitPort", nb.InitPort(model, 0), 0, "")) {
      report("SetAnzahlNebenstellen", nb.SetAnzahlNebenstellen(extensions, 0), 0, "");
      String[] fields = new String[6];
      int ident = nb.Ident(fields);
      report("Ident", ident, 0, ident == 0 ? String.join("|", fields) : "");
      boolean[] clip = new boolean[extensions];
      boolean[] clir = new boolean[extensions];
      boolean[] colp = new boolean[extensions];
      boolean[] colr = new boolean[extensions];
      int rc = nb.GetClipClir(clip, clir, colp, colr);
      report("GetClipClir", rc, 0, rc == 0
          ? "clip=" + bits(clip) + " clir=" + bits(clir) + " colp=" + bits(colp) + " colr=" + bits(colr)
          : "");
    }
    report("Exit", nb.Exit(), -1, "");
  }

  /** Prints the call's line; true when `result` is the call's success. */
  private boolean report(String call, int result, int success, String detail) {
    System.out.println(call + " " + result + (detail.isEmpty() ? "" : " " + detail));
    System.out.flush();
    if (result == success) return true;
    failures.add(call);
    return false;
  }

  private static String bits(boolean[] v) {
    StringBuilder s = new StringBuilder();
    for (boolean b : v) s.append(b ? '1' : '0');
    return s.toString();
  }
}
