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
  private Group callWaiting;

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

  static int number(String digits) {
    return digits.isEmpty() ? 0 : Integer.parseInt(digits);
  }

  /**
   * The misc record: two switches, and three type bytes per extension. GetMisc
   * reports only the switches, and SetMisc sends the type bytes too, so the
   * configurator keeps its own copy of them in the value store (defaults
   * 0, 1, 0, the device's factory values) to send them back unchanged.
   */
  private static final class Misc extends Group {
    static final String[] COPY = {"MiscA%d", "MiscB%d", "MiscC%d"};
    static final int[] DEFAULT = {0, 1, 0};
    final int[][] types = new int[3][4];
    final boolean[] d1 = new boolean[4];
    final boolean[] d2 = new boolean[4];
    final TextValue[][] type = new TextValue[3][4];
    final FlagValue[] switch1 = new FlagValue[4];
    final FlagValue[] switch2 = new FlagValue[4];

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
          int v = d.LeseNbInt(true, Connection.SECTION, String.format(COPY[k], e + 1));
          types[k][e] = v >= 0 && v <= 255 ? v : DEFAULT[k];
        }
      }
      return d.GetMisc(types[0].clone(), types[1].clone(), types[2].clone(), d1, d2);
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
        for (int k = 0; k < 3; k++) type[k][e].loaded(String.valueOf(types[k][e]));
      }
    }

    @Override
    protected void collect() {
      for (int e = 0; e < 4; e++) {
        d1[e] = switch1[e].shown();
        d2[e] = switch2[e].shown();
        for (int k = 0; k < 3; k++) types[k][e] = Math.min(255, number(type[k][e].shown()));
      }
    }

    @Override
    protected int write(Device d) {
      int rc = d.SetMisc(types[0], types[1], types[2], d1, d2);
      if (rc == 0) {
        for (int k = 0; k < 3; k++) {
          for (int e = 0; e < 4; e++) {
            d.SpeichereNbInt(true, Connection.SECTION, String.format(COPY[k], e + 1), types[k][e]);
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
    Flags abrr = group(new Flags("ext.abrr", new String[] {"ab", "rr"},
        (d, a) -> d.GetAnrufBeantworterRundruf(a[0], a[1]),
        (d, a) -> d.SetAnrufBeantworterRundruf(a[0], a[1])) {
      @Override
      protected void afterWrite() {
        if (!callWaiting.values().stream().anyMatch(Value::edited)) reread(callWaiting);
      }
    });
    Flags cw = group(new Flags("ext.callWaiting", new String[] {"cwp"},
        (d, a) -> d.GetCallWaitingProtection(a[0]), (d, a) -> d.SetCallWaitingProtection(a[0])));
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
    perExtension("ext.abLabel", widgets(abrr, 0));
    perExtension("ext.rrLabel", widgets(abrr, 1));
    perExtension("ext.cwpLabel", widgets(cw, 0));
    String[] clipKeys = {"ext.clipLabel", "ext.clirLabel", "ext.colpLabel", "ext.colrLabel"};
    for (int k = 0; k < 4; k++) perExtension(clipKeys[k], widgets(clip, k));
    perExtension("ext.switch1Label", widgets(Arrays.asList(misc.switch1), 0, 1));
    perExtension("ext.switch2Label", widgets(Arrays.asList(misc.switch2), 0, 1));
    String[] miscKeys = {"ext.miscALabel", "ext.miscBLabel", "ext.miscCLabel"};
    for (int k = 0; k < 3; k++) perExtension(miscKeys[k], widgets(Arrays.asList(misc.type[k]), 0, 1));

    JPanel lineGrid = new JPanel(new GridBagLayout());
    Form f = new Form(lineGrid);
    f.heading("ext.lineMsns");
    for (int r = 0; r < 2; r++) {
      JComponent[] ws = new JComponent[5];
      for (int i = 0; i < 5; i++) ws[i] = line.values.get(5 * r + i).widget();
      if (r == 0) {
        f.row("ext.lineMsnLabel", ws);
      } else {
        f.cells(ws);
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
  private void perExtension(String key, JComponent[] cells) {
    GridBagConstraints c = new GridBagConstraints();
    c.gridy = row++;
    c.anchor = GridBagConstraints.WEST;
    c.insets = new Insets(1, 2, 1, 6);
    c.gridx = 0;
    grid.add(key == null ? new JLabel() : Texts.label(key, Form.focusable(cells[0])), c);
    for (int e = 0; e < 4; e++) {
      c.gridx = e + 1;
      grid.add(cells[e], c);
      columns.get(e).add(cells[e]);
    }
  }

  @Override
  protected void extensionsChanged(int n) {
    for (int e = 0; e < 4; e++) {
      for (JComponent c : columns.get(e)) c.setVisible(e < n);
    }
  }
}
