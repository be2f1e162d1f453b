package konfig;

import java.awt.GridBagLayout;
import java.io.File;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComboBox;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JFileChooser;
import javax.swing.JLabel;
import javax.swing.JOptionPane;
import javax.swing.JPanel;
import javax.swing.JProgressBar;
import javax.swing.JTextField;
import javax.swing.Timer;
import javax.swing.filechooser.FileNameExtensionFilter;

/**
 * The telephone system itself: its identity, the number of extensions the
 * configurator works with, firmware and music on hold (with progress and the
 * time taken), factory reset and saving the settings.
 */
final class SystemPage extends Page {
  private final Identity identity = new Identity();
  private final JTextField firmwareFile = fileField("system.firmwareFile");
  private final JTextField mohFile = fileField("system.mohFile");
  private final JComboBox<String> mohRate =
      new JComboBox<>(new String[] {Texts.get("system.moh8"), Texts.get("system.moh4")});
  // The tens digit of Update's mode, passed to the device in the block's type marker.
  private final javax.swing.JCheckBox mohTens = Texts.check("system.mohTens");
  private final JButton firmwareLoad = Texts.button("system.firmwareLoad", "system.firmwareLoad");
  private final JButton mohLoad = Texts.button("system.mohLoad", "system.mohLoad");
  private final JButton save = Texts.button("system.save", "system.save");
  private final JButton reset = Texts.button("system.reset", "system.reset");
  private final JProgressBar progress = new JProgressBar();
  private final JLabel progressText = new JLabel(" ");
  private final Timer clock = new Timer(500, e -> showElapsed());
  private String running;
  private String resultAfterRead;
  private long startedAt;

  SystemPage(Context ctx) {
    super(ctx, "system");
    mohRate.setName("system.mohRate");
    mohTens.setName("system.mohTens");
    mohTens.setToolTipText(Texts.get("system.mohTens.tip"));
    progress.setName("system.progress");
    progressText.setName("system.progressText");
    progress.setVisible(false);
  }

  private static JTextField fileField(String name) {
    JTextField f = new JTextField(22);
    f.setName(name);
    return f;
  }

  /** Who the device is (Ident): read only. */
  private static final class Identity extends Group {
    final String[] fields = new String[6];
    final TextValue[] shown = new TextValue[6];

    Identity() {
      super("system.identity");
      String[] names = {"type", "subtype", "lastUpdate", "version", "date", "updateFile"};
      for (int i = 0; i < 6; i++) {
        shown[i] = add(TextValue.text("system." + names[i], 32, 260));
        shown[i].field().setEditable(false);
      }
    }

    @Override
    protected int read(Device d) {
      return d.Ident(fields);
    }

    @Override
    protected boolean readOk(int rc) {
      return rc == 0;
    }

    @Override
    protected String failure(int rc) {
      return rc == -2 ? Texts.get("system.identUnreadable") : super.failure(rc);
    }

    @Override
    protected void show() {
      for (int i = 0; i < 6; i++) shown[i].loaded(fields[i]);
    }

    @Override
    protected boolean writable() {
      return false;
    }

    String type() {
      return shown[0].shown();
    }

    String version() {
      return shown[3].shown();
    }
  }

  /** How many extensions the configurator works with (2 or 4), kept in the value store. */
  private final class Extensions extends Group {
    final ChoiceValue count = add(new ChoiceValue("system.extensions", "system.extensions.", 2, 4));
    int chosen;

    Extensions() {
      super("system.extensionsGroup");
    }

    @Override
    protected int read(Device d) {
      return 0;  // the number is known since connecting
    }

    @Override
    protected void show() {
      count.loaded(ctx.extensions());
    }

    @Override
    protected void collect() {
      chosen = count.shown();
    }

    /**
     * With fewer extensions than the device has, the MSN assignment, the quiet
     * times and the call waiting protection are written with the others
     * cleared: the user is told before.
     */
    @Override
    protected boolean confirm(java.awt.Component owner) {
      int device = ctx.connection().model().extensions;
      return count.shown() >= device || ask(owner, "system.fewerConfirm",
          Texts.format("system.fewerQuestion", count.shown(), device),
          JOptionPane.WARNING_MESSAGE);
    }

