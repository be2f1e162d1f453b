import java.awt.GraphicsEnvironment;
import java.util.ArrayList;
import java.util.List;

/**
 * The archive konfigstart starts ("java -jar System.jar"). With a display and
 * no command it opens the desktop configurator (package konfig); with
 * --console, a command, or no display it is a small console configurator over
 * {@link NbCapi}: each run initialises the library, does one job and shuts
 * the library down again.
 *
 * <pre>
 * java -jar System.jar [--model N]          the window (N: 2, 3, other = K200)
 * java -jar System.jar [--console] [--model N] [--extensions 2|4] [COMMAND [ARG]]
 *   (none)             an overview: ident and show, then a few seconds for
 *                      the device's reports, then calls and connections
 *   ident              who the telephone system is
 *   show               every setting the library reads, as text
 *   calls              the incoming call list
 *   connections        the connections with their charges
 *   msn-detect         which MSNs reach the line
 *   update FILE        load a firmware update file
 *   moh WAV [--4khz]   load a wave file as music on hold
 * </pre>
 */
public class Konfigurator {
  private final NbCapi nb = new NbCapi();
  private int extensions = 4;

  public static void main(String[] args) {
    int model = 7;
    boolean modelGiven = false;
    boolean console = false;
    int extensions = 4;
    List<String> words = new ArrayList<>();
    for (int i = 0; i < args.length; i++) {
      if (args[i].equals("--console")) {
        console = true;
      } else if (args[i].equals("--model") && i + 1 < args.length) {
        modelGiven = true;
        model = parse(args[++i], "--model");
      } else if (args[i].equals("--extensions") && i + 1 < args.length) {
        extensions = parse(args[++i], "--extensions");
      } else {
        words.add(args[i]);
      }
    }
    if (!console && words.isEmpty() && !GraphicsEnvironment.isHeadless()) {
      desktop(modelGiven ? konfig.Connection.Model.byNumber(model) : null);
      return;
    }
    if (words.isEmpty()) words.add("overview");
    Konfigurator k = new Konfigurator();
    System.exit(k.run(model, extensions, words));
  }

  /** The window; the program ends when it is closed (after Exit), or Exit runs on a signal. */
  private static void desktop(konfig.Connection.Model model) {
    konfig.Configurator c = konfig.Configurator.open(new NbCapiDevice(), model, () -> System.exit(0));
    Runtime.getRuntime().addShutdownHook(new Thread(() -> c.exitIfNeeded(konfig.Configurator.SHUTDOWN_SECONDS), "Exit"));
  }

  private static int parse(String text, String option) {
    try {
      return Integer.parseInt(text);
    } catch (NumberFormatException e) {
      usage(option + " takes a number");
      return 0;
    }
  }

  private static void usage(String why) {
    System.err.println("System.jar: " + why);
    System.err.println("usage: java -jar System.jar [--console] [--model N] [--extensions 2|4] "
        + "ident|show|calls|connections|msn-detect|update FILE|moh WAV [--4khz]");
    System.exit(2);
  }

  private int run(int model, int ext, List<String> words) {
    String command = words.get(0);
    int init = nb.InitPort(model, 0);
    if (init != 0) {
      System.out.println("Keine Verbindung zur Telefonanlage (" + init + ").");
      nb.Exit();
      return 1;
    }
    if (nb.SetAnzahlNebenstellen(ext, 0) == 0) extensions = ext;
    int rc;
    try {
      switch (command) {
        case "overview": rc = overview(); break;
        case "ident": rc = ident(); break;
        case "show": rc = show(); break;
        case "calls": rc = calls(); break;
        case "connections": rc = connections(); break;
        case "msn-detect": rc = msnDetect(); break;
        case "update":
          if (words.size() != 2) usage("update FILE");
          rc = update(words.get(1), 1);
          break;
        case "moh":
          if (words.size() < 2) usage("moh WAV [--4khz]");
          rc = update(words.get(1), words.contains("--4khz") ? 105 : 5);
          break;
        default:
          usage("unknown command " + command);
          rc = 2;
      }
    } finally {
      nb.Exit();
    }
    return rc;
  }

