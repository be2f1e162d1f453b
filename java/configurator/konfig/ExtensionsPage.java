package konfig;

import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.ToIntBiFunction;
import javax.swing.BorderFactory;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;

/**
 * The extensions, one column each: name, terminal type, the three MSNs (from
 * the line's MSN list), outside line, answering machine and broadcast, call
 * waiting protection, CLIP/CLIR/COLP/COLR, the misc settings; below them the
 * line's ten MSNs.
 */
final class ExtensionsPage extends Page {
  private final List<List<JComponent>> columns = new ArrayList<>();
  private JPanel grid;
  private int row;
  private Flags callWaiting;

  ExtensionsPage(Context ctx) {
    super(ctx, "ext");
    for (int e = 0; e < 4; e++) columns.add(new ArrayList<>());
  }

  /** Switches of every extension from one Get/Set pair over boolean arrays (one per kind). */
  private static class Flags extends Group {
    final boolean[][] on;
    final FlagValue[][] values;
    private final ToIntBiFunction<Device, boolean[][]> get;
    private final ToIntBiFunction<Device, boolean[][]> set;

    Flags(String what, String[] names, ToIntBiFunction<Device, boolean[][]> get,
        ToIntBiFunction<Device, boolean[][]> set) {
      super(what);
      this.get = get;
      this.set = set;
      on = new boolean[names.length][4];
      values = new FlagValue[names.length][4];
      for (int k = 0; k < names.length; k++) {
        for (int e = 0; e < 4; e++) values[k][e] = add(new FlagValue("ext." + names[k] + "." + e, null));
      }
    }

    @Override
    protected int read(Device d) {
      return get.applyAsInt(d, on);
    }

    @Override
    protected boolean readOk(int rc) {
      return rc == 0;
    }

    @Override
    protected void show() {
      for (int k = 0; k < on.length; k++) {
        for (int e = 0; e < 4; e++) values[k][e].loaded(on[k][e]);
      }
    }

    @Override
    protected void collect() {
      for (int k = 0; k < on.length; k++) {
        for (int e = 0; e < 4; e++) on[k][e] = values[k][e].shown();
      }
    }

    @Override
    protected int write(Device d) {
      return set.applyAsInt(d, on);
    }

    @Override
    protected boolean writeOk(int rc) {
      return rc == 0;
    }
  }

  /** Texts of every extension (or of the line) from one Get/Set pair over a string array. */
  private static class TextsGroup extends Group {
    final String[] texts;
    final List<Value<String>> values = new ArrayList<>();
    private final ToIntBiFunction<Device, String[]> get;
    private final ToIntBiFunction<Device, String[]> set;

    TextsGroup(String what, int count, ToIntBiFunction<Device, String[]> get,
        ToIntBiFunction<Device, String[]> set) {
      super(what);
      texts = new String[count];
      this.get = get;
      this.set = set;
    }

    <V extends Value<String>> V value(V v) {
      values.add(add(v));
      return v;
    }

    @Override
    protected int read(Device d) {
      Arrays.fill(texts, "");
      return get.applyAsInt(d, texts);
    }

    @Override
    protected void show() {
      for (int i = 0; i < values.size(); i++) values.get(i).loaded(texts[i] == null ? "" : texts[i]);
    }

    @Override
    protected void collect() {
      for (int i = 0; i < values.size(); i++) texts[i] = values.get(i).shown();
    }

    @Override
    protected int write(Device d) {
      return set.applyAsInt(d, texts);
    }
  }

  /** The two terminal type numbers of every extension, kept on the PC. */
  private static final class Types extends Group {
    final int[] types = new int[4];
    final int[] typesN = new int[4];
    final TextValue[] type = new TextValue[4];
    final TextValue[] typeN = new TextValue[4];

    Types() {
      super("ext.types");
      for (int e = 0; e < 4; e++) {
        type[e] = add(TextValue.number("ext.type." + e, 3, 3, 0));
        typeN[e] = add(TextValue.number("ext.typeN." + e, 3, 3, 0));
      }
    }

    @Override
    protected int read(Device d) {
      return d.GetEndGeraeteTyp(types, typesN);
    }

