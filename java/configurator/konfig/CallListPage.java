package konfig;

import java.awt.BorderLayout;
import java.awt.FlowLayout;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.time.format.DateTimeParseException;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JOptionPane;
import javax.swing.JPanel;

/**
 * A page over one of the PC's call tables (incoming calls, connections): the
 * rows in a table, newest first, read again while the page is in front as
 * the library writes new ones into it; deleting the selected rows or all; dialling
 * the number of a row. The library lists in index order and deletes by
 * physical record number, so every row carries its record number.
 */
abstract class CallListPage extends Page {
  /**
   * How often the page asks for the number of records while in front, in
   * case the file system does not report the library's writes (a network
   * folder); where it does, the page reads as soon as the table changes.
   */
  static final int POLL_MS = 30_000;
  private static final DateTimeFormatter TIME = DateTimeFormatter.ofPattern("dd.MM.yyyy HH:mm:ss");

  private RowTable rows;
  private DialBar dialBar;
  private JButton deleteSelected;
  private int known = -1;  // rows shown after the last read
  private Object chosen;   // the key of the row chosen alone, if any

  CallListPage(Context ctx, String key) {
    super(ctx, key);
  }

  /** The file name of the page's table in the data folder ({@link TableWatch}). */
  protected abstract String tableFile();

  /** The table, made with {@link #columns}. */
  protected abstract RowTable makeTable();

  /** Worker thread: the number of records, or the entry point's failure. */
  protected abstract int count(Device d);

  /** Worker thread: up to `capacity` rows (keyed by record number) into `into`; the result. */
  protected abstract int list(Device d, int capacity, List<RowTable.Row> into);

  /** Worker thread: deletes records from + 1 .. to. */
  protected abstract int delete(Device d, int from, int to);

  /** Whether `rc` of {@link #delete} means the records are gone. */
  protected abstract boolean deleteOk(int rc, int from, int to);

  /**
   * A table of the extension (counted from 1), the time (the text
   * "%d.%m.%Y %H:%M:%S", header `timeKey`), the columns `middle` and the
   * number, in this order; the widths of the middle columns are the caller's.
   */
  protected final RowTable columns(String timeKey, String... middle) {
    String[] keys = new String[middle.length + 3];
    keys[0] = "calls.column.extension";
    keys[1] = timeKey;
    System.arraycopy(middle, 0, keys, 2, middle.length);
    keys[keys.length - 1] = "calls.column.number";
    RowTable t = new RowTable(key() + ".table", keys);
    t.width(0, "4");
    t.width(1, "28.12.2026 23:59:59");
    t.width(keys.length - 1, "0123456789012345678901234");
    t.order(1, Comparator.comparing(CallListPage::time));
    t.sortBy(1, true);
    return t;
  }

  @Override
  protected boolean needsDevice() {
    return false;
  }

  @Override
  protected boolean fillsPage() {
    return true;
  }

  /** The whole table, read in one go on the worker. */
  private final class Listing extends Group {
    final List<RowTable.Row> fresh = new ArrayList<>();

    Listing() {
      super(key() + ".what");
    }

    @Override
    protected int read(Device d) {
      fresh.clear();
      int n = count(d);
      if (n <= 0) return n;
      // Room for calls that arrive meanwhile; the next check reads them anyway.
      return list(d, n + 8, fresh);
    }

    @Override
    protected void show() {
      rows.setRows(fresh);  // tells selectionChanged
      known = fresh.size();
    }

    @Override
    protected boolean writable() {
      return false;
    }

    @Override
    protected String failure(int rc) {
      return rc == -1 || rc == -2 ? Texts.get("calls.noList") : super.failure(rc);
    }
  }

