package konfig;

import java.awt.BorderLayout;
import java.awt.CardLayout;
import java.awt.Component;
import java.awt.FlowLayout;
import java.awt.GridBagLayout;
import java.awt.event.KeyEvent;
import java.util.Arrays;
import javax.swing.BorderFactory;
import javax.swing.DefaultListCellRenderer;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.ListSelectionModel;

/**
 * The external restrictions: ten number zones, each with a name, up to ten
 * prefixes with names, and the extensions barred from calling into it. The
 * library keeps them in its LCR source file; "Apply" compiles that into the
 * device's restriction table and loads it, which takes seconds.
 */
final class RestrictionsPage extends Page {
  static final int ZONES = 10;
  static final int PREFIXES = 10;  // per zone
  static final int ZONE_NAME_LENGTH = 30;
  static final int PREFIX_LENGTH = 20;
  static final int PREFIX_NAME_LENGTH = 60;

  private Restrictions r;
  private final JList<Integer> zoneList = new JList<>(zoneNumbers());
  private final JPanel zoneCards = new JPanel(new CardLayout());

  RestrictionsPage(Context ctx) {
    super(ctx, "restrictions");
  }

  private static Integer[] zoneNumbers() {
    Integer[] z = new Integer[ZONES];
    for (int i = 0; i < ZONES; i++) z[i] = i;
    return z;
  }

  /** A name goes into a line of the LCR source, where ';' ends a record and tabs part fields. */
  static boolean fitsSourceLine(String name) {
    return name.chars().noneMatch(c -> c == ';' || c < ' ');
  }

  /**
   * GetExternSperre / SetExternSperre: zone z's name, its prefix j (with its
   * name) at 10 z + j, and the barred flag of extension n for zone z at 10 n + z.
   */
  private static final class Restrictions extends Group {
    final String[] zones = new String[ZONES];
    final String[] names = new String[ZONES * PREFIXES];
    final String[] prefixes = new String[ZONES * PREFIXES];
    final int[] barred = new int[ZONES * 4];
    final TextValue[] zoneName = new TextValue[ZONES];
    final FlagValue[][] bars = new FlagValue[ZONES][4];
    final TextValue[] prefix = new TextValue[ZONES * PREFIXES];
    final TextValue[] prefixName = new TextValue[ZONES * PREFIXES];

    Restrictions() {
      super("restrictions.group");
      for (int z = 0; z < ZONES; z++) {
        zoneName[z] = add(TextValue.checked("restrictions.zoneName." + z, 20, ZONE_NAME_LENGTH,
            RestrictionsPage::fitsSourceLine));
        for (int n = 0; n < 4; n++) {
          bars[z][n] = add(new FlagValue("restrictions.barred." + z + "." + n, null));
          bars[z][n].box().setText(String.valueOf(n + 1));
          bars[z][n].box().setMnemonic(KeyEvent.VK_1 + n);
        }
        for (int j = 0; j < PREFIXES; j++) {
          int k = PREFIXES * z + j;
          prefix[k] = add(TextValue.number("restrictions.prefix." + k, 10, PREFIX_LENGTH, 0));
          prefixName[k] = add(TextValue.checked("restrictions.prefixName." + k, 28,
              PREFIX_NAME_LENGTH, RestrictionsPage::fitsSourceLine));
        }
      }
    }

    @Override
    protected int read(Device d) {
      Arrays.fill(zones, "");
      Arrays.fill(names, "");
      Arrays.fill(prefixes, "");
      Arrays.fill(barred, 0);
      return d.GetExternSperre(zones, names, prefixes, barred, null);
    }

    /** -1 here means no restriction file yet: none are set. */
    @Override
    protected boolean readOk(int rc) {
      return rc == 0 || rc == -1;
    }

    @Override
    protected void show() {
      for (int z = 0; z < ZONES; z++) {
        zoneName[z].loaded(zones[z]);
        for (int n = 0; n < 4; n++) bars[z][n].loaded(barred[ZONES * n + z] != 0);
      }
      for (int k = 0; k < prefix.length; k++) {
        prefix[k].loaded(prefixes[k]);
        prefixName[k].loaded(names[k]);
      }
    }

    @Override
    protected void collect() {
      for (int z = 0; z < ZONES; z++) {
        zones[z] = zoneName[z].shown();
        for (int n = 0; n < 4; n++) barred[ZONES * n + z] = bars[z][n].shown() ? 1 : 0;
      }
      for (int k = 0; k < prefix.length; k++) {
        prefixes[k] = prefix[k].shown();
        names[k] = prefixName[k].shown();
      }
    }