    @Override
    protected void show() {
      for (int e = 0; e < 4; e++) {
        type[e].loaded(String.valueOf(types[e]));
        typeN[e].loaded(String.valueOf(typesN[e]));
      }
    }

    @Override
    protected void collect() {
      for (int e = 0; e < 4; e++) {
        types[e] = number(type[e].shown());
        typesN[e] = number(typeN[e].shown());
      }
    }

    @Override
    protected int write(Device d) {
      return d.SetEndGeraeteTyp(types, typesN);
    }

    @Override
    protected boolean writeOk(int rc) {
      return rc == 0;
    }
  }

  private static void invert(boolean[] a) {
    for (int i = 0; i < a.length; i++) a[i] = !a[i];
  }

  static int number(String digits) {
    return digits.isEmpty() ? 0 : Integer.parseInt(digits);
  }

  /** The value store names of the PC's copy of the misc type bytes, and the device's factory values. */
  static final String[] MISC_COPY = {"MiscA%d", "MiscB%d", "MiscC%d"};
  static final int[] MISC_FACTORY = {0, 1, 0};

  /**
   * After a factory reset the device holds the factory type bytes; when it
   * did not confirm the reset, what it holds is not known.
   */
  static void resetMiscCopy(Device d, boolean factory) {
    for (int k = 0; k < 3; k++) {
      for (int e = 0; e < 4; e++) {
        d.SpeichereNbInt(true, Connection.SECTION, String.format(MISC_COPY[k], e + 1),
            factory ? MISC_FACTORY[k] : -1);  // -1 reads as "not stored"
      }
    }
  }

  /**
   * The misc record: two switches, and three type bytes per extension.
   * GetMisc reports only the switches, yet SetMisc sends the type bytes too.
   * So the type bytes show as unknown, with the PC's copy of what was last
   * written from here (value store), and a write asks before it sends the
   * factory values for those never set.
   */
  private final class Misc extends Group {
    final String[] copies = new String[12];  // index 4 k + e; "" when none is stored
    final int[][] types = new int[3][4];
    final boolean[] d1 = new boolean[4];
    final boolean[] d2 = new boolean[4];
    final TextValue[][] type = new TextValue[3][4];
    final FlagValue[] switch1 = new FlagValue[4];
    final FlagValue[] switch2 = new FlagValue[4];
    int extensions;

    Misc() {
      super("ext.misc");
      for (int e = 0; e < 4; e++) {
        switch1[e] = add(new FlagValue("ext.switch1." + e, null));
        switch2[e] = add(new FlagValue("ext.switch2." + e, null));
      }
      for (int k = 0; k < 3; k++) {
        for (int e = 0; e < 4; e++) type[k][e] = add(TextValue.number("ext.misc" + k + "." + e, 3, 3, 0));
      }
    }

    @Override
    protected int read(Device d) {
      for (int k = 0; k < 3; k++) {
        for (int e = 0; e < 4; e++) {
          int v = d.LeseNbInt(true, Connection.SECTION, String.format(MISC_COPY[k], e + 1));
          copies[4 * k + e] = v >= 0 && v <= 255 ? String.valueOf(v) : "";
        }
      }
      return d.GetMisc(new int[4], new int[4], new int[4], d1, d2);
    }

    @Override
    protected boolean readOk(int rc) {
      return rc == 0;
    }

    @Override
    protected void show() {
      for (int e = 0; e < 4; e++) {
        switch1[e].loaded(d1[e]);
        switch2[e].loaded(d2[e]);
        for (int k = 0; k < 3; k++) type[k][e].unknown(copies[4 * k + e]);
      }
    }

    /** Type bytes never set from this PC are sent as the factory values once the user agrees. */
    @Override
    protected boolean confirm(java.awt.Component owner) {
      boolean unset = false;
      for (int k = 0; k < 3; k++) {
        for (int e = 0; e < ctx.extensions(); e++) unset |= type[k][e].shown().isEmpty();
      }
      if (!unset) return true;
      if (!ask(owner, "ext.miscConfirm", Texts.format("ext.miscQuestion", MISC_FACTORY[0],
          MISC_FACTORY[1], MISC_FACTORY[2]), javax.swing.JOptionPane.WARNING_MESSAGE)) {
        return false;
      }
      for (int k = 0; k < 3; k++) {
        for (int e = 0; e < ctx.extensions(); e++) {
          if (type[k][e].shown().isEmpty()) type[k][e].field().setText(String.valueOf(MISC_FACTORY[k]));
        }
      }
      return true;
    }

