import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import javax.swing.JComboBox;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JTable;
import konfig.Connection;
import konfig.Texts;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * The pages over the PC's tables: the phone book without a device (add,
 * edit, search, delete, and dialling refused), then with the simulator the
 * calls and connections it reports appearing in the open tables, deleting
 * rows, and dialling from a row. The tables are read back with nbctl.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class CallListsGuiTest {
  private static final String MODEL = "Datis K200 DSL";
  private static Sim sim;

  @AfterAll
  static void stop() throws Exception {
    if (sim != null) sim.close();
  }

  /** The live records of a table as nbctl lists them: the header row first, then the records. */
  private static List<List<String>> nbctlList(Path dbf) throws Exception {
    Process p = new ProcessBuilder(System.getenv("NBCTL_PATH"), "table", "list", dbf.toString())
        .redirectError(ProcessBuilder.Redirect.INHERIT).start();
    String out = new String(p.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    assertEquals(0, p.exitValue(), out);
    List<List<String>> rows = new ArrayList<>();
    for (String line : out.split("\n")) rows.add(List.of(line.split(",", -1)));
    return rows;
  }

  /** Column `column` of every record nbctl lists, sorted (the test's texts hold no commas). */
  private static List<String> column(Path dbf, String column) throws Exception {
    List<List<String>> rows = nbctlList(dbf);
    int at = rows.get(0).indexOf(column);
    assertTrue(at >= 0, column + " in " + rows.get(0));
    List<String> cells = new ArrayList<>();
    for (List<String> row : rows.subList(1, rows.size())) cells.add(row.get(at));
    cells.sort(null);
    return cells;
  }

  /** The cells of column `column` of the table named `name`, in the order shown. */
  private static List<String> shown(String name, int column) throws Exception {
    JTable t = GuiApp.find(name, JTable.class);
    return GuiApp.onEdt(() -> {
      List<String> cells = new ArrayList<>();
      for (int r = 0; r < t.getRowCount(); r++) cells.add(String.valueOf(t.getValueAt(r, column)));
      return cells;
    });
  }

  /** Selects the row of the table `name` whose column `column` shows `text`. */
  private static void select(String name, int column, String text) throws Exception {
    JTable t = GuiApp.find(name, JTable.class);
    int row = shown(name, column).indexOf(text);
    assertTrue(row >= 0, text + " not in " + name);
    GuiApp.run(() -> t.setRowSelectionInterval(row, row));
  }

  private static String status(String page) throws Exception {
    JLabel l = GuiApp.find(page + ".status", JLabel.class);
    return GuiApp.onEdt(l::getText);
  }

  /** The simulator's last dial request: {extension, number or "hangup"}. */
  private static List<Object> lastDial() throws Exception {
    List<Object> dials = Json.list(sim.state(), "dials");
    assertFalse(dials.isEmpty(), "no dial reached the device");
    @SuppressWarnings("unchecked")
    Map<String, Object> d = (Map<String, Object>) dials.get(dials.size() - 1);
    Object what = d.containsKey("hangup") ? "hangup" : d.get("number");
    return List.of(((Number) d.get("extension")).intValue(), what);
  }

  @Test
  @Order(1)
  void withoutADeviceTheWindowOpensAndThePhoneBookWorks() throws Exception {
    GuiApp g = GuiApp.open(Connection.Model.K200);
    GuiApp.answerLibrary(false);
    GuiApp.answerLibrary(false);
    GuiApp.waitFor("the connect result", () -> !GuiApp.lookup("connect.result", JLabel.class)
        .getText().isBlank());
    GuiApp.click("connect.offline");
    assertFalse(GuiApp.onEdt(g.app::connected));
    g.page("calls");
    assertEquals(List.of(), shown("calls.table", 2), "an empty list, not the offline note");

    g.page("phonebook");
    Path book = World.dataFolder(MODEL).resolve("Adressen.dbf");
    // {name, number typed, number kept}: the number keeps what the number filter keeps.
    String[][] entries = {
      {"Meier", "+49 (30) 1234-5", "00493012345"},
      {"Adler", "0301*#", "0301*#"},
      {"Zander", "0302", "0302"},
    };
    for (String[] e : entries) {
      GuiApp.click("phonebook.new");
      GuiApp.type("phonebook.name", e[0]);
      GuiApp.type("phonebook.number", e[1]);
      assertEquals(e[2], GuiApp.text("phonebook.number"));
      GuiApp.click("phonebook.apply");
      g.waitIdle();
    }
    assertEquals(List.of("Adler", "Meier", "Zander"), shown("phonebook.table", 0));
    assertEquals(List.of("Adler", "Meier", "Zander"), column(book, "BEZCHNG"));
    assertEquals(List.of("00493012345", "0301*#", "0302"), column(book, "TELEFON"));

    // A name that exists is refused in plain words, and nothing is added.
    GuiApp.click("phonebook.new");
    GuiApp.type("phonebook.name", "Adler");
    GuiApp.type("phonebook.number", "1");
    GuiApp.click("phonebook.apply");
    g.waitIdle();
    assertTrue(status("phonebook").contains("\"Adler\""), status("phonebook"));
    assertEquals(List.of("0301*#", "00493012345", "0302"), shown("phonebook.table", 1));

    // Editing the chosen entry: renamed and renumbered in the table.
    GuiApp.clickAsking("phonebook.new");  // the refused entry is let go
    GuiApp.answer(null, true);
    select("phonebook.table", 0, "Meier");
    assertEquals("00493012345", GuiApp.text("phonebook.number"));
    GuiApp.type("phonebook.name", "Bauer");
    GuiApp.type("phonebook.number", "0999");
    GuiApp.click("phonebook.apply");
    g.waitIdle();
    assertEquals(List.of("Adler", "Bauer", "Zander"), column(book, "BEZCHNG"));
    assertEquals(List.of("0301*#", "0302", "0999"), column(book, "TELEFON"));

    // Search as you type, on names and numbers.
    GuiApp.type("phonebook.search", "ad");
    assertEquals(List.of("Adler"), shown("phonebook.table", 0));
    GuiApp.type("phonebook.search", "099");
    assertEquals(List.of("Bauer"), shown("phonebook.table", 0));

    // Dialling needs the device and says so.
    select("phonebook.table", 0, "Bauer");
    GuiApp.click("phonebook.dial");
    assertEquals(Texts.get("dial.needsDevice"), status("phonebook"));

    GuiApp.type("phonebook.search", "");
    select("phonebook.table", 0, "Adler");
    GuiApp.clickAsking("phonebook.delete");
    GuiApp.answer(null, true);
    g.waitIdle();
    assertEquals(List.of("Bauer", "Zander"), shown("phonebook.table", 0));
    assertEquals(List.of("Bauer", "Zander"), column(book, "BEZCHNG"));

    // An entry edited and not applied: leaving asks first, "no" keeps the window.
    select("phonebook.table", 0, "Zander");
    GuiApp.type("phonebook.number", "0303");
    g.app.close();
    GuiApp.answer(null, false);
    JFrame frame = GuiApp.find("main", JFrame.class);
    assertTrue(GuiApp.onEdt(frame::isShowing));
    g.app.close();
    GuiApp.answer(null, true);
    g.closed();
    assertEquals(List.of("0302", "0999"), column(book, "TELEFON"), "not applied, not written");
  }

  @Test
  @Order(2)
  void callsAndChargesAppearWithoutAClickAndRowsAreDeletedAndDialled() throws Exception {
    sim = new Sim(1);
    GuiApp g = GuiApp.connected(Connection.Model.K200);
    Path calls = World.dataFolder(MODEL).resolve("Anrufe.dbf");
    Path charges = World.dataFolder(MODEL).resolve("Entgelte.dbf");

    g.page("calls");
    sim.ok("ring 2 0301234567");
    sim.ok("idle 2");
    GuiApp.waitFor("the call in the table", () -> GuiApp.lookup("calls.table", JTable.class)
        .getRowCount() == 1);
    assertEquals(List.of("3"), shown("calls.table", 0), "extension 3 (slot 2)");
    assertEquals(List.of("0301234567"), shown("calls.table", 2));
    for (String n : new String[] {"111", "222"}) {
      sim.ok("ring 0 " + n);
      sim.ok("idle 0");
    }
    GuiApp.waitFor("three calls", () -> GuiApp.lookup("calls.table", JTable.class)
        .getRowCount() == 3);
    select("calls.table", 2, "222");
    GuiApp.click("calls.deleteSelected");
    g.waitIdle();
    assertEquals(List.of("0301234567", "111"), column(calls, "NUMMER"));
    List<String> left = new ArrayList<>(shown("calls.table", 2));
    left.sort(null);
    assertEquals(List.of("0301234567", "111"), left);

    // Dialling back the caller of a row, on the extension it rang at.
    select("calls.table", 2, "0301234567");
    GuiApp.click("calls.dial");
    g.waitIdle();
    assertEquals(Texts.format("dial.dialled", "0301234567", Texts.format("dial.extensionN", 3)),
        status("calls"));
    assertEquals(List.of(2, "0301234567"), lastDial());
    GuiApp.click("calls.hangUp");
    g.waitIdle();
    assertEquals(List.of(2, "hangup"), lastDial());

    GuiApp.clickAsking("calls.deleteAll");
    GuiApp.answer(null, true);
    g.waitIdle();
    assertEquals(List.of(), column(calls, "NUMMER"));
    assertEquals(List.of(), shown("calls.table", 2));

    g.page("connections");
    sim.ok("charge 1 0555 7 3725 32 24 6 1 9 30");
    GuiApp.waitFor("the connection in the table", () -> GuiApp.lookup("connections.table",
        JTable.class).getRowCount() == 1);
    assertEquals(List.of("2"), shown("connections.table", 0), "slot 1, counted from 1");
    assertEquals(List.of("01.06.2024 09:30:00"), shown("connections.table", 1));
    assertEquals(List.of("1:02:05"), shown("connections.table", 2));
    assertEquals(List.of("7"), shown("connections.table", 3));
    assertEquals(List.of("0555"), shown("connections.table", 4));
    sim.ok("charge 0 0666 1 10 32 10 4 1 12 0");
    GuiApp.waitFor("two connections", () -> GuiApp.lookup("connections.table", JTable.class)
        .getRowCount() == 2);
    assertEquals("0555", shown("connections.table", 4).get(0), "newest first");

    // Dialling from a row on another extension than its own.
    select("connections.table", 4, "0666");
    GuiApp.choose("connections.extension", 3);
    GuiApp.click("connections.dial");
    g.waitIdle();
    assertEquals(List.of(3, "0666"), lastDial());

    select("connections.table", 4, "0666");
    GuiApp.click("connections.deleteSelected");
    g.waitIdle();
    assertEquals(List.of("0555"), column(charges, "NUMMER"));
    GuiApp.clickAsking("connections.deleteAll");
    GuiApp.answer(null, false);
    g.waitIdle();
    assertEquals(List.of("0555"), column(charges, "NUMMER"), "not confirmed, not deleted");
    GuiApp.clickAsking("connections.deleteAll");
    GuiApp.answer(null, true);
    g.waitIdle();
    assertEquals(List.of(), column(charges, "NUMMER"));
    JComboBox<?> ext = GuiApp.find("connections.extension", JComboBox.class);
    assertEquals(4, (int) GuiApp.onEdt(ext::getItemCount));
    g.close();
  }

  /** Marks the record of `name` in the dBASE table `dbf` deleted, as another dBASE program may leave it. */
  private static void markDeleted(Path dbf, String name) throws Exception {
    byte[] b = java.nio.file.Files.readAllBytes(dbf);
    int header = (b[8] & 0xFF) | (b[9] & 0xFF) << 8;
    int length = (b[10] & 0xFF) | (b[11] & 0xFF) << 8;
    int records = (b[4] & 0xFF) | (b[5] & 0xFF) << 8 | (b[6] & 0xFF) << 16 | (b[7] & 0xFF) << 24;
    for (int r = 0; r < records; r++) {
      int at = header + r * length;
      String key = new String(b, at + 1, 40, java.nio.charset.StandardCharsets.ISO_8859_1).trim();
      if (key.equals(name)) {
        b[at] = '*';
        java.nio.file.Files.write(dbf, b);
        return;
      }
    }
    throw new AssertionError(name + " not in " + dbf);
  }

  @Test
  @Order(3)
  void storedNumbersShowAndStayAsStoredAndARevivedEntryIsNamedSo() throws Exception {
    Path book = World.dataFolder(MODEL).resolve("Adressen.dbf");
    World.Child added = World.runJvm("AddrWriter", Map.of(), book.toString(),
        "Import", "+49 30 1234-56", "Alt", "111");
    assertTrue(added.output.contains("AddrOpen 0"), added.output);
    markDeleted(book, "Alt");
    GuiApp g = GuiApp.connected(Connection.Model.K200);
    g.page("phonebook");
    select("phonebook.table", 0, "Import");
    assertEquals("+49 30 1234-56", GuiApp.text("phonebook.number"), "shown as stored");
    // Renamed only: the number goes back as it was stored.
    GuiApp.type("phonebook.name", "Imported");
    GuiApp.click("phonebook.apply");
    g.waitIdle();
    assertTrue(column(book, "TELEFON").contains("+49 30 1234-56"), column(book, "TELEFON").toString());
    // What the user types still goes through the number filter.
    GuiApp.click("phonebook.new");
    GuiApp.type("phonebook.name", "Alt");
    GuiApp.type("phonebook.number", "+49 222");
    assertEquals("0049222", GuiApp.text("phonebook.number"));
    GuiApp.click("phonebook.apply");
    g.waitIdle();
    assertEquals(Texts.format("phonebook.revived", "Alt"), status("phonebook"));
    assertTrue(column(book, "TELEFON").contains("0049222"), column(book, "TELEFON").toString());
    assertTrue(shown("phonebook.table", 0).contains("Alt"));
    g.close();
  }
}
