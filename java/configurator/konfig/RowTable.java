package konfig;

import java.awt.Dimension;
import java.awt.FontMetrics;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.regex.Pattern;
import javax.swing.JScrollPane;
import javax.swing.JTable;
import javax.swing.ListSelectionModel;
import javax.swing.RowFilter;
import javax.swing.SortOrder;
import javax.swing.table.AbstractTableModel;
import javax.swing.table.TableColumn;
import javax.swing.table.TableRowSorter;

/**
 * A read-only table of rows that a page lists from the library: sortable by
 * any column, filtered as a search field is typed, and keeping the selection
 * by each row's key (a record number, a name) when the rows are read again.
 * Event dispatch thread only.
 */
public final class RowTable {
  /** One row: its key, and the cells shown, one per column. */
  public static final class Row {
    public final Object key;
    final Object[] cells;

    public Row(Object key, Object... cells) {
      this.key = key;
      this.cells = cells;
    }

    public Object cell(int column) {
      return cells[column];
    }
  }

  private final String[] headers;
  private final List<Row> rows = new ArrayList<>();
  private final Model model = new Model();
  private final JTable table;
  private final TableRowSorter<Model> sorter;
  private final List<Runnable> selectionListeners = new ArrayList<>();
  private boolean refilling;  // the selection passes through "none" while rows are replaced

  /** `name` names the table component; `headerKeys` are the texts of the column headers. */
  public RowTable(String name, String... headerKeys) {
    headers = new String[headerKeys.length];
    for (int i = 0; i < headers.length; i++) headers[i] = Texts.get(headerKeys[i]);
    table = new JTable(model);
    sorter = new TableRowSorter<>(model);
    table.setName(name);
    // Named for screen readers after its page ("calls.table": the page "calls").
    int dot = name.indexOf('.');
    if (dot > 0) table.getAccessibleContext().setAccessibleName(Texts.get("page." + name.substring(0, dot)));
    table.setRowSorter(sorter);
    table.setSelectionMode(ListSelectionModel.MULTIPLE_INTERVAL_SELECTION);
    table.setAutoResizeMode(JTable.AUTO_RESIZE_LAST_COLUMN);
    table.setFillsViewportHeight(true);
    // Tab leaves the table for the next component, as in the rest of the page.
    table.setFocusTraversalKeys(java.awt.KeyboardFocusManager.FORWARD_TRAVERSAL_KEYS, null);
    table.setFocusTraversalKeys(java.awt.KeyboardFocusManager.BACKWARD_TRAVERSAL_KEYS, null);
    table.getTableHeader().setReorderingAllowed(false);
  }

  public JTable table() {
    return table;
  }

  /** The table in a scroll pane, at least `visibleRows` high. */
  public JScrollPane scroller(int visibleRows) {
    JScrollPane s = new JScrollPane(table);
    s.setPreferredSize(new Dimension(table.getPreferredSize().width,
        table.getRowHeight() * visibleRows + table.getTableHeader().getPreferredSize().height + 4));
    return s;
  }

  /**
   * Sets column `column` at least as wide as its header and `sample` (a
   * typical longest cell), so neither is cut; the last column takes the rest.
   */
  public void width(int column, String sample) {
    FontMetrics body = table.getFontMetrics(table.getFont());
    FontMetrics head = table.getTableHeader().getFontMetrics(table.getTableHeader().getFont());
    int w = Math.max(body.stringWidth(sample), head.stringWidth(headers[column])) + 24;
    TableColumn c = table.getColumnModel().getColumn(column);
    c.setMinWidth(Math.min(w, 60));
    c.setPreferredWidth(w);
  }

  /** How column `column` sorts, where its text order is wrong (times, durations). */
  public void order(int column, Comparator<?> order) {
    sorter.setComparator(column, order);
  }

  /** Shows the rows sorted by column `column`. */
  public void sortBy(int column, boolean descending) {
    sorter.setSortKeys(List.of(new javax.swing.RowSorter.SortKey(
        column, descending ? SortOrder.DESCENDING : SortOrder.ASCENDING)));
  }

  /** Shows only the rows one of whose cells holds `text` (ignoring case); empty: all rows. */
  public void filter(String text) {
    sorter.setRowFilter(text == null || text.isBlank() ? null
        : RowFilter.regexFilter("(?iu)" + Pattern.quote(text.trim())));
  }

  /** Replaces the rows; the rows selected before stay selected when their keys are still there. */
  public void setRows(List<Row> fresh) {
    Set<Object> selected = new HashSet<>(selectedKeys());
    refilling = true;
    try {
      rows.clear();
      rows.addAll(fresh);
      model.fireTableDataChanged();
      for (int i = 0; i < rows.size(); i++) {
        if (!selected.contains(rows.get(i).key)) continue;
        int view = table.convertRowIndexToView(i);
        if (view >= 0) table.addRowSelectionInterval(view, view);
      }
    } finally {
      refilling = false;
    }
    selectionListeners.forEach(Runnable::run);
  }

  public List<Row> rows() {
    return List.copyOf(rows);
  }

  /** The selected rows, in the order shown. */
  public List<Row> selected() {
    List<Row> out = new ArrayList<>();
    for (int view : table.getSelectedRows()) out.add(rows.get(table.convertRowIndexToModel(view)));
    return out;
  }

  public List<Object> selectedKeys() {
    List<Object> keys = new ArrayList<>();
    for (Row r : selected()) keys.add(r.key);
    return keys;
  }

  /** The one selected row, or null when none or several are selected. */
  public Row single() {
    List<Row> s = selected();
    return s.size() == 1 ? s.get(0) : null;
  }

  /** Selects the row with `key` alone (none when it is not shown). */
  public void select(Object key) {
    table.clearSelection();
    for (int i = 0; i < rows.size(); i++) {
      if (!rows.get(i).key.equals(key)) continue;
      int view = table.convertRowIndexToView(i);
      if (view >= 0) {
        table.setRowSelectionInterval(view, view);
        table.scrollRectToVisible(table.getCellRect(view, 0, true));
      }
    }
  }

  /** Runs `r` whenever the selection changes (once it has settled; once for new rows). */
  public void onSelection(Runnable r) {
    selectionListeners.add(r);
    table.getSelectionModel().addListSelectionListener(e -> {
      if (!e.getValueIsAdjusting() && !refilling) r.run();
    });
  }

  private final class Model extends AbstractTableModel {
    @Override
    public int getRowCount() {
      return rows.size();
    }

    @Override
    public int getColumnCount() {
      return headers.length;
    }

    @Override
    public String getColumnName(int column) {
      return headers[column];
    }

    @Override
    public Object getValueAt(int row, int column) {
      return rows.get(row).cells[column];
    }

    @Override
    public Class<?> getColumnClass(int column) {
      return rows.isEmpty() || rows.get(0).cells[column] == null
          ? Object.class : rows.get(0).cells[column].getClass();
    }
  }
}