  @Override
  protected JComponent content() {
    group(new Listing());
    rows = makeTable();
    rows.onSelection(this::selectionChanged);

    deleteSelected = Texts.button("calls.deleteSelected", key() + ".deleteSelected");
    deleteSelected.addActionListener(e -> deleteSelected());
    JButton deleteAll = Texts.button("calls.deleteAll", key() + ".deleteAll");
    deleteAll.addActionListener(e -> deleteAll());
    dialBar = new DialBar(ctx, key(), () -> {
      RowTable.Row r = rows.single();
      return r == null ? null : (String) r.cell(r.cells.length - 1);
    }, this::setStatus);

    JPanel actions = new JPanel(new FlowLayout(FlowLayout.LEFT, 4, 0));
    actions.add(deleteSelected);
    actions.add(deleteAll);
    // The dial bar below the deletions: side by side they do not fit a small screen.
    JPanel south = new JPanel(new BorderLayout(0, 4));
    south.setBorder(BorderFactory.createEmptyBorder(6, 0, 0, 0));
    south.add(actions, BorderLayout.NORTH);
    south.add(dialBar.panel(), BorderLayout.SOUTH);

    JPanel p = new JPanel(new BorderLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 4, 8));
    p.add(rows.scroller(12), BorderLayout.CENTER);
    p.add(south, BorderLayout.SOUTH);
    pollEvery(POLL_MS);
    ctx.tables().onChange(t -> {
      if (!t.equals(tableFile())) return;
      if (inFront()) {
        poll();
      } else {
        stale();
      }
    });
    selectionChanged();
    return p;
  }

  /** A "%d.%m.%Y %H:%M:%S" text as a time, for sorting; an unreadable one sorts first. */
  static LocalDateTime time(Object text) {
    try {
      return LocalDateTime.parse(String.valueOf(text), TIME);
    } catch (DateTimeParseException e) {
      return LocalDateTime.MIN;
    }
  }

  @Override
  protected void poll() {
    ctx.worker().run(null, this::count, n -> {
      if (n >= 0 && n != known) reload();
    });
  }

  private void selectionChanged() {
    RowTable.Row r = rows.single();
    deleteSelected.setEnabled(!rows.selected().isEmpty());
    dialBar.setEnabled(r != null);
    // A row newly chosen dials back on its own extension (column 0, counted
    // from 1); reading the rows again keeps the extension the user chose.
    if (r != null && !r.key.equals(chosen)) dialBar.setExtension((Integer) r.cell(0) - 1);
    chosen = r == null ? null : r.key;
  }

  private void deleteSelected() {
    List<Integer> records = new ArrayList<>();
    for (Object k : rows.selectedKeys()) records.add((Integer) k);
    if (records.isEmpty()) return;
    // The highest first: each deletion packs the table and renumbers the records above.
    records.sort(Comparator.reverseOrder());
    runDeletion(d -> {
      for (int r : records) {
        int rc = delete(d, r - 1, r);
        if (!deleteOk(rc, r - 1, r)) return rc;
      }
      return 0;
    });
  }

  private void deleteAll() {
    int answer = JOptionPane.showConfirmDialog(ctx.frame(), Texts.get(key() + ".deleteAllQuestion"),
        Texts.get("calls.deleteAllTitle"), JOptionPane.YES_NO_OPTION, JOptionPane.WARNING_MESSAGE);
    if (answer != JOptionPane.YES_OPTION) return;
    runDeletion(d -> {
      int n = count(d);
      if (n <= 0) return n;
      int rc = delete(d, 0, n);
      return deleteOk(rc, 0, n) ? 0 : rc;
    });
  }

  /** Runs a deletion (0 or the failing result) on the worker, then reads the table again. */
  private void runDeletion(java.util.function.Function<Device, Integer> deletion) {
    setStatus(Texts.get("calls.deleting"));
    ctx.worker().run(Texts.get("calls.deleting"), deletion, rc -> reload(rc == 0
        ? Texts.get("calls.deleted") : Texts.format("calls.deleteFailed", deleteFailure(rc))));
  }

  private static String deleteFailure(int rc) {
    if (rc <= -1000) return Texts.format("calls.recordFailed", -1000 - rc);
    if (rc == -2) return Texts.get("calls.noList");
    if (rc > 0) return Texts.format("calls.recordMissing", rc);
    return Results.describe(rc);
  }
}
