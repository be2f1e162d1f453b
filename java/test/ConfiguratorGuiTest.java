import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import javax.swing.AbstractButton;
import javax.swing.JComboBox;
import javax.swing.JFrame;
import konfig.Connection;
import konfig.Value;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * The window's frame: connecting (without a device, then with one), the
 * value states, apply, leaving with unapplied changes, Exit on close, and the
 * console commands without a display.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class ConfiguratorGuiTest {
  private static Sim sim;
  private static final java.awt.Rectangle PLACE = new java.awt.Rectangle(37, 41, 820, 610);

  @AfterAll
  static void stop() throws Exception {
    if (sim != null) sim.close();
  }

  @Test
  @Order(1)
  void withoutDeviceTheWindowOpensThenSearchAgainConnects() throws Exception {
    List<String> calls = new java.util.ArrayList<>();
    GuiApp g = GuiApp.open(Connection.Model.K200, GuiApp.recording(calls));
    // The library asks on the worker thread whether to search again (after the
    // COM search and after the whole search); the window stays live meanwhile.
    GuiApp.answerLibrary(false);
    GuiApp.answerLibrary(false);
    GuiApp.waitFor("the connect result", () -> !GuiApp.lookup("connect.result",
        javax.swing.JLabel.class).getText().isBlank());
    GuiApp.click("connect.offline");
    GuiApp.find("system.searchAgain", AbstractButton.class);
    assertFalse(GuiApp.onEdt(g.app::connected));

    sim = new Sim(1);
    GuiApp.click("system.searchAgain");
    GuiApp.waitFor("connected", g.app::connected);
    g.waitIdle();
    // InitPort once per library life: the second one after an Exit.
    List<String> lifecycle;
    synchronized (calls) {
      lifecycle = calls.stream().filter(c -> c.equals("InitPort") || c.equals("Exit"))
          .collect(java.util.stream.Collectors.toList());
    }
    assertEquals(List.of("InitPort", "Exit", "InitPort"), lifecycle);
    String ident = (String) Json.at(sim.state(), "ident");
    String type = ident.replaceAll(".*\\$Type: ([^$]*).*", "$1").trim();
    assertEquals(type, GuiApp.text("system.type"));
    assertEquals(Value.State.READ, GuiApp.state("system.type"));

    // Edited, then applied: the number of extensions goes to the library and the value store.
    JComboBox<?> count = GuiApp.find("system.extensions", JComboBox.class);
    assertEquals(1, (int) GuiApp.onEdt(count::getSelectedIndex), "4 extensions after connecting");
    GuiApp.choose("system.extensions", 0);
    assertEquals(Value.State.EDITED, GuiApp.state("system.extensions"));
    GuiApp.click("system.apply");
    GuiApp.answer("system.fewerConfirm", true);  // fewer than the device has
    g.waitIdle();
    assertEquals(Value.State.WRITTEN, GuiApp.state("system.extensions"));
    assertTrue(World.read(World.userHive()).contains("\"Nebenstellen\"=dword:00000002"));

    // Leaving with a change not applied asks first; "no" keeps the window.
    GuiApp.choose("system.extensions", 1);
    long saves = sim.counter("saves");
    g.app.close();
    GuiApp.answer(null, false);
    JFrame frame = GuiApp.find("main", JFrame.class);
    assertTrue(GuiApp.onEdt(frame::isShowing));
    assertEquals(saves, sim.counter("saves"));
    // "Yes" leaves: Exit runs (its save request reaches the device), the place is remembered.
    GuiApp.run(() -> frame.setBounds(PLACE));
    g.app.close();
    GuiApp.answer(null, true);
    g.closed();
    assertEquals(saves + 1, sim.counter("saves"), "Exit's save request");
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"FensterBreite\"=dword:"), hive);
    java.util.Properties kept = new java.util.Properties();
    kept.load(new java.io.StringReader(World.read(World.root().resolve("config/Konfigurator.properties"))));
    assertEquals("K200", kept.getProperty("model"));
  }

  @Test
  @Order(2)
  void theConsoleCommandsStillWorkWithoutADisplay() throws Exception {
    List<String> cmd = List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
        "-Djava.library.path=" + System.getProperty("java.library.path"),
        "-Djava.awt.headless=true", "-jar", System.getenv("NBCAPI_SYSTEM_JAR"), "ident");
    Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
    String out = new String(p.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
    assertTrue(p.waitFor(120, TimeUnit.SECONDS));
    assertEquals(0, p.exitValue(), out);
    assertTrue(out.contains("Version:       29.03.31"), out);
  }

  /** The window opens where it was left, at once, not only once the device is found. */
  @Test
  @Order(3)
  void theWindowOpensAtItsLastPlace() throws Exception {
    GuiApp g = GuiApp.open(Connection.Model.K200);
    JFrame frame = GuiApp.find("main", JFrame.class);
    assertEquals(PLACE, GuiApp.onEdt(frame::getBounds));
    GuiApp.waitFor("connected", g.app::connected);
    g.waitIdle();
    assertEquals(PLACE, GuiApp.onEdt(frame::getBounds));
    g.close();
  }
}
