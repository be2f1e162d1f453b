package konfig;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;

/**
 * The link to the telephone system: InitPort with the chosen model, shown in
 * the {@link ConnectDialog}; "Search again" runs it anew. The library's
 * objects exist after InitPort whether a device was found or not, so the
 * call lists and the phone book work without one. Event dispatch thread only.
 */
public final class Connection {
  /** The three editions the library knows; `number` is InitPort's argument (and first COM port). */
  public enum Model {
    DUO(2, "Merak Duo SE", 2),
    QUATTRO(3, "Merak Quattro", 4),
    K200(1, "Datis K200 DSL", 4);

    public final int number;
    public final String title;
    public final int extensions;

    Model(int number, String title, int extensions) {
      this.number = number;
      this.title = title;
      this.extensions = extensions;
    }

    @Override
    public String toString() {
      return title;
    }

    /** The model InitPort chooses for `number`: 2 and 3 by number, every other one the K200. */
    public static Model byNumber(int number) {
      for (Model m : values()) {
        if (m.number == number) return m;
      }
      return K200;
    }
  }

  /** The configurator's own section of the value store. */
  public static final String SECTION = "Konfigurator";

  private final Worker worker;
  private final List<Runnable> listeners = new ArrayList<>();
  private Context ctx;
  private ConnectDialog dialog;
  private Model model;
  private final List<Runnable> answerListeners = new ArrayList<>();
  private boolean connected;
  private boolean answering = true;  // the last call to the device was answered
  private boolean initialised;

  Connection(Worker worker, Model model) {
    this.worker = worker;
    this.model = model != null ? model : remembered();
  }

  void setContext(Context c) {
    ctx = c;
  }

  public boolean connected() {
    return connected;
  }

  /** Whether the device answered the last call that needed it (false: the link is lost). */
  public boolean answering() {
    return answering;
  }

  /** A call that needs the device succeeded or failed; listeners hear of a change. */
  void answered(boolean ok) {
    if (ok == answering) return;
    answering = ok;
    answerListeners.forEach(Runnable::run);
  }

  void onAnswer(Runnable r) {
    answerListeners.add(r);
  }

  /** Whether InitPort has run (with or without a device found). */
  public boolean initialised() {
    return initialised;
  }

  public Model model() {
    return model;
  }

  void addListener(Runnable r) {
    listeners.add(r);
  }

  /** The device's settings changed behind the pages' backs (a factory reset): they read anew. */
  public void settingsChanged() {
    listeners.forEach(Runnable::run);
  }

  /** Shows the connect window and looks for the device with the model and port shown there. */
  public void searchAgain() {
    if (dialog == null) dialog = new ConnectDialog(ctx.frame(), this);
    listPorts();
    connect(dialog.model(), dialog.port());
    dialog.open();
  }

  void start() {
    dialog = new ConnectDialog(ctx.frame(), this);
    dialog.setModel(model);
    listPorts();
    connect(model, rememberedPort());
    dialog.open();
  }

  /** Lists the COM ports in the connect window (the library needs no InitPort for it). */
  void listPorts() {
    int prefer = rememberedPort();
    worker.run(null, ComPort::list, list -> dialog.showPorts(list, prefer));
  }

  /** What InitPort and the settings read after it gave. */
  private static final class Started {
    int result;
    int extensions;
  }

  /** Connects with model `m` on COM `port`, or with the automatic search (CAPI, then every port) for 0. */
  void connect(Model m, int port) {
    model = m;
    dialog.searching(m, port);
    boolean again = initialised;
    worker.run(Texts.format("busy.connect", m.title), d -> {
      // The library is started once per life: a new search ends the last one first.
      if (again) d.Exit();
      Started s = new Started();
      s.result = port == 0 ? d.InitPort(m.number, 0) : d.InitPortCom(m.number, port);
      int n = d.LeseNbInt(true, SECTION, "Nebenstellen");
      s.extensions = n == 2 || n == 4 ? n : m.extensions;
      d.SetAnzahlNebenstellen(s.extensions, 0);
      return s;
    }, s -> {
      initialised = true;
      connected = s.result == 0;
      answered(true);
      remember(m, connected ? port : rememberedPort());  // a port kept only once it worked
      ctx.setExtensions(s.extensions);
      dialog.finished(s.result, port);
      if (!connected) listPorts();  // a port held or freed meanwhile
      listeners.forEach(Runnable::run);
    });
  }

  /** Closes the connect window and works on without a device. */
  void workOffline() {
    dialog.close();
  }

  /** The library's data folder of `m`: the call tables and the address book live there. */
  public static Path dataFolder(Model m) {
    String data = System.getenv("XDG_DATA_HOME");
    Path base = data != null && !data.isEmpty()
        ? Path.of(data) : Path.of(System.getProperty("user.home"), ".local", "share");
    return base.resolve(m.title);
  }

  // The model has to be known before InitPort, and the value store exists only
  // after it (below the chosen model's key), so the last model chosen is kept
  // in a small file beside the per-user registry hive; so is the window's
  // place, which the window needs before it shows.

  static Path modelFile() {
    String hive = System.getenv("NBCAPI_USER_HIVE");
    if (hive != null && !hive.isEmpty()) {
      Path parent = Path.of(hive).toAbsolutePath().getParent();
      if (parent != null) return parent.resolve("Konfigurator.properties");
    }
    String config = System.getenv("XDG_CONFIG_HOME");
    Path base = config != null && !config.isEmpty()
        ? Path.of(config) : Path.of(System.getProperty("user.home"), ".config");
    return base.resolve("Kemlo").resolve("Konfigurator.properties");
  }

  static Model remembered() {
    try {
      return Model.valueOf(pcSettings().getProperty("model", Model.K200.name()));
    } catch (IllegalArgumentException e) {
      return Model.K200;
    }
  }

  /** The COM port chosen last (0: the automatic search). */
  static int rememberedPort() {
    try {
      int n = Integer.parseInt(pcSettings().getProperty("port", "0"));
      return n >= 1 && n <= 9 ? n : 0;
    } catch (NumberFormatException e) {
      return 0;
    }
  }

  private static void remember(Model m, int port) {
    storePcSetting("model", m.name());
    storePcSetting("port", String.valueOf(port));
  }

  /** What the configurator keeps beside the hive (the model, the COM port, the window's place); empty when none. */
  static Properties pcSettings() {
    Properties p = new Properties();
    try (InputStream in = Files.newInputStream(modelFile())) {
      p.load(in);
    } catch (IOException | IllegalArgumentException e) {
      // None yet, or unreadable: the defaults.
    }
    return p;
  }

  /** Sets one of those values, keeping the others. */
  static void storePcSetting(String key, String value) {
    Properties p = pcSettings();
    p.setProperty(key, value);
    Path f = modelFile();
    try {
      Files.createDirectories(f.getParent());
      Path tmp = f.resolveSibling(f.getFileName() + ".tmp");
      try (OutputStream out = Files.newOutputStream(tmp)) {
        p.store(out, "the configurator's last model, COM port (0: search) and window");
      }
      Files.move(tmp, f, java.nio.file.StandardCopyOption.REPLACE_EXISTING);
    } catch (IOException e) {
      System.err.println("Konfigurator: " + f + ": " + e.getMessage());
    }
  }
}
