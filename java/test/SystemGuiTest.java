import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.swing.JLabel;
import javax.swing.JProgressBar;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The System page: firmware and music on hold with their progress, saving, factory reset. */
class SystemGuiTest {
  private static GuiSession session;
  private static Sim sim;
  private static GuiApp g;
  private static Path dir;

  @BeforeAll
  static void start() throws Exception {
    dir = Files.createDirectories(World.root().resolve("updates"));
    session = new GuiSession("system");
    sim = session.sim;
    g = session.g;
  }

  @AfterAll
  static void stop() throws Exception {
    if (session != null) session.close();
  }

  /** Records what the progress bar and its text showed whenever the bar started running. */
  private static List<String> watchProgress() throws Exception {
    List<String> seen = new ArrayList<>();
    JProgressBar bar = GuiApp.hidden("system.progress", JProgressBar.class);
    JLabel text = GuiApp.hidden("system.progressText", JLabel.class);
    GuiApp.run(() -> bar.addPropertyChangeListener("indeterminate", e -> {
      if (Boolean.TRUE.equals(e.getNewValue())) seen.add(bar.isVisible() + " " + text.getText());
    }));
    return seen;
  }

  private static String status() throws Exception {
    return GuiApp.onEdt(() -> GuiApp.lookup("system.status", JLabel.class).getText());
  }

  private static List<Object> updates() throws Exception {
    return Json.list(sim.state(), "updates");
  }

  @Test
  void firmwareIsCheckedAgainstTheDeviceThenLoadedWithProgress() throws Exception {
    List<List<byte[]>> blocks = List.of(UpdateFiles.block(12, 2), UpdateFiles.block(5, 3));
    Path file = UpdateFiles.updateFile(dir, "fw.hex", "K200", "290332", blocks);
    int before = updates().size();
    List<String> progress = watchProgress();
    GuiApp.type("system.firmwareFile", "");
    GuiApp.click("system.firmwareLoad");
    assertEquals(konfig.Texts.get("system.noFile"), status());
    GuiApp.type("system.firmwareFile", file.toString());
    GuiApp.click("system.firmwareLoad");
    // The device says 29.03.31 (nbsim's default), the file 29.03.32: newer.
    String question = GuiApp.questionText("system.updateConfirm");
    assertTrue(question.contains("version 29.03.32.<br>"), question);
    assertEquals(" ", status(), "the earlier note is gone while the question shows");
    assertTrue(question.contains(konfig.Texts.get("system.compare.1")), question);
    assertTrue(question.contains("29.03.32") && question.contains("29.03.31"), question);
    GuiApp.answer("system.updateConfirm", true);
    g.waitIdle();
    List<Object> got = updates();
    assertEquals(before + 2, got.size());
    for (int b = 0; b < 2; b++) {
      Object u = got.get(before + b);
      assertEquals(1, Json.num(u, "type"));
      assertEquals(blocks.get(b).size(), Json.num(u, "records"));
      assertEquals(Boolean.TRUE, Json.at(u, "complete"));
    }
    assertEquals(1, progress.size(), progress.toString());
    assertTrue(progress.get(0).startsWith("true " + konfig.Texts.get("system.loadingFirmware")),
        progress.toString());
    assertTrue(GuiApp.onEdt(() -> GuiApp.lookup("system.status", JLabel.class).getText())
        .matches(".*\\(\\d+ s\\).*"));
    // The page read the identity again: the update file is now known.
    assertEquals(file.toString(), GuiApp.text("system.updateFile"));
  }

  @Test
  void anUpdateFileForAnotherDeviceIsRefusedBeforeAnythingIsSent() throws Exception {
    Path file = UpdateFiles.updateFile(dir, "other.hex", "Merak Duo SE", "290332",
        List.of(UpdateFiles.block(2, 1)));
    int before = updates().size();
    GuiApp.type("system.firmwareFile", file.toString());
    GuiApp.click("system.firmwareLoad");
    g.waitIdle();
    String status = GuiApp.onEdt(() -> GuiApp.lookup("system.status", JLabel.class).getText());
    assertEquals(konfig.Texts.format("system.update.-2", "K200"), status);
    assertEquals(before, updates().size());
  }

