import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import static org.junit.jupiter.api.Assertions.assertFalse;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import javax.swing.JCheckBox;
import javax.swing.JLabel;
import konfig.Texts;
import konfig.Value;
import javax.swing.JComboBox;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** The Extensions page: the line's MSNs, their assignment, names and switches reach the device. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class ExtensionsGuiTest {
  private static GuiSession session;
  private static Sim sim;
  private static GuiApp g;

  @BeforeAll
  static void start() throws Exception {
    session = new GuiSession("ext");
    sim = session.sim;
    g = session.g;
  }

  @AfterAll
  static void stop() throws Exception {
    if (session != null) session.close();
  }

  private static void toggle(String name) throws Exception {
    JCheckBox b = GuiApp.find(name, JCheckBox.class);
    GuiApp.run(b::doClick);
  }

  @Test
  @Order(1)
  void lineMsnsAndTheirAssignmentReachTheRegistryAndTheDevice() throws Exception {
    // A number field keeps only digits, as the library's number filter does.
    GuiApp.type("ext.lineMsn.0", "5551001");
    GuiApp.type("ext.lineMsn.1", "+555-10 02x");
    assertEquals("5551002", GuiApp.text("ext.lineMsn.1"));
    GuiApp.click("ext.apply");
    g.waitIdle();
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"MSN00\"=\"5551001\"") && hive.contains("\"MSN01\"=\"5551002\""), hive);

    // The cells offer the line's MSNs (after an empty entry); one is chosen, one typed.
    JComboBox<?> cell = GuiApp.find("ext.msn.0.0", JComboBox.class);
    assertEquals(List.of("", "5551001", "5551002"), GuiApp.onEdt(() -> {
      List<Object> items = new java.util.ArrayList<>();
      for (int i = 0; i < cell.getItemCount(); i++) items.add(cell.getItemAt(i));
      return items;
    }));
    GuiApp.choose("ext.msn.0.0", 2);
    GuiApp.type("ext.msn.1.2.text", "5551001");
    GuiApp.click("ext.apply");
    g.waitIdle();
    assertEquals(List.of(List.of("5551002", "", ""), List.of("", "", "5551001"), List.of("", "", ""),
        List.of("", "", "")), Json.at(sim.record("msn"), "MsnTable"));

    // The per-user hive cannot be written (its lock file is a folder): the list stays unapplied.
    Path lock = Path.of(World.userHive() + ".lock");
    Files.deleteIfExists(lock);
    Files.createDirectory(lock);
    try {
      GuiApp.type("ext.lineMsn.2", "5551003");
      GuiApp.click("ext.apply");
      g.waitIdle();
    } finally {
      Files.delete(lock);
    }
    assertEquals(Value.State.EDITED, GuiApp.state("ext.lineMsn.2"));
    assertEquals(Texts.format("page.writeFailed", Texts.get("ext.lineMsns"),
        Texts.format("ext.storeRefused", 1016)), status());
    assertFalse(World.read(World.userHive()).contains("\"MSN02\"=\"5551003\""));
    GuiApp.type("ext.lineMsn.2", "");
  }

  private static String status() throws Exception {
    JLabel l = GuiApp.find("ext.status", JLabel.class);
    return GuiApp.onEdt(l::getText);
  }

  private static boolean selected(String name) throws Exception {
    JCheckBox b = GuiApp.find(name, JCheckBox.class);
    return GuiApp.onEdt(b::isSelected);
  }

  @Test
  @Order(2)
  void namesAndSwitchesAreWrittenOnlyOnApply() throws Exception {
    GuiApp.type("ext.name.2", "Büro");
    toggle("ext.clir.1");
    toggle("ext.outside.2");
    toggle("ext.switch1.3");
    assertEquals(List.of(0L, 0L, 0L, 0L), Json.at(sim.record("clipclir"), "CLIR"), "not before apply");
    // The device does not report the misc type bytes, and none were written from here.
    for (int k = 0; k < 3; k++) {
      assertEquals(Value.State.UNKNOWN, GuiApp.state("ext.misc" + k + ".0"));
      assertEquals("", GuiApp.text("ext.misc" + k + ".0"));
    }
    // Writing the misc switches sends them too: not without the user's word.
    GuiApp.click("ext.apply");
    String question = GuiApp.questionText("ext.miscConfirm");
    assertTrue(question.contains("0, 1") || question.contains("0, 1 and 0"), question);
    GuiApp.answer("ext.miscConfirm", false);
    g.waitIdle();
    assertEquals(Texts.get("page.notApplied"), status());
    assertEquals(List.of(0L, 0L, 0L, 0L), Json.at(sim.record("clipclir"), "CLIR"), "nothing applied");
    assertEquals(List.of(0L, 0L, 0L, 0L), Json.at(sim.record("misc"), "MiscSwitch1"));
    GuiApp.click("ext.apply");
    GuiApp.answer("ext.miscConfirm", true);
    g.waitIdle();
    assertEquals(List.of(0L, 1L, 0L, 0L), Json.at(sim.record("clipclir"), "CLIR"));
    assertEquals(List.of(1L, 1L, 0L, 1L), Json.at(sim.record("prefereddialtone"), "PreferedDialtones"));
    assertEquals(List.of(0L, 0L, 0L, 1L), Json.at(sim.record("misc"), "MiscSwitch1"));
    // The factory values, as the user agreed; kept as the PC's copy and shown as such.
    assertEquals(List.of(1L, 1L, 1L, 1L), Json.at(sim.record("misc"), "RingSignalType"));
    assertTrue(World.read(World.userHive()).contains("=\"Büro\""));
    assertEquals("1", GuiApp.text("ext.misc1.2"));
    GuiApp.type("ext.misc1.2", "3");
    toggle("ext.switch1.3");
    GuiApp.click("ext.apply");
    g.waitIdle();
    assertEquals(List.of(1L, 1L, 3L, 1L), Json.at(sim.record("misc"), "RingSignalType"));
    GuiApp.click("ext.reload");
    g.waitIdle();
    assertEquals("3", GuiApp.text("ext.misc1.2"));
    assertEquals(Value.State.UNKNOWN, GuiApp.state("ext.misc1.2"));
  }

  @Test
  @Order(3)
  void anAnsweringMachineTurnsItsCallWaitingToneOffAndThePageShowsIt() throws Exception {
    // Ticked, an answering machine takes broadcast ringing away.
    assertTrue(selected("ext.rr.0"));
    toggle("ext.ab.0");
    assertFalse(selected("ext.rr.0"));
    toggle("ext.rr.0");
    assertFalse(selected("ext.rr.0"), "not both");
    GuiApp.click("ext.apply");
    g.waitIdle();
    assertEquals(0L, ((List<?>) Json.at(sim.record("callwaitingtone"), "CallWaitingTone")).get(0));
    assertEquals(0L, ((List<?>) Json.at(sim.record("ringcircuit"), "RingCircuit")).get(0));
    // The protection was read again after the answering machine changed the same record:
    // no call-waiting tone, so protected.
    assertTrue(selected("ext.cwp.0"));
    GuiApp.click("ext.reload");
    g.waitIdle();
    assertTrue(selected("ext.ab.0"), "kept on reload");
    assertEquals("1", GuiApp.text("ext.abAssignment"));
  }

  @Test
  @Order(4)
  void callWaitingProtectionIsTheAbsenceOfTheTone() throws Exception {
    // The device's default: every call-waiting tone on, so no extension is protected.
    assertEquals(List.of(0L, 1L, 1L, 1L), Json.at(sim.record("callwaitingtone"), "CallWaitingTone"));
    assertFalse(selected("ext.cwp.1"));
    assertFalse(selected("ext.cwp.3"));
    // Protection on, broadcast off: tone and ring circuit off, yet no answering machine.
    toggle("ext.cwp.1");
    toggle("ext.rr.1");
    GuiApp.click("ext.apply");
    g.waitIdle();
    assertEquals(List.of(0L, 0L, 1L, 1L), Json.at(sim.record("callwaitingtone"), "CallWaitingTone"));
    assertEquals(List.of(0L, 0L, 1L, 1L), Json.at(sim.record("ringcircuit"), "RingCircuit"));
    GuiApp.click("ext.reload");
    g.waitIdle();
    assertTrue(selected("ext.cwp.1"));
    assertFalse(selected("ext.ab.1"), "capable is not having one");
    assertTrue(selected("ext.ab.0"));
    // A second answering machine, on extension 3: 1 + 3.
    toggle("ext.ab.2");
    GuiApp.click("ext.apply");
    g.waitIdle();
    GuiApp.click("ext.reload");
    g.waitIdle();
    assertTrue(selected("ext.ab.2"));
    assertFalse(selected("ext.ab.1"));
    assertEquals("4", GuiApp.text("ext.abAssignment"));
    // Writing the answering machines kept the protection of extension 2.
    assertTrue(selected("ext.cwp.1"));
    assertEquals(List.of(0L, 0L, 0L, 1L), Json.at(sim.record("callwaitingtone"), "CallWaitingTone"));
  }

  /** The plain numbers and switches say in their tool tip what they hold, beside their state (after a line break). */
  @Test
  @Order(4)
  void plainNumbersSayWhatTheyHold() throws Exception {
    String[][] tips = {{"ext.type.0", "GeraeteTyp"}, {"ext.typeN.1", "GeraeteTypN"},
        {"ext.misc0.0", "CallWaitingToneType"}, {"ext.misc1.2", "RingSignalType"},
        {"ext.misc2.3", "FlashType"}, {"ext.switch1.0", "MiscSwitch1"}, {"ext.switch2.0", "MiscSwitch2"}};
    for (String[] t : tips) {
      javax.swing.JComponent c = GuiApp.find(t[0], javax.swing.JComponent.class);
      String tip = GuiApp.onEdt(c::getToolTipText);
      assertTrue(tip != null && tip.contains(t[1] + ")") && tip.contains("<br>"),
          t[0] + ": " + tip);
    }
  }

  @Test
  @Order(9)
  void withTwoExtensionsTheColumnsOfTheOthersAreHidden() throws Exception {
    g.page("system");
    GuiApp.choose("system.extensions", 0);
    // Fewer than the device has: the user is warned first.
    GuiApp.click("system.apply");
    assertTrue(GuiApp.questionText("system.fewerConfirm").contains("4"));
    GuiApp.answer("system.fewerConfirm", false);
    g.waitIdle();
    assertFalse(World.read(World.userHive()).contains("\"Nebenstellen\"=dword:00000002"));
    GuiApp.click("system.apply");
    GuiApp.answer("system.fewerConfirm", true);
    g.waitIdle();
    assertTrue(World.read(World.userHive()).contains("\"Nebenstellen\"=dword:00000002"));
    g.page("ext");
    assertTrue(GuiApp.onEdt(() -> GuiApp.lookup("ext.name.1", javax.swing.JTextField.class) != null));
    assertTrue(GuiApp.onEdt(() -> GuiApp.lookup("ext.name.2", javax.swing.JTextField.class) == null));
    assertTrue(GuiApp.onEdt(() -> GuiApp.lookup("ext.clip.3", JCheckBox.class) == null));
  }

  /**
   * A device that stops answering: Reload says so once (the library's one
   * message), reads nothing more, and the status line shows the connection as
   * lost until a read succeeds again.
   */
  @Test
  @Order(10)
  void aDeviceThatStopsAnsweringIsReportedOnceAndShownAsLost() throws Exception {
    javax.swing.JLabel connection = GuiApp.find("status.connection", javax.swing.JLabel.class);
    assertTrue(GuiApp.onEdt(connection::getText).startsWith("Connected"));
    sim.ok("fault silent");
    GuiApp.click("ext.reload");
    assertEquals(1, g.waitIdleConfirming(), "one message for the lost device");
    assertEquals("The telephone system does not answer: Datis K200 DSL",
        GuiApp.onEdt(connection::getText));
    String status = GuiApp.onEdt(() -> GuiApp.lookup("ext.status", javax.swing.JLabel.class).getText());
    assertTrue(status.contains("Not read after that failure"), status);

    sim.ok("fault none");
    GuiApp.click("ext.reload");
    g.waitIdle();
    assertEquals("Connected: Datis K200 DSL", GuiApp.onEdt(connection::getText));
    assertEquals("Read.", GuiApp.onEdt(() -> GuiApp.lookup("ext.status", javax.swing.JLabel.class).getText()));
  }
}