    @Override
    protected void collect() {
      extensions = ctx.extensions();
      for (int e = 0; e < 4; e++) {
        d1[e] = switch1[e].shown();
        d2[e] = switch2[e].shown();
        for (int k = 0; k < 3; k++) {
          String t = type[k][e].shown();
          types[k][e] = t.isEmpty() ? MISC_FACTORY[k] : Math.min(255, number(t));
        }
      }
    }

    @Override
    protected int write(Device d) {
      int rc = d.SetMisc(types[0], types[1], types[2], d1, d2);
      if (rc == 0) {
        for (int k = 0; k < 3; k++) {
          for (int e = 0; e < extensions; e++) {
            d.SpeichereNbInt(true, Connection.SECTION, String.format(MISC_COPY[k], e + 1), types[k][e]);
          }
        }
      }
      return rc;
    }

    @Override
    protected boolean writeOk(int rc) {
      return rc == 0;
    }
  }

  /**
   * Answering machines and broadcast ringing (GetAnrufBeantworterRundruf,
   * SetAnrufBeantworterRundruf). An extension has an answering machine when
   * its call-waiting tone and broadcast ringing are both off and the library
   * has it marked; GetAnrufBeantworter gives the sum of the numbers of the
   * extensions so marked, which is shown as it is and tells the ticks.
   */
  private static class AnsweringMachines extends Flags {
    final TextValue assignment = add(TextValue.text("ext.abAssignment", 4, 8));
    int sum;

    AnsweringMachines() {
      super("ext.abrr", new String[] {"ab", "rr"},
          (d, a) -> d.GetAnrufBeantworterRundruf(a[0], a[1]),
          (d, a) -> d.SetAnrufBeantworterRundruf(a[0], a[1]));
      assignment.field().setEditable(false);
      for (int e = 0; e < 4; e++) {
        FlagValue ab = values[0][e];
        FlagValue rr = values[1][e];
        // An answering machine does not ring for broadcasts: the two exclude each other.
        ab.box().addItemListener(x -> {
          if (ab.shown() && rr.shown()) rr.box().setSelected(false);
          rr.box().setEnabled(!ab.shown());
        });
      }
    }

    @Override
    protected int read(Device d) {
      for (boolean[] a : on) Arrays.fill(a, false);
      int rc = super.read(d);  // on[0]: capable (tone and broadcast off), on[1]: broadcast
      if (rc != 0) return rc;
      sum = d.GetAnrufBeantworter();
      if (sum < 0) return sum;
      on[0] = marked(on[0], sum);
      return 0;
    }

    /**
     * The extensions that have an answering machine: among the capable ones,
     * those in every set whose numbers add up to `sum`.
     */
    static boolean[] marked(boolean[] capable, int sum) {
      int common = -1;
      for (int set = 0; set < 16; set++) {
        int total = 0;
        boolean fits = true;
        for (int e = 0; e < 4; e++) {
          if ((set & (1 << e)) == 0) continue;
          fits &= capable[e];
          total += e + 1;
        }
        if (fits && total == sum) common &= set;
      }
      boolean[] m = new boolean[4];
      for (int e = 0; e < 4; e++) m[e] = common != -1 && (common & (1 << e)) != 0;
      return m;
    }

    @Override
    protected void show() {
      super.show();
      assignment.loaded(String.valueOf(sum));
    }
  }

