package konfig;

import java.awt.BorderLayout;
import java.awt.FlowLayout;
import java.awt.GridBagLayout;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JOptionPane;
import javax.swing.JPanel;
import javax.swing.JTextField;
import javax.swing.ListSelectionModel;
import javax.swing.event.DocumentEvent;
import javax.swing.event.DocumentListener;

/**
 * The address book on the PC: its names with their numbers, searched as one
 * types; the entry chosen (or a new one) edited below the table and written
 * on "Apply"; deleting an entry; dialling its number; importing and
 * exporting CSV and vCard files ({@link PhoneBookFiles}).
 */
final class PhoneBookPage extends Page {
  /** The lengths of the address book's name and telephone columns. */
  static final int NAME_LENGTH = 40;
  static final int NUMBER_LENGTH = 64;
  /** The address book's file in the library's data folder. */
  static final String FILE = "Adressen.dbf";
  /** Book.read's result when AddrOpen failed (its -1 would read as "no address book"). */
  private static final int OPEN_FAILED = -100;
  /** Entry.write's result when AddrAddNameTelefon revived a deleted entry of the name (its 1). */
  private static final int REVIVED = -101;

  private RowTable rows;
  private Entry entry;
  private DialBar dialBar;
  private JButton delete;
  private String current;        // the name of the entry below the table; null: a new one
  private String selectAfterRead;
  private boolean reselecting;

  PhoneBookPage(Context ctx) {
    super(ctx, "phonebook");
  }

  @Override
  protected boolean needsDevice() {
    return false;
  }

  @Override
  protected boolean fillsPage() {
    return true;
  }

  /** Where the address book of the connected model lives: the library's data folder. */
  Path file() {
    return Connection.dataFolder(ctx.connection().model()).resolve(FILE);
  }

  /** Every name with its number, read after opening the book. */
  private final class Book extends Group {
    final List<RowTable.Row> fresh = new ArrayList<>();
    String path;

    Book() {
      super("phonebook.what");
    }

    @Override
    protected int read(Device d) {
      fresh.clear();
      int rc = d.AddrOpen(path);
      if (rc != 0) return OPEN_FAILED;
      List<String> pairs = new ArrayList<>();
      rc = entries(d, pairs);
      for (int i = 0; i + 1 < pairs.size(); i += 2) {
        fresh.add(new RowTable.Row(pairs.get(i), pairs.get(i), pairs.get(i + 1)));
      }
      return rc;
    }

    @Override
    protected String failure(int rc) {
      return rc == OPEN_FAILED ? Texts.format("phonebook.openFailed", path) : super.failure(rc);
    }

    @Override
    protected void show() {
      // The entry below follows once the rows are in (Entry.show), without asking.
      quietly(() -> {
        rows.setRows(fresh);
        if (selectAfterRead != null) rows.select(selectAfterRead);
      });
      selectAfterRead = null;
    }

    @Override
    protected boolean writable() {
      return false;
    }
  }

  /** Every name and its number, in pairs, into `pairs`: their count, or AddrGetNameTelefon's failure. */
  static int entries(Device d, List<String> pairs) {
    for (int max = 255; ; max = 2 * max + 1) {
      String[] out = new String[2 * (max + 1)];
      int n = d.AddrGetNameTelefon(max, out);
      if (n == -3) return 0;  // empty
      if (n < 0) return n;
      if (n <= max || max > (1 << 20)) {
        pairs.addAll(java.util.Arrays.asList(out).subList(0, 2 * n));
        return n;
      }
    }
  }

  /** The entry below the table: written with AddrAddNameTelefon, or AddrSetNameTelefon when chosen. */
  private final class Entry extends Group {
    final TextValue name = add(TextValue.text("phonebook.name", 24, NAME_LENGTH));
    final TextValue number = add(TextValue.number("phonebook.number", 20, NUMBER_LENGTH, 3));
    String original;
    String newName;
    String newNumber;
    String listedNumber;  // the number the table shows for the new name; null: none
    int result;      // of the last write (worker thread, read after it)