    @Override
    protected int write(Device d) {
      int rc = d.SetAnzahlNebenstellen(chosen, 0);
      if (rc == 0) d.SpeichereNbInt(true, Connection.SECTION, "Nebenstellen", chosen);
      return rc;
    }

    @Override
    protected void afterWrite() {
      ctx.setExtensions(chosen);
    }
  }

  /** Whether the call monitor notifies the desktop of incoming calls, kept in the value store. */
  private final class Monitor extends Group {
    final FlagValue on = add(new FlagValue("system.monitor", "system.monitor"));
    boolean chosen;

    Monitor() {
      super("system.monitorGroup");
    }

    @Override
    protected int read(Device d) {
      return 0;  // the monitor read its setting when connecting
    }

    @Override
    protected void show() {
      on.loaded(ctx.monitor().enabled());
    }

    @Override
    protected void collect() {
      chosen = on.shown();
    }

    @Override
    protected int write(Device d) {
      return d.SpeichereNbInt(true, Connection.SECTION, CallMonitor.VALUE, chosen ? 1 : 0);
    }

    @Override
    protected void afterWrite() {
      ctx.monitor().setEnabled(chosen);
    }
  }

  @Override
  protected JComponent content() {
    group(identity);
    Extensions ext = group(new Extensions());
    Monitor monitor = group(new Monitor());
    JPanel p = new JPanel(new GridBagLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    Form f = new Form(p);
    f.heading("system.identity");
    String[] keys = {"system.type", "system.subtype", "system.lastUpdate", "system.version",
                     "system.date", "system.updateFile"};
    for (int i = 0; i < 6; i++) f.row(keys[i], identity.shown[i].widget());
    f.heading("system.extensionsGroup");
    f.row("system.extensions", ext.count.widget());
    f.heading("system.monitorGroup");
    f.wide(monitor.on.widget());

    f.heading("system.firmware");
    f.row("system.firmwareFileLabel", Form.line(firmwareFile,
        browse("system.firmwareBrowse", firmwareFile, null), firmwareLoad));
    f.heading("system.moh");
    f.row("system.mohFileLabel", Form.line(mohFile, browse("system.mohBrowse", mohFile, "wav"),
        mohLoad));
    f.row("system.mohRateLabel", Form.line(mohRate, mohTens));
    f.cells(Form.line(progress, progressText));

    f.heading("system.settings");
    f.wide(Form.line(save, reset));

    firmwareLoad.addActionListener(e -> checkFirmware());
    mohLoad.addActionListener(e -> loadMusicOnHold());
    save.addActionListener(e -> saveSettings());
    reset.addActionListener(e -> factoryReset());
    return p;
  }

  @Override
  protected void afterRead() {
    if (resultAfterRead != null) setStatus(resultAfterRead);
    resultAfterRead = null;
  }

  private JButton browse(String key, JTextField target, String extension) {
    JButton b = Texts.button(key, key);
    b.addActionListener(e -> {
      JFileChooser chooser = new JFileChooser(target.getText().isEmpty() ? null
          : new File(target.getText()).getParentFile());
      if (extension != null) {
        chooser.setFileFilter(new FileNameExtensionFilter(Texts.get(key + ".filter"), extension));
      }
      if (chooser.showOpenDialog(ctx.frame()) == JFileChooser.APPROVE_OPTION) {
        target.setText(chooser.getSelectedFile().getPath());
      }
    });
    return b;
  }

  /** Checks the update file against the device, then asks before loading it. */
  private void checkFirmware() {
    String path = firmwareFile.getText().trim();
    if (path.isEmpty()) {
      setStatus(Texts.get("system.noFile"));
      return;
    }
    String[] info = new String[5];
    setStatus(Texts.get("system.checking"));
    ctx.worker().run(Texts.get("system.checking"), d -> d.IdentUpdateDatei(path, info), rc -> {
      setStatus(" ");
      if (rc < -1) {
        setStatus(rc == -2 ? Texts.format("system.update.-2", identity.type())
            : Texts.format("system.update." + rc, path));
        return;
      }
      // The file's version text ends with a point ("29.03.32."); the sentence has its own.
      String version = info[3] == null ? "" : info[3].replaceAll("\\.$", "");
      String question = Texts.format("system.updateQuestion", info[0], version,
          identity.type(), identity.version(), Texts.get("system.compare." + rc));
      if (ask("system.updateConfirm", question, rc >= 0 ? JOptionPane.QUESTION_MESSAGE
          : JOptionPane.WARNING_MESSAGE)) {
        runUpdate(Texts.get("system.loadingFirmware"), path, 1);
      }
    });
  }

  private void loadMusicOnHold() {
    String path = mohFile.getText().trim();
    if (path.isEmpty()) {
      setStatus(Texts.get("system.noFile"));
      return;
    }
    // 5: music on hold at 8 kHz; 105: at 4 kHz; 10 more with the tens digit.
    int mode = (mohRate.getSelectedIndex() == 1 ? 105 : 5) + (mohTens.isSelected() ? 10 : 0);
    runUpdate(Texts.get("system.loadingMoh"), path, mode);
  }

  /** Update blocks the worker for the whole transfer; the bar and the time taken show it runs. */
  private void runUpdate(String what, String path, int flags) {
    startProgress(what);
    ctx.worker().run(what, d -> d.Update(path, flags), rc -> {
      stopProgress();
      if (rc >= 2) {
        setStatus(Texts.format(flags == 1 ? "system.firmwareDone" : "system.mohDone", rc));
        if (flags == 1) {
          // The identity names the file just loaded; the result stays in the status line.
          resultAfterRead = Texts.format("system.firmwareDone", rc);
          reload();
        }
      } else {
        setStatus(Texts.get(rc == -2 ? "system.mohUnreadable" : "system.updateFailed"));
      }
    });
  }

  private void saveSettings() {
    ctx.worker().run(Texts.get("system.saving"), Device::SaveAllSettings,
        rc -> setStatus(Texts.get(rc == 0 ? "system.saved"
            : rc == -2 ? "system.savedUnconfirmed" : "system.saveFailed")));
  }

  private void factoryReset() {
    if (!ask("system.resetConfirm", Texts.get("system.resetQuestion"), JOptionPane.WARNING_MESSAGE)) {
      return;
    }
    ctx.worker().run(Texts.get("system.resetting"), d -> {
      int rc = d.WerksEinstellungen();
      ExtensionsPage.resetMiscCopy(d, rc == 0);
      return rc;
    }, rc -> {
      // Every page reads anew, this one too: the result stays in the status line.
      resultAfterRead = rc == 0 ? Texts.get("system.resetDone") : rc == -1
          ? Texts.get("system.resetRefused") : Texts.format("system.resetFailed", Results.describe(rc));
      setStatus(resultAfterRead);
      ctx.connection().settingsChanged();
    });
  }

  private boolean ask(String name, String text, int type) {
    return Group.ask(ctx.frame(), name, text, type);
  }

  private void startProgress(String what) {
    running = what;
    startedAt = System.nanoTime();
    for (JButton b : new JButton[] {firmwareLoad, mohLoad, save, reset}) b.setEnabled(false);
    showElapsed();
    progress.setVisible(true);
    progress.setIndeterminate(true);
    clock.start();
    setStatus(what);
  }

  private void stopProgress() {
    clock.stop();
    progress.setIndeterminate(false);
    progress.setVisible(false);
    progressText.setText(" ");
    for (JButton b : new JButton[] {firmwareLoad, mohLoad, save, reset}) b.setEnabled(true);
  }

  private void showElapsed() {
    long s = (System.nanoTime() - startedAt) / 1_000_000_000L;
    progressText.setText(Texts.format("system.elapsed", running, String.format("%d:%02d", s / 60, s % 60)));
  }
}