  @Override
  protected JComponent content() {
    TextsGroup names = group(new TextsGroup("ext.names", 4, Device::GetAnschlussBezeichnung,
        Device::SetAnschlussBezeichnung) {
      @Override
      protected boolean writeOk(int rc) {
        return rc == 0;
      }
    });
    for (int e = 0; e < 4; e++) names.value(TextValue.text("ext.name." + e, 10, 30));
    Types types = group(new Types());

    TextsGroup line = new TextsGroup("ext.lineMsns", 10, Device::GetAlleMsn, Device::SetAlleMsn) {
      @Override
      protected void show() {
        super.show();
        suggestLineMsns();
      }

      @Override
      protected void afterWrite() {
        suggestLineMsns();
      }

      /** The code of the last registry write: 0 written, else the registry's error (5, 1016). */
      @Override
      protected boolean writeOk(int rc) {
        return rc == 0;
      }

      @Override
      protected String failure(int rc) {
        return rc > 0 ? Texts.format("ext.storeRefused", rc) : super.failure(rc);
      }
    };
    for (int i = 0; i < 10; i++) line.value(TextValue.number("ext.lineMsn." + i, 10, 20, 0));
    group(line);
    lineMsns = line;

    TextsGroup cells = group(new TextsGroup("ext.msns", 12, Device::GetMsns, Device::SetMsns) {
      @Override
      protected String failure(int rc) {
        return rc == -2 ? Texts.get("ext.detectionRunning") : super.failure(rc);
      }
    });
    for (int i = 0; i < 12; i++) cellValues.add(cells.value(new SuggestValue("ext.msn." + i / 3 + "." + i % 3, 20, 0)));

    Flags outside = group(new Flags("ext.outside", new String[] {"outside"},
        (d, a) -> d.GetAmtsHolung(a[0]), (d, a) -> d.SetAmtsHolung(a[0])));
    // Answering machine and broadcast set the call-waiting tones too, so they are
    // written before the call waiting protection, which is read again after them.
    AnsweringMachines abrr = group(new AnsweringMachines() {
      boolean[] tone;  // null: the protection was not read, so it is not written

      // SetAnrufBeantworterRundruf turns the call-waiting tone of every extension
      // without an answering machine on: the protection shown is written again.
      @Override
      protected void collect() {
        super.collect();
        tone = null;
        if (!callWaiting.loaded()) return;
        tone = new boolean[4];
        for (int e = 0; e < 4; e++) tone[e] = !on[0][e] && !callWaiting.values[0][e].shown();
      }

      @Override
      protected int write(Device d) {
        int rc = super.write(d);
        return rc == 0 && tone != null ? d.SetCallWaitingProtection(tone) : rc;
      }

      @Override
      protected void afterWrite() {
        if (!callWaiting.values().stream().anyMatch(Value::edited)) reread(callWaiting);
      }
    });
    // The device's record holds the call-waiting tone of each extension; the
    // protection is its absence.
    Flags cw = group(new Flags("ext.callWaiting", new String[] {"cwp"}, (d, a) -> {
      int rc = d.GetCallWaitingProtection(a[0]);
      invert(a[0]);
      return rc;
    }, (d, a) -> {
      boolean[] tone = a[0].clone();
      invert(tone);
      return d.SetCallWaitingProtection(tone);
    }));
    callWaiting = cw;
    Flags clip = group(new Flags("ext.clip", new String[] {"clip", "clir", "colp", "colr"},
        (d, a) -> d.GetClipClir(a[0], a[1], a[2], a[3]),
        (d, a) -> d.SetClipClir(a[0], a[1], a[2], a[3])));
    Misc misc = group(new Misc());

    grid = new JPanel(new GridBagLayout());
    grid.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    JComponent[] heads = new JComponent[4];
    for (int e = 0; e < 4; e++) heads[e] = new JLabel(Texts.format("ext.column", e + 1));
    perExtension(null, heads);
    perExtension("ext.name", widgets(names.values, 0, 1));
    JComponent[] typeCells = new JComponent[4];
    for (int e = 0; e < 4; e++) typeCells[e] = Form.line(types.type[e].widget(), types.typeN[e].widget());
    perExtension("ext.typeLabel", typeCells);
    for (int s = 0; s < 3; s++) perExtension("ext.msnLabel." + s, widgets(cellValues, s, 3));
    perExtension("ext.outsideLabel", widgets(outside, 0));
    perExtension("ext.abLabel", widgets(abrr, 0)).setToolTipText(Texts.get("ext.abTip"));
    perExtension("ext.rrLabel", widgets(abrr, 1));
    perExtension("ext.cwpLabel", widgets(cw, 0)).setToolTipText(Texts.get("ext.cwpTip"));
    String[] clipKeys = {"ext.clipLabel", "ext.clirLabel", "ext.colpLabel", "ext.colrLabel"};
    for (int k = 0; k < 4; k++) perExtension(clipKeys[k], widgets(clip, k));
    perExtension("ext.switch1Label", widgets(Arrays.asList(misc.switch1), 0, 1));
    perExtension("ext.switch2Label", widgets(Arrays.asList(misc.switch2), 0, 1));
    String[] miscKeys = {"ext.miscALabel", "ext.miscBLabel", "ext.miscCLabel"};
    for (int k = 0; k < 3; k++) {
      perExtension(miscKeys[k], widgets(Arrays.asList(misc.type[k]), 0, 1))
          .setToolTipText(Texts.get("ext.miscTypeTip"));
    }

    JPanel lineGrid = new JPanel(new GridBagLayout());
    Form f = new Form(lineGrid);
    f.wide(Form.line(Texts.label("ext.abAssignmentLabel", abrr.assignment.widget()),
        abrr.assignment.widget(), new JLabel(Texts.get("ext.abAssignmentMeaning"))));
    f.heading("ext.lineMsns");
    JLabel lineLabel = null;
    for (int r = 0; r < 2; r++) {
      JComponent[] ws = new JComponent[5];
      for (int i = 0; i < 5; i++) ws[i] = line.values.get(5 * r + i).widget();
      if (r == 0) {
        lineLabel = f.row("ext.lineMsnLabel", ws);
      } else {
        f.cells(ws);
        // The second row goes on with the first one's numbering.
        for (int i = 0; i < 5; i++) AccessibleNames.cell(ws[i], AccessibleNames.text(lineLabel), String.valueOf(6 + i));
      }
    }
    JPanel all = new JPanel(new java.awt.BorderLayout());
    all.add(grid, java.awt.BorderLayout.NORTH);
    lineGrid.setBorder(BorderFactory.createEmptyBorder(0, 8, 8, 8));
    all.add(lineGrid, java.awt.BorderLayout.WEST);
    return all;
  }

