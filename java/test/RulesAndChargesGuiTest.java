import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.swing.JCheckBox;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JTable;
import konfig.Connection;
import konfig.Results;
import konfig.Texts;
import konfig.Value;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * The pages Speed dials, Quiet times, Charges and statistics and Restrictions,
 * driven through their components against the simulator: each read shows the
 * device's (or the PC's) values, and each apply reaches the device or the
 * value store as the entry points keep them.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class RulesAndChargesGuiTest {
  private static final String MODEL = "Datis K200 DSL";
  private static final int CURRENT_MONTH = 5;
  private static final long[] TOTALS = {1234, 56, 0, 7};
  private static Sim sim;
  private static GuiApp g;

  @BeforeAll
  static void start() throws Exception {
    // Month slot j of extension n holds 100 n + j + 1.
    List<String> months = new ArrayList<>();
    for (int n = 0; n < 4; n++) {
      List<String> slots = new ArrayList<>();
      for (int j = 0; j < 12; j++) slots.add(Integer.toString(100 * n + j + 1));
      months.add("[" + String.join(",", slots) + "]");
    }
    List<String> speedDials = new ArrayList<>(Collections.nCopies(40, "\"\""));
    speedDials.set(0, "\"0301234\"");
    speedDials.set(7, "\"0815\"");
    String records = "{\"records\": {"
        + "\"hotdiallist\": {\"HotDialList\": [" + String.join(",", speedDials) + "]},"
        + "\"ringlock\": {\"RingLock\": [0, 1, 0, 0], \"StartHour\": [8, 22, 0, 0],"
        + " \"StartMinute\": [0, 0, 0, 0], \"EndHour\": [18, 6, 0, 0], \"EndMinute\": [30, 0, 0, 0]},"
        + "\"chargescore\": {\"Total\": " + List.of(TOTALS[0], TOTALS[1], TOTALS[2], TOTALS[3])
        + ", \"CurrentMonth\": " + CURRENT_MONTH + ", \"Months\": " + months + "}}}";
    Path state = World.root().resolve("rules-device.json");
    Files.writeString(state, records);
    String base = "Software\\Kemlo\\" + MODEL;
    World.addUserKey(base + "\\Kurzwahlen", "Kurzwahl00", "0301234,Office",
        "Kurzwahl07", "0816,Old name");
    // A limit stored earlier: 25.5 as ten-thousandths.
    Files.writeString(World.userHive(), "\n[HKEY_CURRENT_USER\\" + base + "\\Charges]\n"
        + "\"Limit 1\"=dword:" + String.format("%08x", 255000) + "\n"
        + "\"Limit 4\"=dword:" + String.format("%08x", 15000) + "\n"
        + "\"ChargeAccount1\"=dword:0000002a\n\"ChargeDuration2\"=dword:00000e10\n",
        StandardCharsets.UTF_8, StandardOpenOption.APPEND);
    sim = new Sim(1, "--state", state.toString());
    g = GuiApp.connected(Connection.Model.K200);
  }

  @AfterAll
  static void stop() throws Exception {
    if (sim != null) sim.close();
  }

  private static List<Object> device(String record, String field) throws Exception {
    return Json.list(sim.record(record), field);
  }

  private static String status(String page) throws Exception {
    JLabel l = GuiApp.find(page + ".status", JLabel.class);
    return GuiApp.onEdt(l::getText);
  }

  private static boolean selected(String checkBox) throws Exception {
    JCheckBox b = GuiApp.find(checkBox, JCheckBox.class);
    return GuiApp.onEdt(b::isSelected);
  }

  @Test
  @Order(1)
  void speedDialsReadEditAndApply() throws Exception {
    g.page("speeddial");
    assertEquals("0301234", GuiApp.text("speeddial.number.0"));
    assertEquals("Office", GuiApp.text("speeddial.name.0"));
    // The stored text names another number: the entry has no name.
    assertEquals("0815", GuiApp.text("speeddial.number.7"));
    assertEquals("", GuiApp.text("speeddial.name.7"));
    assertEquals(Value.State.READ, GuiApp.state("speeddial.number.3"));
    // Tab goes along an entry, then down the column, and on into the next column.
    assertEquals("speeddial.name.0", GuiApp.afterInTabOrder("speeddial.number.0"));
    assertEquals("speeddial.number.1", GuiApp.afterInTabOrder("speeddial.name.0"));
    assertEquals("speeddial.number.20", GuiApp.afterInTabOrder("speeddial.name.19"));

    // Typed as dialled: '+' becomes 00, '*' and '#' stay, the rest goes; 20 digits at most.
    GuiApp.type("speeddial.number.3", "+49 (30) 555-77*#");
    assertEquals("00493055577*#", GuiApp.text("speeddial.number.3"));
    GuiApp.type("speeddial.name.3", "Praxis Dr. Müller");
    GuiApp.type("speeddial.number.39", "123456789012345678901234");
    assertEquals("12345678901234567890", GuiApp.text("speeddial.number.39"));
    assertEquals(Value.State.EDITED, GuiApp.state("speeddial.number.3"));
    GuiApp.click("speeddial.apply");
    g.waitIdle();
    assertEquals(Value.State.WRITTEN, GuiApp.state("speeddial.number.3"));
    List<Object> list = device("hotdiallist", "HotDialList");
    assertEquals("0301234", list.get(0), "entries not edited go back as read");
    assertEquals("00493055577*#", list.get(3));
    assertEquals("0815", list.get(7));
    assertEquals("12345678901234567890", list.get(39));
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"Kurzwahl03\"=\"00493055577*#,Praxis Dr. Müller\""), hive);
    assertTrue(hive.contains("\"Kurzwahl00\"=\"0301234,Office\""), hive);

    // A device that does not answer: the change stays unapplied, and the page says why.
    sim.ok("fault silent");
    GuiApp.type("speeddial.name.0", "Office 2");
    GuiApp.click("speeddial.apply");
    assertTrue(g.waitIdleConfirming() > 0, "the library reported the missing answer");
    sim.ok("fault none");
    assertEquals(Value.State.EDITED, GuiApp.state("speeddial.name.0"));
    assertEquals(Texts.format("page.writeFailed", Texts.get("speeddial.list"),
        Texts.get("speeddial.refused")), status("speeddial"));
  }

  @Test
  @Order(2)
  void quietTimesWithTheirSwitches() throws Exception {
    g.page("quiet");
    assertEquals("08:00", GuiApp.text("quiet.from.0"));
    assertEquals("18:30", GuiApp.text("quiet.to.0"));
    assertFalse(selected("quiet.on.0"));
    assertTrue(selected("quiet.on.1"));
    assertEquals("22:00", GuiApp.text("quiet.from.1"));

    // Not a time: marked, and not applied.
    long framesIn = sim.counter("frames_in");
    GuiApp.type("quiet.to.1", "25:00");
    assertTrue(GuiApp.invalid("quiet.to.1"));
    GuiApp.type("quiet.from.0", "07:45");
    GuiApp.click("quiet.apply");
    g.waitIdle();
    assertEquals(Texts.get("page.invalid"), status("quiet"));
    assertEquals(framesIn, sim.counter("frames_in"), "nothing sent");

    GuiApp.type("quiet.to.1", "05:30");
    assertFalse(GuiApp.invalid("quiet.to.1"));
    GuiApp.click("quiet.apply");
    g.waitIdle();
    // Every extension worked with (four here) gets its quiet time switched on.
    assertEquals(List.of(1L, 1L, 1L, 1L), device("ringlock", "RingLock"));
    assertEquals(List.of(7L, 22L, 0L, 0L), device("ringlock", "StartHour"));
    assertEquals(List.of(45L, 0L, 0L, 0L), device("ringlock", "StartMinute"));
    assertEquals(List.of(18L, 5L, 0L, 0L), device("ringlock", "EndHour"));
    assertEquals(List.of(30L, 30L, 0L, 0L), device("ringlock", "EndMinute"));

    // Writing the times switched the first quiet time on: the page shows it without a reload.
    assertTrue(selected("quiet.on.0"));
    assertTrue(selected("quiet.on.2"));
  }

  @Test
  @Order(3)
  void valuesThatCouldNotBeReadAreNeverWritten() throws Exception {
    g.page("quiet");
    sim.ok("fault silent");
    GuiApp.click("quiet.reload");
    g.waitIdleConfirming();
    sim.ok("fault none");
    assertEquals(Texts.format("page.readFailed", Texts.get("quiet.group"), Results.describe(-1)),
        status("quiet"));
    long framesIn = sim.counter("frames_in");
    GuiApp.type("quiet.from.2", "12:00");
    GuiApp.click("quiet.apply");
    g.waitIdle();
    assertEquals(Texts.format("page.notRead", Texts.get("quiet.group")), status("quiet"));
    assertEquals(framesIn, sim.counter("frames_in"), "nothing sent");
    GuiApp.click("quiet.reload");
    g.waitIdle();
    assertEquals("00:00", GuiApp.text("quiet.from.2"), "the device's value again");
  }

  /** The DWORD `name` of the per-user hive, or -1 when it is not there. */
  private static long hiveDword(String name) throws Exception {
    Matcher m = Pattern.compile("\"" + Pattern.quote(name) + "\"=dword:([0-9a-f]{8})")
        .matcher(World.read(World.userHive()));
    return m.find() ? Long.parseLong(m.group(1), 16) : -1;
  }

  @Test
  @Order(4)
  void chargeSettingsAndStatistics() throws Exception {
    g.page("charges");
    JTable table = GuiApp.find("charges.table", JTable.class);
    int m = CURRENT_MONTH - 1;  // the slot of the current month
    for (int n = 0; n < 4; n++) {
      int column = n + 1;
      List<String> expected = new ArrayList<>();
      expected.add(Long.toString(TOTALS[n]));
      expected.add(String.format("%.2f", TOTALS[n] * 0.06));
      for (int ago = 0; ago < 12; ago++) {
        expected.add(Integer.toString(100 * n + Math.floorMod(m - ago, 12) + 1));
      }
      List<Object> shown = GuiApp.onEdt(() -> {
        List<Object> col = new ArrayList<>();
        for (int row = 0; row < table.getRowCount(); row++) col.add(table.getValueAt(row, column));
        return col;
      });
      assertEquals(expected, shown, "extension " + column);
    }
    assertEquals("0.06", GuiApp.text("charges.unit"), "the library's default");
    assertEquals("25.50", GuiApp.text("charges.limit.1"));
    // Kept by the library without a meaning of its own: shown under their names.
    assertEquals("1.50", GuiApp.text("charges.limit.4"));
    assertEquals("42", GuiApp.text("charges.account.1"));
    assertEquals("3600", GuiApp.text("charges.duration.2"));
    assertEquals("0", GuiApp.text("charges.account.0"));
    GuiApp.type("charges.account.0", "4294967295");
    GuiApp.type("charges.limit.4", "2");

    GuiApp.type("charges.unit", "0,075");
    GuiApp.type("charges.limit.0", "12.3456");
    GuiApp.type("charges.limit.2", "1.23456");
    assertTrue(GuiApp.invalid("charges.limit.2"), "five decimals");
    GuiApp.click("charges.apply");
    assertEquals(Texts.get("page.invalid"), status("charges"));
    GuiApp.type("charges.limit.2", "99");
    assertEquals("92.55", GuiApp.onEdt(() -> table.getValueAt(1, 1)), "1234 units at 0.075");
    GuiApp.click("charges.apply");
    g.waitIdle();
    assertEquals(Value.State.WRITTEN, GuiApp.state("charges.unit"));
    assertEquals(750, hiveDword("ChargeUnit"));
    assertEquals(123456, hiveDword("Limit 0"));
    assertEquals(255000, hiveDword("Limit 1"));
    assertEquals(990000, hiveDword("Limit 2"));
    assertEquals(20000, hiveDword("Limit 4"));
    assertEquals(0xFFFFFFFFL, hiveDword("ChargeAccount0"));
    assertEquals(42, hiveDword("ChargeAccount1"));

    // The device reports a connection with its units: the page shows them without Reload.
    sim.ok("charge 2 0301234567 4 60");
    GuiApp.waitFor("the new units in the statistics", () -> "4".equals(table.getValueAt(0, 3)));
  }

  @Test
  @Order(5)
  void restrictionsReachTheDeviceAndReadBackAsKept() throws Exception {
    g.page("restrictions");
    long updates = Json.list(sim.state(), "updates").size();
    JList<?> zones = GuiApp.find("restrictions.zones", JList.class);
    GuiApp.run(() -> zones.setSelectedIndex(3));
    GuiApp.type("restrictions.zoneName.3", "Mobilfunk");
    GuiApp.click("restrictions.barred.3.0");
    GuiApp.type("restrictions.prefix.30", "0172");
    GuiApp.type("restrictions.prefixName.30", "D2");
    GuiApp.type("restrictions.prefix.32", "01 71");
    assertEquals("0171", GuiApp.text("restrictions.prefix.32"), "digits only");
    GuiApp.type("restrictions.prefixName.32", "D1; Telekom");
    assertTrue(GuiApp.invalid("restrictions.prefixName.32"), "';' ends a line of the source");
    GuiApp.type("restrictions.prefixName.32", "D1 Telekom");
    GuiApp.click("restrictions.apply");
    // The update takes seconds: the status line says so while the window goes on.
    GuiApp.waitFor("the progress of the restriction update", () -> GuiApp.lookup("status.busy",
        JLabel.class).getText().equals(Texts.format("busy.write", Texts.get("restrictions.group"))));
    g.waitIdle();
    assertEquals(Texts.get("page.written"), status("restrictions"));
    List<Object> got = Json.list(sim.state(), "updates");
    assertEquals(updates + 1, got.size());
    Object update = got.get(got.size() - 1);
    assertEquals(4, Json.num(update, "type"), "a restriction table");
    assertEquals(Boolean.TRUE, Json.at(update, "complete"));

    // Read back as the library keeps them: the zone's prefixes close up, in their order.
    GuiApp.click("restrictions.reload");
    g.waitIdle();
    GuiApp.run(() -> zones.setSelectedIndex(3));
    assertEquals("Mobilfunk", GuiApp.text("restrictions.zoneName.3"));
    assertEquals("0172", GuiApp.text("restrictions.prefix.30"));
    assertEquals("0171", GuiApp.text("restrictions.prefix.31"));
    assertEquals("D1 Telekom", GuiApp.text("restrictions.prefixName.31"));
    assertEquals("", GuiApp.text("restrictions.prefix.32"));
    assertTrue(selected("restrictions.barred.3.0"));
    assertFalse(selected("restrictions.barred.3.1"));

    // The update fails: the page says so, not that the library is missing.
    GuiApp.type("restrictions.prefixName.31", "D1");
    sim.ok("fault status 1");  // every answer refuses
    GuiApp.click("restrictions.apply");
    g.waitIdleConfirming();
    sim.ok("fault none");
    String failed = status("restrictions");
    // -3: the table was handed to the update and the update failed.
    assertEquals(Texts.format("page.writeFailed", Texts.get("restrictions.group"),
        Results.restrictions(-3)), failed);
    assertEquals(Value.State.EDITED, GuiApp.state("restrictions.prefixName.31"));
    // One text per result.
    List<String> texts = new ArrayList<>();
    for (int rc : new int[] {0, -1, -2, -3, -10, -12, -13, -14}) {
      String t = Results.restrictions(rc);
      assertFalse(texts.contains(t), t);
      texts.add(t);
    }
    assertFalse(Results.restrictions(-1).contains(Texts.get("restrictions.result.-3").split(" \\(")[0]));
  }

  @Test
  @Order(6)
  void exitKeepsTheChargeSettingsWritten() throws Exception {
    // The speed dial the device did not take is still unapplied: leave all the same.
    g.app.close();
    GuiApp.answer(null, true);
    g.closed();
    // Exit saves the library's settings into the same values: they must not go back.
    assertEquals(750, hiveDword("ChargeUnit"));
    assertEquals(123456, hiveDword("Limit 0"));
  }
}