    Entry() {
      super("phonebook.entry");
    }

    @Override
    protected int read(Device d) {
      return 0;  // shown from the table
    }

    @Override
    protected void show() {
      RowTable.Row r = rows.single();
      current = r == null ? null : (String) r.key;
      name.loaded(r == null ? "" : (String) r.cell(0));
      number.loaded(r == null ? "" : (String) r.cell(1));
      selectionChanged();
    }

    @Override
    protected void collect() {
      original = current;
      newName = name.shown().trim();
      newNumber = number.shown();
      listedNumber = rows.rows().stream().filter(r -> newName.equals(r.key))
          .map(r -> (String) r.cell(1)).findFirst().orElse(null);
    }

    /**
     * AddrAddNameTelefon's 1 says that the name is taken: by a live entry,
     * which stays as it is, or by one deleted earlier, which now holds the new
     * number. Which one, the book read again tells.
     */
    @Override
    protected int write(Device d) {
      result = original == null ? d.AddrAddNameTelefon(newName, newNumber)
          : d.AddrSetNameTelefon(original, newName, newNumber);
      if (original == null && result == 1 && !newNumber.equals(listedNumber)) {
        List<String> pairs = new ArrayList<>();
        entries(d, pairs);
        int at = pairs.indexOf(newName);
        if (at % 2 == 0 && newNumber.equals(pairs.get(at + 1))) result = REVIVED;
      }
      return result;
    }

    @Override
    protected boolean writeOk(int rc) {
      return rc == 0 || rc == REVIVED;
    }

    @Override
    protected String failure(int rc) {
      switch (rc) {
        case 1: return Texts.format("phonebook.exists", newName);
        case 2:
        case -1:
        case -2: return Texts.get("phonebook.notOpen");
        case 3: return Texts.get("phonebook.refused");
        case 4: return Texts.format("phonebook.gone", original);
        case -3: return Texts.get("phonebook.nameNeeded");
        case -4: return Texts.get("phonebook.numberNeeded");
        default: return super.failure(rc);
      }
    }

    @Override
    protected void afterWrite() {
      selectAfterRead = newName;
      reload(result == REVIVED ? Texts.format("phonebook.revived", newName) : Texts.get("page.written"));
    }
  }