  private TextsGroup lineMsns;
  private final List<SuggestValue> cellValues = new ArrayList<>();

  /** Offers the line's MSNs (as shown, applied or not) in every MSN cell. */
  private void suggestLineMsns() {
    List<String> msns = new ArrayList<>();
    for (Value<String> v : lineMsns.values) msns.add(v.shown());
    for (SuggestValue c : cellValues) c.suggest(msns);
  }

  private static JComponent[] widgets(List<? extends Value<?>> values, int first, int step) {
    JComponent[] w = new JComponent[4];
    for (int e = 0; e < 4; e++) w[e] = values.get(first + step * e).widget();
    return w;
  }

  private static JComponent[] widgets(Flags flags, int kind) {
    return widgets(Arrays.asList(flags.values[kind]), 0, 1);
  }

  /** One row: a label (with its mnemonic on extension 1) and one widget per extension. */
  private JLabel perExtension(String key, JComponent[] cells) {
    GridBagConstraints c = new GridBagConstraints();
    c.gridy = row++;
    c.anchor = GridBagConstraints.WEST;
    c.insets = new Insets(1, 2, 1, 6);
    c.gridx = 0;
    JLabel label = key == null ? new JLabel() : Texts.label(key, Form.focusable(cells[0]));
    grid.add(label, c);
    for (int e = 0; e < 4; e++) {
      c.gridx = e + 1;
      grid.add(cells[e], c);
      columns.get(e).add(cells[e]);
      if (key != null) {
        AccessibleNames.cell(cells[e], AccessibleNames.text(label), Texts.format("ext.column", e + 1));
      }
    }
    return label;
  }

  @Override
  protected void extensionsChanged(int n) {
    for (int e = 0; e < 4; e++) {
      for (JComponent c : columns.get(e)) c.setVisible(e < n);
    }
  }
}