    /** Takes 3 to 20 seconds: the table is compiled, loaded and the device restarts. */
    @Override
    protected int write(Device d) {
      return d.SetExternSperre(zones, names, prefixes, barred, null);
    }

    /** The seconds waited for the restriction update (3 to 20) on success. */
    @Override
    protected boolean writeOk(int rc) {
      return rc > 0;
    }

    @Override
    protected String failure(int rc) {
      return Results.restrictions(rc);
    }
  }

  @Override
  protected JComponent content() {
    r = group(new Restrictions());
    JPanel p = new JPanel(new BorderLayout(12, 8));
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    p.add(new JLabel(Texts.wrapped("restrictions.explain", 600)), BorderLayout.NORTH);
    p.add(zoneChooser(), BorderLayout.WEST);
    for (int z = 0; z < ZONES; z++) zoneCards.add(zone(z), String.valueOf(z));
    p.add(zoneCards, BorderLayout.CENTER);
    return p;
  }

  /** The list of zones: a zone with changes not applied shows in the colour of an edit. */
  private JComponent zoneChooser() {
    zoneList.setName("restrictions.zones");
    zoneList.setSelectionMode(ListSelectionModel.SINGLE_SELECTION);
    zoneList.setVisibleRowCount(ZONES);
    zoneList.setFixedCellWidth(250);  // the layout stays put while a zone's name is typed
    zoneList.setCellRenderer(new DefaultListCellRenderer() {
      @Override
      public Component getListCellRendererComponent(JList<?> list, Object value, int index,
          boolean selected, boolean focused) {
        int z = (Integer) value;
        String name = r.zoneName[z].shown();
        super.getListCellRendererComponent(list, Texts.format(name.isEmpty() ? "restrictions.zone"
            : "restrictions.zoneNamed", z, name), index, selected, focused);
        if (!selected && zoneEdited(z)) setBackground(Value.State.EDITED.colour);
        return this;
      }
    });
    zoneList.addListSelectionListener(e -> ((CardLayout) zoneCards.getLayout())
        .show(zoneCards, String.valueOf(Math.max(0, zoneList.getSelectedIndex()))));
    zoneList.setSelectedIndex(0);
    for (Value<?> v : r.values()) v.addListener(zoneList::repaint);
    JPanel side = new JPanel(new BorderLayout());
    side.add(Texts.label("restrictions.zones", zoneList), BorderLayout.NORTH);
    side.add(new JScrollPane(zoneList), BorderLayout.CENTER);
    return side;
  }

  private boolean zoneEdited(int z) {
    if (r.zoneName[z].edited()) return true;
    for (FlagValue b : r.bars[z]) {
      if (b.edited()) return true;
    }
    for (int k = PREFIXES * z; k < PREFIXES * (z + 1); k++) {
      if (r.prefix[k].edited() || r.prefixName[k].edited()) return true;
    }
    return false;
  }

  /** One zone: its name and barred extensions above, its prefixes in a grid of their own. */
  private JComponent zone(int z) {
    JPanel head = new JPanel(new GridBagLayout());
    Form f = new Form(head);
    f.row("restrictions.zoneName", r.zoneName[z].widget());
    JPanel bars = new JPanel(new FlowLayout(FlowLayout.LEFT, 0, 0));
    for (FlagValue b : r.bars[z]) bars.add(b.widget());
    JLabel barredFor = new JLabel(Texts.get("restrictions.barredFor"));
    f.row(barredFor, bars);
    int e = 0;
    for (FlagValue b : r.bars[z]) {
      AccessibleNames.name(b.box(), AccessibleNames.text(barredFor) + ", " + Texts.format("extension", ++e));
    }

    JPanel grid = new JPanel(new GridBagLayout());
    f = new Form(grid);
    int first = PREFIXES * z;
    f.cells(Texts.label("restrictions.prefixColumn", r.prefix[first].widget()),
        Texts.label("restrictions.prefixNameColumn", r.prefixName[first].widget()));
    for (int k = first; k < first + PREFIXES; k++) {
      f.row(new JLabel(String.valueOf(k - first + 1)), r.prefix[k].widget(),
          r.prefixName[k].widget());
    }
    JPanel top = new JPanel(new BorderLayout());
    top.add(head, BorderLayout.WEST);
    JPanel p = new JPanel(new BorderLayout(0, 8));
    p.add(top, BorderLayout.NORTH);
    p.add(grid, BorderLayout.WEST);
    return p;
  }

  @Override
  protected void extensionsChanged(int n) {
    for (FlagValue[] zone : r.bars) {
      for (int e = 0; e < 4; e++) zone[e].widget().setVisible(e < n);
    }
  }
}