  @Override
  protected JComponent content() {
    Book book = group(new Book());
    entry = group(new Entry());
    book.path = file().toString();
    ctx.onConnection(() -> book.path = file().toString());  // the model may have changed

    rows = new RowTable("phonebook.table", "phonebook.column.name", "phonebook.column.number");
    rows.table().setSelectionMode(ListSelectionModel.SINGLE_SELECTION);
    rows.width(0, "Mustermann-Lüdenscheid, Hans-Joachim");
    rows.width(1, "0049 1234 5678901234");
    rows.sortBy(0, false);
    rows.onSelection(this::rowChosen);

    JTextField search = new JTextField(24);
    search.setName("phonebook.search");
    search.getDocument().addDocumentListener(new DocumentListener() {
      @Override
      public void insertUpdate(DocumentEvent e) {
        rows.filter(search.getText());
      }

      @Override
      public void removeUpdate(DocumentEvent e) {
        rows.filter(search.getText());
      }

      @Override
      public void changedUpdate(DocumentEvent e) {}
    });
    JPanel top = new JPanel(new FlowLayout(FlowLayout.LEFT, 4, 0));
    top.setBorder(BorderFactory.createEmptyBorder(0, 0, 6, 0));
    top.add(Texts.label("phonebook.search", search));
    top.add(search);
    PhoneBookFiles files = new PhoneBookFiles(ctx, () -> book.path, this::reload);
    JButton importFile = Texts.button("phonebook.import", "phonebook.import");
    importFile.addActionListener(e -> files.importFile());
    JButton exportFile = Texts.button("phonebook.export", "phonebook.export");
    exportFile.addActionListener(e -> files.exportFile());
    top.add(javax.swing.Box.createHorizontalStrut(12));
    top.add(importFile);
    top.add(exportFile);

    JPanel form = new JPanel(new GridBagLayout());
    Form f = new Form(form);
    f.row("phonebook.name", entry.name.widget());
    f.row("phonebook.number", entry.number.widget());
    JButton fresh = Texts.button("phonebook.new", "phonebook.new");
    fresh.addActionListener(e -> newEntry());
    delete = Texts.button("phonebook.delete", "phonebook.delete");
    delete.addActionListener(e -> deleteEntry());
    dialBar = new DialBar(ctx, "phonebook", () -> {
      RowTable.Row r = rows.single();
      return r == null ? null : (String) r.cell(1);
    }, this::setStatus);
    JPanel buttons = new JPanel(new FlowLayout(FlowLayout.LEFT, 4, 0));
    buttons.add(fresh);
    buttons.add(delete);
    // The entry with its buttons beside it, the dial bar on a line of its own:
    // side by side all three would not fit a small screen.
    JPanel beside = new JPanel(new BorderLayout());
    beside.add(buttons, BorderLayout.NORTH);
    JPanel south = new JPanel(new BorderLayout());
    south.setBorder(BorderFactory.createEmptyBorder(6, 0, 0, 0));
    south.add(form, BorderLayout.WEST);
    south.add(beside, BorderLayout.CENTER);
    south.add(dialBar.panel(), BorderLayout.SOUTH);

    JPanel p = new JPanel(new BorderLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 4, 8));
    p.add(top, BorderLayout.NORTH);
    p.add(rows.scroller(12), BorderLayout.CENTER);
    p.add(south, BorderLayout.SOUTH);
    selectionChanged();
    return p;
  }

  /** The user chose another row: its entry replaces the one below, after asking about edits. */
  private void rowChosen() {
    if (reselecting) return;
    RowTable.Row r = rows.single();
    String chosen = r == null ? null : (String) r.key;
    if (java.util.Objects.equals(chosen, current)) return;
    if (!discardEdits()) {
      quietly(() -> {
        if (current == null) rows.table().clearSelection();
        else rows.select(current);
      });
      return;
    }
    entry.show();
  }

  /** Changes the selection without asking about the entry's edits. */
  private void quietly(Runnable change) {
    reselecting = true;
    try {
      change.run();
    } finally {
      reselecting = false;
    }
  }

  /** Whether the entry below may be replaced: it holds no edits, or the user lets them go. */
  private boolean discardEdits() {
    if (!entry.name.edited() && !entry.number.edited()) return true;
    return JOptionPane.showConfirmDialog(ctx.frame(), Texts.get("phonebook.discard"),
        Texts.get("close.title"), JOptionPane.YES_NO_OPTION, JOptionPane.WARNING_MESSAGE)
        == JOptionPane.YES_OPTION;
  }

  private void selectionChanged() {
    boolean one = rows.single() != null;
    delete.setEnabled(one);
    dialBar.setEnabled(one);
  }

  /** An empty entry below the table, added on "Apply". */
  private void newEntry() {
    if (!discardEdits()) return;
    quietly(rows.table()::clearSelection);
    entry.show();
    entry.name.field().requestFocusInWindow();
  }

  private void deleteEntry() {
    RowTable.Row r = rows.single();
    if (r == null) return;
    String name = (String) r.key;
    int answer = JOptionPane.showConfirmDialog(ctx.frame(),
        Texts.format("phonebook.deleteQuestion", name), Texts.get("phonebook.deleteTitle"),
        JOptionPane.YES_NO_OPTION, JOptionPane.WARNING_MESSAGE);
    if (answer != JOptionPane.YES_OPTION) return;
    ctx.worker().run(Texts.format("phonebook.deleting", name), d -> d.AddrDelNameTelefon(name), rc -> {
      quietly(rows.table()::clearSelection);
      reload(rc == 0 ? Texts.format("phonebook.deleted", name)
          : Texts.format("phonebook.deleteFailed", name, rc == 4
              ? Texts.format("phonebook.gone", name) : entry.failure(rc)));
    });
  }
}
