import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import javax.swing.JList;
import konfig.Texts;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** The Diversions page: internal and external diversions, and the MSN detection wizard. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class DiversionsGuiTest {
  private static final List<String> LINE = List.of("5551001", "5551002", "5551003");
  private static GuiSession session;
  private static Sim sim;
  private static GuiApp g;

  @BeforeAll
  static void start() throws Exception {
    session = new GuiSession("div", "--msns", String.join(",", LINE));
    sim = session.sim;
    g = session.g;
  }

  @AfterAll
  static void stop() throws Exception {
    if (session != null) session.close();
  }

  @Test
  @Order(1)
  void internalAndExternalDiversionsReachTheDevice() throws Exception {
    GuiApp.type("div.int.number.1", "22");
    GuiApp.type("div.int.type.1", "3");
    GuiApp.type("div.ext.msn.0.text", "5551002");
    GuiApp.type("div.ext.target.0", "0172 555-01");
    GuiApp.choose("div.ext.kind.0", 2);  // when busy: the device's kind 1
    GuiApp.click("div.apply");
    g.waitIdle();
    Object divert = sim.record("divertdata");
    assertEquals("22", ((List<?>) Json.at(divert, "DivertNumber")).get(1));
    assertEquals(3L, ((List<?>) Json.at(divert, "DivertType")).get(1));
    assertEquals(List.of("1 5551002 017255501"), sim.externalDiversions());
    // Read back from the device's reports, the entry is the same.
    GuiApp.click("div.reload");
    g.waitIdle();
    assertEquals("5551002", GuiApp.text("div.ext.msn.0.text"));
    assertEquals("017255501", GuiApp.text("div.ext.target.0"));
  }

  private static List<String> found() throws Exception {
    JList<?> list = GuiApp.find("detect.found", JList.class);
    return GuiApp.onEdt(() -> {
      List<String> r = new ArrayList<>();
      for (int i = 0; i < list.getModel().getSize(); i++) r.add((String) list.getModel().getElementAt(i));
      r.sort(null);
      return r;
    });
  }

  @Test
  @Order(2)
  void detectionFindsTheLinesMsnsAndCancelRestoresTheDiversions() throws Exception {
    List<String> before = sim.externalDiversions();
    GuiApp.click("div.detect");
    GuiApp.click("detect.start");
    GuiApp.waitFor("the line's MSNs in the list", () -> {
      JList<?> l = GuiApp.lookup("detect.found", JList.class);
      return l != null && l.getModel().getSize() == LINE.size();
    });
    assertEquals(LINE, found());
    // What the device does: it reports once, after the start; calling the numbers adds nothing.
    String explain = GuiApp.onEdt(() -> GuiApp.lookup("detect.explain", javax.swing.JLabel.class).getText());
    assertTrue(explain.contains("reported each one once") && !explain.contains("Call each"), explain);
    GuiApp.click("detect.cancel");
    GuiApp.waitFor("the wizard to close", () -> GuiApp.lookup("detect", javax.swing.JDialog.class) == null);
    g.waitIdle();
    assertEquals(before, sim.externalDiversions(), "the saved diversions are set again");
    assertFalse(World.read(World.userHive()).contains("\"MSN00\"=\"555"), "cancel keeps no MSN");
  }

  @Test
  @Order(3)
  void finishingTheDetectionTakesTheMsnsFoundAsTheLinesList() throws Exception {
    GuiApp.click("div.detect");
    GuiApp.click("detect.start");
    GuiApp.waitFor("the line's MSNs in the list", () -> {
      JList<?> l = GuiApp.lookup("detect.found", JList.class);
      return l != null && l.getModel().getSize() == LINE.size();
    });
    GuiApp.click("detect.finish");
    GuiApp.waitFor("the wizard to close", () -> GuiApp.lookup("detect", javax.swing.JDialog.class) == null);
    g.waitIdle();
    String hive = World.read(World.userHive());
    List<String> stored = new ArrayList<>();
    for (int i = 0; i < 3; i++) {
      java.util.regex.Matcher m =
          java.util.regex.Pattern.compile("\"MSN0" + i + "\"=\"(\\d+)\"").matcher(hive);
      assertTrue(m.find(), hive);
      stored.add(m.group(1));
    }
    stored.sort(null);
    assertEquals(LINE, stored);
    assertEquals(List.of("1 5551002 017255501"), sim.externalDiversions());
  }

  @Test
  @Order(4)
  void anEntryWhoseMsnIsEmptiedHasItsDiversionTurnedOff() throws Exception {
    GuiApp.click("div.reload");
    g.waitIdle();
    assertEquals("5551002", GuiApp.text("div.ext.msn.0.text"));
    GuiApp.type("div.ext.msn.0.text", "");
    GuiApp.click("div.apply");
    g.waitIdle();
    assertEquals(Texts.get("page.written"), status());
    assertEquals(List.of(), sim.externalDiversions(), "no diversion left on the device");
  }

  @Test
  @Order(5)
  void aFailedQueryIsNotReportedAsRefusedDiversions() throws Exception {
    sim.ok("fault silent");
    GuiApp.click("div.reload");
    g.waitIdleConfirming();
    sim.ok("fault none");
    // The first failure (the internal diversions) ends the reads: the external
    // diversions are not read, and nothing says they were refused.
    String s = status();
    assertTrue(s.contains(Texts.format("page.notReadAfter", Texts.get("div.external"))), s);
    assertFalse(s.contains(Texts.get("div.refused").replaceAll(" \\{0\\}.*", "")), s);
    // The library counts the entries set before the first refusal: the page names the refused one.
    GuiApp.click("div.reload");
    g.waitIdle();
    GuiApp.type("div.ext.msn.2.text", "5551003");
    GuiApp.type("div.ext.target.2", "0301");
    GuiApp.choose("div.ext.kind.2", 1);
    sim.ok("fault status 1");
    GuiApp.click("div.apply");
    g.waitIdleConfirming();
    sim.ok("fault none");
    assertEquals(Texts.format("page.writeFailed", Texts.get("div.external"),
        Texts.format("div.refused", 3)), status());
    GuiApp.type("div.ext.msn.2.text", "");
  }

  @Test
  @Order(6)
  void theWizardSaysWhenTheMsnsFoundCannotBeStored() throws Exception {
    GuiApp.click("div.reload");
    g.waitIdle();
    GuiApp.click("div.detect");
    GuiApp.click("detect.start");
    GuiApp.waitFor("the line's MSNs in the list", () -> {
      JList<?> l = GuiApp.lookup("detect.found", JList.class);
      return l != null && l.getModel().getSize() == LINE.size();
    });
    // The per-user hive cannot be written (its lock file is a folder).
    java.nio.file.Path lock = java.nio.file.Path.of(World.userHive() + ".lock");
    java.nio.file.Files.deleteIfExists(lock);
    java.nio.file.Files.createDirectory(lock);
    try {
      GuiApp.click("detect.finish");
      String problem = GuiApp.questionText("detect.problem");
      assertTrue(problem.contains(Texts.format("detect.storeFailed", 1016)), problem);
      GuiApp.answer("detect.problem", "OptionPane.okButtonText");
    } finally {
      java.nio.file.Files.delete(lock);
    }
    g.waitIdle();
  }

  /** Cancel while the detection starts: it ends as soon as the start returns, and the diversions come back. */
  @Test
  @Order(7)
  void theDetectionCanBeCancelledWhileItStarts() throws Exception {
    List<String> before = sim.externalDiversions();
    GuiApp.click("div.detect");
    GuiApp.click("detect.start");
    javax.swing.AbstractButton cancel = GuiApp.find("detect.cancel", javax.swing.AbstractButton.class);
    assertTrue(GuiApp.onEdt(() -> !g.app.idle() && cancel.isEnabled()), "Cancel while starting");
    GuiApp.click("detect.cancel");
    String note = GuiApp.onEdt(() -> GuiApp.lookup("detect.note", javax.swing.JLabel.class).getText());
    assertEquals(konfig.Texts.get("detect.cancelling"), note);
    GuiApp.waitFor("the wizard to close", () -> GuiApp.lookup("detect", javax.swing.JDialog.class) == null);
    g.waitIdle();
    assertEquals(before, sim.externalDiversions(), "the saved diversions are set again");
  }

  private static String status() throws Exception {
    javax.swing.JLabel l = GuiApp.find("div.status", javax.swing.JLabel.class);
    return GuiApp.onEdt(l::getText);
  }
}
