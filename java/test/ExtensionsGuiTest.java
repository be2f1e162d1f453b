import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import javax.swing.JCheckBox;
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
  }

  @Test
  @Order(2)
  void namesAndSwitchesAreWrittenOnlyOnApply() throws Exception {
    GuiApp.type("ext.name.2", "Büro");
    toggle("ext.clir.1");
    toggle("ext.outside.2");
    toggle("ext.switch1.3");
    assertEquals(List.of(0L, 0L, 0L, 0L), Json.at(sim.record("clipclir"), "CLIR"), "not before apply");
    GuiApp.click("ext.apply");
    g.waitIdle();
    assertEquals(List.of(0L, 1L, 0L, 0L), Json.at(sim.record("clipclir"), "CLIR"));
    assertEquals(List.of(1L, 1L, 0L, 1L), Json.at(sim.record("prefereddialtone"), "PreferedDialtones"));
    assertEquals(List.of(0L, 0L, 0L, 1L), Json.at(sim.record("misc"), "MiscSwitch1"));
    // The type bytes go back as the device had them.
    assertEquals(List.of(1L, 1L, 1L, 1L), Json.at(sim.record("misc"), "RingSignalType"));
    assertTrue(World.read(World.userHive()).contains("=\"Büro\""));
  }

  @Test
  @Order(3)
  void anAnsweringMachineTurnsItsCallWaitingToneOffAndThePageShowsIt() throws Exception {
    // An answering machine rings neither for broadcasts nor with the call-waiting tone.
    toggle("ext.ab.0");
    toggle("ext.rr.0");
    GuiApp.click("ext.apply");
    g.waitIdle();
    assertEquals(0L, ((List<?>) Json.at(sim.record("callwaitingtone"), "CallWaitingTone")).get(0));
    assertEquals(0L, ((List<?>) Json.at(sim.record("ringcircuit"), "RingCircuit")).get(0));
    // The protection was read again after the answering machine changed the same record.
    JCheckBox cwp = GuiApp.find("ext.cwp.0", JCheckBox.class);
    assertEquals(false, GuiApp.onEdt(cwp::isSelected));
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
    GuiApp.click("system.apply");
    g.waitIdle();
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
