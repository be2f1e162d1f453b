package konfig;

import java.awt.Dimension;
import java.awt.GridBagLayout;
import java.awt.event.KeyEvent;
import javax.swing.BorderFactory;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.JTable;
import javax.swing.SwingConstants;
import javax.swing.table.AbstractTableModel;
import javax.swing.table.DefaultTableCellRenderer;

/**
 * Charges and statistics: the price of a charge unit and each extension's
 * charge limit, kept by the library on the PC (value store, section
 * "Charges"), and the device's charge statistics per extension, read only,
 * read again while the page is in front whenever a connection is reported.
 */
final class ChargesPage extends Page {
  static final String SECTION = "Charges";
  /** The library's default price of a unit, 0.06, when none is stored. */
  static final int DEFAULT_UNIT = 600;

  private ChargeSettings settings;
  private Statistics statistics;
  /** Connections in the PC's list at the last read: a new one means new units on the device. */
  private volatile int connections = -1;
  private final StatisticsTable table = new StatisticsTable();
  private final JLabel[] limitLabels = new JLabel[4];
  private final JLabel[] extensionHeads = new JLabel[4];

  ChargesPage(Context ctx) {
    super(ctx, "charges");
  }

  /**
   * The unit price ("ChargeUnit") and the limits ("Limit 0" to "Limit 3" of
   * the extensions, and "Limit 4") as DWORDs of ten-thousandths; then each
   * extension's "ChargeAccount" and "ChargeDuration", plain DWORDs the library
   * keeps and does not interpret. Each is written on its own, so "Apply"
   * writes only those edited.
   */
  private static final class ChargeSettings extends Group {
    static final int AMOUNTS = 6;  // the unit price and five limits
    static final String[] NAMES = {"ChargeUnit", "Limit 0", "Limit 1", "Limit 2", "Limit 3",
        "Limit 4", "ChargeAccount0", "ChargeAccount1", "ChargeAccount2", "ChargeAccount3",
        "ChargeDuration0", "ChargeDuration1", "ChargeDuration2", "ChargeDuration3"};
    final int[] dwords = new int[NAMES.length];
    final boolean[] changed = new boolean[NAMES.length];
    final TextValue[] shown = new TextValue[NAMES.length];

    ChargeSettings() {
      super("charges.settings");
      for (int i = 0; i < NAMES.length; i++) {
        if (i < AMOUNTS) {
          String name = i == 0 ? "charges.unit" : "charges.limit." + (i - 1);
          shown[i] = add(TextValue.checked(name, 8, 11, Amount::valid));
        } else {
          String name = (i < AMOUNTS + 4 ? "charges.account." : "charges.duration.") + (i - AMOUNTS) % 4;
          shown[i] = add(TextValue.checked(name, 8, 10, ChargesPage::isDword));
        }
      }
    }

    TextValue unit() {
      return shown[0];
    }

    @Override
    protected int read(Device d) {
      for (int i = 0; i < NAMES.length; i++) {
        int v = d.LeseNbInt(true, SECTION, NAMES[i]);
        if (v == -6 || v == -8) return v;  // no library, or it failed
        // -1: not stored yet; the library then works with its default.
        dwords[i] = v != -1 ? v : i == 0 ? DEFAULT_UNIT : 0;
      }
      return 0;
    }

    @Override
    protected void show() {
      for (int i = 0; i < NAMES.length; i++) {
        shown[i].loaded(i < AMOUNTS ? Amount.format(dwords[i]) : Integer.toUnsignedString(dwords[i]));
      }
    }

    @Override
    protected void collect() {
      for (int i = 0; i < NAMES.length; i++) {
        changed[i] = shown[i].edited();
        if (!changed[i]) continue;
        String t = shown[i].shown();
        dwords[i] = i < AMOUNTS ? Amount.dword(t) : Integer.parseUnsignedInt(t);
      }
    }

    /** The registry's result: 0 written, else its error code (5 access denied). */
    @Override
    protected int write(Device d) {
      for (int i = 0; i < NAMES.length; i++) {
        if (!changed[i]) continue;
        int rc = d.SpeichereNbInt(true, SECTION, NAMES[i], dwords[i]);
        if (rc != 0) return rc;
      }
      return 0;
    }

    @Override
    protected boolean writeOk(int rc) {
      return rc == 0;
    }

    @Override
    protected String failure(int rc) {
      return rc > 0 ? Texts.format("charges.storeRefused", rc) : super.failure(rc);
    }
  }

  /** An unsigned 32-bit number in decimal digits. */
  static boolean isDword(String t) {
    return t.matches("[0-9]{1,10}") && Long.parseLong(t) <= 0xFFFFFFFFL;
  }

  /** GetStatistikDaten: per extension the total of charge units, then twelve months. */
  private final class Statistics extends Group {
    final int[] values = new int[13 * 4];

    Statistics() {
      super("charges.statistics");
    }

    @Override
    protected int read(Device d) {
      connections = d.GetAnzahlVerbindungsdaten();
      return d.GetStatistikDaten(values);
    }

    @Override
    protected void show() {
      table.show(values.clone());
    }

    @Override
    protected boolean writable() {
      return false;
    }
  }

  /**
   * The statistics with one column per extension: the total, its cost at the
   * unit price shown, this month, then the months before it. The library
   * gives the months from the last one back, the current month last.
   */
  private final class StatisticsTable extends AbstractTableModel {
    private int[] values;  // null until read

