import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/** Ending the configurator from outside: a signal, as a logout sends. */
class ShutdownGuiTest {
  private static final Map<String, String> REAL_TIME = Map.of("NBCAPI_TIME_SCALE", "1");

  /**
   * SIGTERM during an MSN detection, at real time: the detection's diversions
   * go and the user's diversion is set again before the program ends.
   */
  @Test
  void aSignalDuringTheDetectionRestoresTheUsersDiversion() throws Exception {
    try (Sim sim = new Sim(1, REAL_TIME, "--msns", "5551001,5551002,5551003")) {
      List<String> cmd = List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
          "-Djava.library.path=" + System.getProperty("java.library.path"),
          "-cp", System.getenv("NBCAPI_SYSTEM_JAR") + ":" + System.getenv("NBCAPI_TEST_CLASSPATH"),
          "DetectionSignalChild", "5551002", "0301112222", "3");
      ProcessBuilder pb = new ProcessBuilder(cmd).redirectError(ProcessBuilder.Redirect.INHERIT);
      pb.environment().putAll(REAL_TIME);
      Process child = pb.start();
      try {
        BufferedReader out = new BufferedReader(
            new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8));
        String line;
        while ((line = out.readLine()) != null && !line.equals("detecting")) System.out.println(line);
        assertEquals("detecting", line, "the child did not reach the detection");
        assertEquals(List.of("1 5551001 12345", "1 5551002 12345", "1 5551003 12345"), sim.externalDiversions(),
            "during the detection every MSN is diverted to the detection's target");
        child.destroy();  // SIGTERM
        assertTrue(child.waitFor(120, TimeUnit.SECONDS), "the configurator did not end");
        assertEquals(List.of("1 5551002 0301112222"), sim.externalDiversions(),
            "the user's diversion is back, the detection's gone");
      } finally {
        child.destroyForcibly();
      }
    }
  }

  /** Closing while music on hold loads: the window says what it waits for, and how long it has. */
  @Test
  void closingDuringALongCallSaysWhatItWaitsFor() throws Exception {
    // Paced, so that the transfer takes seconds and the close comes while it runs.
    try (GuiSession session = new GuiSession("system", "--baud", "115200")) {
      Path dir = java.nio.file.Files.createDirectories(World.root().resolve("updates"));
      Path tone = UpdateFiles.wave(dir, "tone.wav", 8000, 1.0);
      GuiApp.type("system.mohFile", tone.toString());
      GuiApp.click("system.mohLoad");
      GuiApp.waitFor("the update running", () -> !session.g.app.idle());
      session.g.app.close();
      javax.swing.JLabel note = GuiApp.find("closing.text", javax.swing.JLabel.class);
      String text = GuiApp.onEdt(note::getText);
      assertTrue(text.contains(konfig.Texts.get("system.loadingMoh")) && text.matches(".*\\(0:\\d\\d\\).*"),
          text);
    }
  }
}