  @Test
  void musicOnHoldIsLoadedAtTheRateChosenWithProgress() throws Exception {
    Path tone = UpdateFiles.wave(dir, "tone.wav", 8000, 1.0);
    Path moh = World.dataFolder("Datis K200 DSL").resolve("MOH.dat");
    int before = updates().size();
    List<String> progress = watchProgress();
    GuiApp.type("system.mohFile", tone.toString());
    GuiApp.choose("system.mohRate", 1);
    GuiApp.click("system.mohLoad");
    g.waitIdle();
    List<Object> got = updates();
    assertEquals(before + 1, got.size());
    Object u = got.get(before);
    assertEquals(5, Json.num(u, "type"));
    assertEquals(Boolean.TRUE, Json.at(u, "complete"));
    // 4 kHz without the tens digit: music-on-hold type 2, marked AB AA in the block.
    byte[] block = Files.readAllBytes(moh);
    assertEquals("[-85, -86]", Arrays.toString(Arrays.copyOfRange(block, 4, 6)));
    assertEquals(1, progress.size(), progress.toString());
    assertTrue(progress.get(0).startsWith("true " + konfig.Texts.get("system.loadingMoh")));
  }

  @Test
  void saveAndFactoryResetReachTheDevice() throws Exception {
    long saves = sim.counter("saves");
    GuiApp.click("system.save");
    g.waitIdle();
    assertEquals(saves + 1, sim.counter("saves"));

    long resets = sim.counter("factory_resets");
    GuiApp.click("system.reset");
    GuiApp.answer("system.resetConfirm", false);
    g.waitIdle();
    assertEquals(resets, sim.counter("factory_resets"), "declined");
    GuiApp.click("system.reset");
    // The question says what goes on this PC: the library's per-user key, not the configurator's.
    String question = GuiApp.questionText("system.resetConfirm");
    assertTrue(question.contains("\"User\""), question);
    GuiApp.answer("system.resetConfirm", true);
    g.waitIdle();
    assertEquals(resets + 1, sim.counter("factory_resets"));
    assertEquals(konfig.Texts.get("system.resetDone"), status());
    // The device now has the factory type bytes of the misc record: so has the PC's copy.
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"MiscA1\"=dword:00000000") && hive.contains("\"MiscB4\"=dword:00000001")
        && hive.contains("\"MiscC2\"=dword:00000000"), hive);

    // A device that does not answer: the reset is not reported as done.
    sim.ok("fault silent");
    GuiApp.click("system.reset");
    GuiApp.answer("system.resetConfirm", true);
    g.waitIdleConfirming();
    sim.ok("fault none");
    assertEquals(konfig.Texts.get("system.resetRefused"), status());
    assertTrue(World.read(World.userHive()).contains("\"MiscB1\"=dword:ffffffff"), "not known");
    GuiApp.click("system.reload");  // the identity, which the failed read left unknown
    g.waitIdle();
  }

  @Test
  void theTensDigitOfTheMusicOnHoldModeReachesTheTypeMarker() throws Exception {
    Path tone = UpdateFiles.wave(dir, "tone8.wav", 8000, 0.5);
    Path moh = World.dataFolder("Datis K200 DSL").resolve("MOH.dat");
    int before = updates().size();
    GuiApp.type("system.mohFile", tone.toString());
    GuiApp.choose("system.mohRate", 0);
    GuiApp.click("system.mohTens");
    GuiApp.click("system.mohLoad");
    g.waitIdle();
    assertEquals(before + 1, updates().size());
    // 8 kHz with the tens digit (mode 15): music-on-hold type 1, marked AA AB.
    byte[] block = Files.readAllBytes(moh);
    assertEquals("[-86, -85]", Arrays.toString(Arrays.copyOfRange(block, 4, 6)));
    GuiApp.click("system.mohTens");
  }
}