    void show(int[] v) {
      values = v;
      fireTableDataChanged();
    }

    @Override
    public int getRowCount() {
      return 14;
    }

    @Override
    public int getColumnCount() {
      return 1 + ctx.extensions();
    }

    @Override
    public String getColumnName(int column) {
      return column == 0 ? "" : Texts.format("extension", column);
    }

    @Override
    public Object getValueAt(int row, int column) {
      if (column == 0) return rowName(row);
      if (values == null) return "";
      int base = 13 * (column - 1);
      switch (row) {
        case 0: return Integer.toUnsignedString(values[base]);
        case 1: return unitPrice() == null ? "" : Amount.cost(
            Integer.toUnsignedLong(values[base]), unitPrice());
        case 2: return Integer.toUnsignedString(values[base + 12]);
        default: return Integer.toUnsignedString(values[base + row - 2]);
      }
    }

    private String rowName(int row) {
      switch (row) {
        case 0: return Texts.get("charges.total");
        case 1: return Texts.get("charges.cost");
        case 2: return Texts.get("charges.thisMonth");
        case 3: return Texts.get("charges.lastMonth");
        default: return Texts.format("charges.monthsAgo", row - 2);
      }
    }

    /** The unit price in the field, when it is a valid amount. */
    private Integer unitPrice() {
      String t = settings.unit().shown();
      return Amount.valid(t) ? Amount.dword(t) : null;
    }
  }

  @Override
  protected JComponent content() {
    settings = group(new ChargeSettings());
    statistics = group(new Statistics());
    pollEvery(CallListPage.POLL_MS);
    ctx.tables().onChange(t -> {
      if (t.equals(TableWatch.CHARGES) && inFront()) poll();
    });
    settings.unit().addListener(table::fireTableDataChanged);

    JPanel p = new JPanel(new GridBagLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    Form f = new Form(p);
    f.heading("charges.settings");
    f.row("charges.unit", settings.unit().widget());
    for (int n = 0; n < 4; n++) {
      JLabel l = limitLabels[n] = new JLabel(Texts.format("charges.limit", n + 1));
      l.setLabelFor(settings.shown[n + 1].widget());
      l.setDisplayedMnemonic(KeyEvent.VK_1 + n);
      f.row(l, settings.shown[n + 1].widget());
    }
    f.row("charges.limit4", settings.shown[5].widget());
    JComponent[] heads = new JComponent[4];
    for (int n = 0; n < 4; n++) heads[n] = extensionHeads[n] = new JLabel(Texts.format("extension", n + 1));
    f.cells(heads);
    f.row("charges.accountLabel", perExtension(ChargeSettings.AMOUNTS));
    f.row("charges.durationLabel", perExtension(ChargeSettings.AMOUNTS + 4));
    f.heading("charges.statistics");
    f.wide(statistics());
    return p;
  }

  private JComponent[] perExtension(int first) {
    JComponent[] w = new JComponent[4];
    for (int n = 0; n < 4; n++) w[n] = settings.shown[first + n].widget();
    return w;
  }

  private JComponent statistics() {
    JTable t = new JTable(table);
    t.setName("charges.table");
    t.getAccessibleContext().setAccessibleName(Texts.get("charges.statistics"));
    // Read only, but reached by Tab, so that the keyboard and a screen reader
    // can go through its cells; Tab leaves it again.
    t.setFocusTraversalKeys(java.awt.KeyboardFocusManager.FORWARD_TRAVERSAL_KEYS, null);
    t.setFocusTraversalKeys(java.awt.KeyboardFocusManager.BACKWARD_TRAVERSAL_KEYS, null);
    t.setRowSelectionAllowed(false);
    t.getTableHeader().setReorderingAllowed(false);
    t.setDefaultRenderer(Object.class, new DefaultTableCellRenderer() {
      @Override
      public java.awt.Component getTableCellRendererComponent(JTable table, Object value,
          boolean selected, boolean focused, int row, int column) {
        setHorizontalAlignment(column == 0 ? SwingConstants.LEFT : SwingConstants.RIGHT);
        return super.getTableCellRendererComponent(table, value, selected, focused, row, column);
      }
    });
    JScrollPane s = new JScrollPane(t);
    s.setName("charges.tableScroll");
    int height = t.getRowHeight() * table.getRowCount() + t.getTableHeader().getPreferredSize().height;
    s.setPreferredSize(new Dimension(560, height + 4));
    return s;
  }

  /** The device counts units as it reports connections: read the statistics again after each. */
  @Override
  protected void poll() {
    ctx.worker().run(null, Device::GetAnzahlVerbindungsdaten, n -> {
      if (n >= 0 && n != connections) reread(statistics);
    });
  }

  @Override
  protected void extensionsChanged(int n) {
    table.fireTableStructureChanged();
    for (int e = 0; e < 4; e++) {
      limitLabels[e].setVisible(e < n);
      settings.shown[e + 1].widget().setVisible(e < n);
      extensionHeads[e].setVisible(e < n);
      settings.shown[ChargeSettings.AMOUNTS + e].widget().setVisible(e < n);
      settings.shown[ChargeSettings.AMOUNTS + 4 + e].widget().setVisible(e < n);
    }
  }
}