  private int overview() {
    int rc = ident();
    System.out.println();
    rc |= show();
    System.out.println();
    System.out.println("Warte 5 s auf Meldungen der Anlage ...");
    System.out.flush();
    try {
      Thread.sleep(5000);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
    rc |= calls();
    System.out.println();
    rc |= connections();
    return rc;
  }

  private int ident() {
    String[] f = new String[6];
    int rc = nb.Ident(f);
    if (rc != 0) {
      System.out.println("Die Anlage hat sich nicht gemeldet (" + rc + ").");
      return 1;
    }
    System.out.println("Anlage:        " + f[0]);
    System.out.println("Ausführung:    " + f[1]);
    System.out.println("Letztes Update: " + f[2]);
    System.out.println("Version:       " + f[3]);
    System.out.println("Versionsdatum: " + f[4]);
    if (f[5] != null && !f[5].isEmpty()) System.out.println("Update-Datei:  " + f[5]);
    return 0;
  }

  private static String flags(boolean[] v, int n) {
    StringBuilder s = new StringBuilder();
    for (int i = 0; i < n; i++) s.append(i == 0 ? "" : " ").append(v[i] ? "ein" : "aus");
    return s.toString();
  }

  private int show() {
    int failures = 0;
    String[] msns = new String[10];
    nb.GetAlleMsn(msns);
    System.out.println("MSNs der Leitung: " + join(msns));

    String[] cells = new String[12];
    if (nb.GetMsns(cells) < 0) failures++;
    String[] names = new String[4];
    nb.GetAnschlussBezeichnung(names);
    int[] types = new int[4];
    int[] typesN = new int[4];
    nb.GetEndGeraeteTyp(types, typesN);
    for (int e = 0; e < extensions; e++) {
      System.out.printf("Nebenstelle %d \"%s\": MSNs %s, %s, %s; Endgerät %d/%d%n", e + 1,
          text(names[e]), text(cells[3 * e]), text(cells[3 * e + 1]), text(cells[3 * e + 2]),
          types[e], typesN[e]);
    }

    boolean[] amt = new boolean[4];
    if (nb.GetAmtsHolung(amt) != 0) failures++;
    System.out.println("Amtsholung direkt:     " + flags(amt, extensions));
    boolean[] cw = new boolean[4];
    if (nb.GetCallWaitingProtection(cw) != 0) failures++;
    System.out.println("Anklopfschutz:         " + flags(cw, extensions));
    boolean[] ab = new boolean[4];
    boolean[] rr = new boolean[4];
    if (nb.GetAnrufBeantworterRundruf(ab, rr) != 0) failures++;
    System.out.println("Anrufbeantworter-fähig: " + flags(ab, extensions));
    System.out.println("Rundruf:               " + flags(rr, extensions));
    System.out.println("Anrufbeantworter an:   " + nb.GetAnrufBeantworter());

    boolean[] clip = new boolean[4], clir = new boolean[4], colp = new boolean[4],
        colr = new boolean[4];
    if (nb.GetClipClir(clip, clir, colp, colr) != 0) failures++;
    System.out.println("CLIP: " + flags(clip, extensions) + "   CLIR: " + flags(clir, extensions));
    System.out.println("COLP: " + flags(colp, extensions) + "   COLR: " + flags(colr, extensions));

    String[] divert = new String[4];
    int[] divertTypes = new int[4];
    if (nb.GetInterneRufUmleitung(divert, divertTypes) != 0) failures++;
    for (int e = 0; e < extensions; e++) {
      System.out.printf("Rufumleitung Nebenstelle %d: %s (Typ %d)%n", e + 1, text(divert[e]),
          divertTypes[e]);
    }

    String[] numbers = new String[40];
    String[] speedNames = new String[40];
    nb.GetKurzwahlen(numbers, speedNames);
    for (int i = 0; i < 40; i++) {
      if (numbers[i] != null && !numbers[i].isEmpty()) {
        System.out.printf("Kurzwahl %02d: %s %s%n", i, numbers[i], text(speedNames[i]));
      }
    }

    String[] periods = new String[4];
    if (nb.GetRingLock(periods) != 0) failures++;
    System.out.println("Ruhezeiten: " + join(periods));

    int[] a = new int[4], b = new int[4], c = new int[4];
    boolean[] d = new boolean[4], e = new boolean[4];
    if (nb.GetMisc(a, b, c, d, e) != 0) failures++;
    System.out.println("Schalter 1: " + flags(d, extensions) + "   Schalter 2: " + flags(e, extensions));

    int[] stats = new int[52];
    if (nb.GetStatistikDaten(stats) != 0) failures++;
    for (int n = 0; n < extensions; n++) {
      System.out.printf("Gebühren Nebenstelle %d: gesamt %d%n", n + 1, stats[13 * n]);
    }
    return failures == 0 ? 0 : 1;
  }

  private int calls() {
    int n = nb.GetAnzahlAnrufer();
    if (n < 0) return 1;
    System.out.println(n + " Anrufe");
    if (n == 0) return 0;
    int[] slots = new int[n];
    String[] times = new String[n];
    String[] numbers = new String[n];
    if (nb.GetAnruferListe(slots, new int[n], times, new int[n], numbers) != 0) return 1;
    for (int i = 0; i < n; i++) {
      System.out.printf("%s  Nebenstelle %d  %s%n", times[i], slots[i] + 1, text(numbers[i]));
    }
    return 0;
  }

  private int connections() {
    int n = nb.GetAnzahlVerbindungsdaten();
    if (n < 0) return 1;
    System.out.println(n + " Verbindungen");
    if (n == 0) return 0;
    int[] slots = new int[n];
    slots[0] = n;  // the capacity the library may fill
    int[] units = new int[n];
    String[] times = new String[n], durations = new String[n], numbers = new String[n];
    int got = nb.GetVerbindungsdaten(slots, units, times, durations, numbers);
    if (got < 0) return 1;
    for (int i = 0; i < got; i++) {
      // The connection list already counts extensions from 1.
      System.out.printf("%s  Nebenstelle %d  %s  %s  %d Einheiten%n", times[i], slots[i],
          text(numbers[i]), durations[i], units[i]);
    }
    return 0;
  }

  private int msnDetect() {
    if (nb.StartMsnErmittlung() != 0) {
      System.out.println("Die MSN-Ermittlung konnte nicht gestartet werden.");
      return 1;
    }
    String[] msns = new String[10];
    nb.GetAlleMsn(msns);
    int end = nb.BeendeMsnErmittlung();
    System.out.println("Ermittelte MSNs: " + join(msns));
    return end == 0 ? 0 : 1;
  }

  private int update(String path, int flags) {
    int rc = nb.Update(path, flags);
    System.out.println("Update: " + rc);
    return rc >= 0 ? 0 : 1;
  }

  private static String text(String s) {
    return s == null ? "" : s;
  }

  private static String join(String[] values) {
    StringBuilder s = new StringBuilder();
    for (String v : values) {
      if (v == null || v.isEmpty()) continue;
      if (s.length() > 0) s.append(", ");
      s.append(v);
    }
    return s.toString();
  }
}
