package konfig;

import java.awt.GridBagLayout;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;

/**
 * Call diversions: internal per extension (target and type), external per
 * MSN served (target and kind), and the MSN detection wizard.
 */
final class DiversionsPage extends Page {
  private final List<SuggestValue> served = new ArrayList<>();

  DiversionsPage(Context ctx) {
    super(ctx, "div");
  }

  /** The internal diversion of each extension: a target number and a type the device defines. */
  private static final class Internal extends Group {
    final String[] numbers = new String[4];
    final int[] types = new int[4];
    final TextValue[] number = new TextValue[4];
    final TextValue[] type = new TextValue[4];

    Internal() {
      super("div.internal");
      for (int e = 0; e < 4; e++) {
        number[e] = add(TextValue.number("div.int.number." + e, 14, 20, 3));
        type[e] = add(TextValue.number("div.int.type." + e, 3, 3, 0));
      }
    }

    @Override
    protected int read(Device d) {
      Arrays.fill(numbers, "");
      return d.GetInterneRufUmleitung(numbers, types);
    }

    @Override
    protected boolean readOk(int rc) {
      return rc == 0;
    }

    @Override
    protected void show() {
      for (int e = 0; e < 4; e++) {
        number[e].loaded(numbers[e] == null ? "" : numbers[e]);
        type[e].loaded(String.valueOf(types[e]));
      }
    }

    @Override
    protected void collect() {
      for (int e = 0; e < 4; e++) {
        numbers[e] = number[e].shown();
        types[e] = Math.min(255, ExtensionsPage.number(type[e].shown()));
      }
    }

    @Override
    protected int write(Device d) {
      return d.SetInterneRufUmleitung(numbers, types);
    }
  }

  /**
   * The external diversions, one entry per MSN served. Reading asks the device
   * for its reports (about 14 s); writing sends every entry with an MSN. The
   * library skips an entry without an MSN, so an MSN read from the device that
   * no entry holds any more has its diversion turned off first.
   */
  private final class External extends Group {
    final String[] msns = new String[10];
    final String[] targets = new String[10];
    final int[] types = new int[10];
    final String[] lineMsns = new String[10];
    final TextValue[] target = new TextValue[10];
    final ChoiceValue[] kind = new ChoiceValue[10];
    final String[] readMsns = new String[10];  // the MSNs served as last read or written
    final List<String> dropped = new ArrayList<>();  // read, no longer in any entry
    int sent;  // entries with an MSN in the last write
    boolean writing;  // the last call was the write
    int turnedOff;  // of `dropped`, before the first refusal (worker thread, read after)

    External() {
      super("div.external");
      for (int i = 0; i < 10; i++) {
        served.add(add(new SuggestValue("div.ext.msn." + i, 20, 0)));
        target[i] = add(TextValue.number("div.ext.target." + i, 14, 20, 3));
        kind[i] = add(new ChoiceValue("div.ext.kind." + i, "div.kind.", 0, 1, 2, 3, 4));
      }
    }

    @Override
    protected int read(Device d) {
      writing = false;
      Arrays.fill(lineMsns, "");
      d.GetAlleMsn(lineMsns);
      Arrays.fill(msns, "");
      Arrays.fill(targets, "");
      return d.GetExterneRufUmleitung(msns, targets, types);
    }

    @Override
    protected boolean readOk(int rc) {
      return rc == 1;
    }

    @Override
    protected void show() {
      for (int i = 0; i < 10; i++) {
        served.get(i).suggest(Arrays.asList(lineMsns));
        readMsns[i] = msns[i] == null ? "" : msns[i];
        served.get(i).loaded(readMsns[i]);
        target[i].loaded(targets[i] == null ? "" : targets[i]);
        kind[i].loaded(types[i]);
      }
    }

    @Override
    protected void collect() {
      sent = 0;
      for (int i = 0; i < 10; i++) {
        msns[i] = served.get(i).shown();
        targets[i] = target[i].shown();
        types[i] = kind[i].shown();
        if (!msns[i].isEmpty()) sent++;
      }
      dropped.clear();
      for (String old : readMsns) {
        if (old == null || old.isEmpty() || dropped.contains(old)) continue;
        if (Arrays.stream(msns).noneMatch(old::equalsIgnoreCase)) dropped.add(old);
      }
    }

    /** The count of entries set before the first refusal (the library's result). */
    @Override
    protected int write(Device d) {
      writing = true;
      turnedOff = dropped.size();
      if (!dropped.isEmpty()) {
        String[] none = new String[dropped.size()];
        Arrays.fill(none, "");
        turnedOff = d.SetExterneRufUmleitung(dropped.toArray(new String[0]), none,
            new int[dropped.size()]);
        if (turnedOff != dropped.size()) return -1;
      }
      return d.SetExterneRufUmleitung(msns, targets, types);
    }

    @Override
    protected boolean writeOk(int rc) {
      return rc == sent;
    }

    @Override
    protected void afterWrite() {
      System.arraycopy(msns, 0, readMsns, 0, 10);
    }

    @Override
    protected String failure(int rc) {
      if (!writing) return Texts.get("div.queryFailed");
      if (turnedOff < dropped.size()) return Texts.format("div.notTurnedOff", dropped.get(turnedOff));
      // The library counts up to the first refusal and still sends the entries after it.
      int entry = 0;
      for (int i = 0, withMsn = 0; i < 10; i++) {
        if (!msns[i].isEmpty() && withMsn++ == rc) {
          entry = i + 1;
          break;
        }
      }
      return Texts.format("div.refused", entry);
    }
  }

  @Override
  protected JComponent content() {
    Internal internal = group(new Internal());
    External external = group(new External());
    JPanel p = new JPanel(new GridBagLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    Form f = new Form(p);
    f.heading("div.internal");
    f.cells(new JLabel(Texts.get("div.target")), new JLabel(Texts.get("div.type")));
    for (int e = 0; e < 4; e++) {
      JComponent[] row = {internal.number[e].widget(), internal.type[e].widget(), null};
      row[2] = f.row("div.extension." + e, row[0], row[1]);
      extensionRows.add(row);
    }
    f.heading("div.external");
    f.cells(new JLabel(Texts.get("div.msnServed")), new JLabel(Texts.get("div.target")),
        new JLabel(Texts.get("div.kind")));
    for (int i = 0; i < 10; i++) {
      f.row("div.entry." + i, served.get(i).widget(), external.target[i].widget(),
          external.kind[i].widget());
    }
    JButton detect = Texts.button("div.detect", "div.detect");
    detect.addActionListener(e -> new DetectionWizard(ctx, this::reloadAfterDetection).open());
    f.heading("div.detection");
    f.wide(Form.line(new JLabel(Texts.get("div.detectText")), detect));
    return p;
  }

  /** The widgets and the label of each extension's internal diversion. */
  private final List<JComponent[]> extensionRows = new ArrayList<>();

  /** Detection changed the diversions (and perhaps the MSN list): every page reads anew. */
  private void reloadAfterDetection() {
    ctx.connection().settingsChanged();
  }

  @Override
  protected void extensionsChanged(int n) {
    for (int e = 0; e < extensionRows.size(); e++) {
      for (JComponent c : extensionRows.get(e)) c.setVisible(e < n);
    }
  }
}
