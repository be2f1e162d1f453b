import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import javax.swing.JLabel;
import javax.swing.JList;
import org.junit.jupiter.api.Test;

/**
 * The connect window's port list over a device tree of the world's own
 * ({@link PortTree}: the simulator as a USB adapter on COM1, a UART with
 * hardware on COM2, a second adapter on COM3, held by another program): the
 * list says what stands behind each number and why one cannot be used; a
 * port picked there is the one connected, and is kept for the next start.
 */
class ConnectPortsGuiTest {
  private static List<String> lines() throws Exception {
    JList<?> list = GuiApp.find("connect.ports", JList.class);
    return GuiApp.onEdt(() -> {
      List<String> l = new ArrayList<>();
      for (int i = 0; i < list.getModel().getSize(); i++) l.add(String.valueOf(list.getModel().getElementAt(i)));
      return l;
    });
  }

  private static String result() throws Exception {
    return GuiApp.onEdt(() -> GuiApp.lookup("connect.result", JLabel.class).getText())
        .replaceAll("<[^>]*>", "");
  }

  /** Waits until the worker is idle, answering the library's "search again?" with no. */
  private static void declineSearches(GuiApp g) throws Exception {
    long end = System.nanoTime() + GuiApp.SECONDS * 1_000_000_000L;
    while (!GuiApp.onEdt(g.app::idle)) {
      assertTrue(System.nanoTime() < end, "the search did not end");
      if (GuiApp.lookup("libraryMessage", java.awt.Component.class) != null) {
        GuiApp.answerLibrary(false);
      }
      Thread.sleep(50);
    }
  }

  /**
   * As an ordinary user whose adapter belongs to group dialout (the Debian
   * way), the list says which group to join. Needs root to change users.
   */
  @Test
  void tellsAnOrdinaryUserTheGroupToJoin() throws Exception {
    org.junit.jupiter.api.Assumptions.assumeTrue(
        "0".equals(new String(new ProcessBuilder("id", "-u").start().getInputStream().readAllBytes()).trim())
            && Files.isExecutable(Path.of("/usr/bin/setpriv")),
        "needs root and setpriv");
    try (PortTree tree = new PortTree()) {
      Path tty = tree.dev.resolve("ttyUSB0").toRealPath();
      assertEquals(0, new ProcessBuilder("chgrp", "dialout", tty.toString()).start().waitFor());
      assertEquals(0, new ProcessBuilder("chmod", "0660", tty.toString()).start().waitFor());
      assertEquals(0, new ProcessBuilder("chmod", "-R", "a+rX", World.root().toString()).start().waitFor());
      String jvm = Path.of(System.getProperty("java.home"), "bin", "java").toString();
      World.Child lines = World.runProgram("/usr/bin/setpriv", Map.of(),
          "--reuid=65534", "--regid=65534", "--clear-groups", jvm,
          "-Djava.library.path=" + System.getProperty("java.library.path"), "-Djava.awt.headless=true",
          "-cp", System.getenv("NBCAPI_SYSTEM_JAR") + ":" + System.getenv("NBCAPI_TEST_CLASSPATH"),
          "PortLines");
      assertEquals(0, lines.exit, lines.output);
      assertTrue(lines.output.contains("COM1 – permission denied: join the group dialout (log in"
          + " again after joining) – " + tree.dev + "/ttyUSB0 (" + PortTree.SIM_ID + ")\n"), lines.output);
    }
  }

  @Test
  void listsThePortsAndConnectsOnTheOneChosen() throws Exception {
    try (PortTree tree = new PortTree()) {
      String dev = tree.dev.toString();
      Process holder = new ProcessBuilder("flock", dev + "/ttyUSB1", "sleep", "600").start();
      try {
        tree.sim.ok("fault silent");
        GuiApp g = GuiApp.open(konfig.Connection.Model.K200);
        try {
          declineSearches(g);
          assertEquals(List.of(
              "Automatic search: CAPI first, then every serial port",
              "COM1 – ready – " + dev + "/ttyUSB0 (" + PortTree.SIM_ID + ")",
              "COM2 – ready – " + dev + "/ttyS1",
              "COM3 – held by another program – " + dev + "/ttyUSB1 (" + PortTree.OTHER_ID + ")"),
              lines());
          assertTrue(result().startsWith("No telephone system found"), result());

          GuiApp.run(() -> GuiApp.lookup("connect.ports", JList.class).setSelectedIndex(3));
          GuiApp.click("connect.again");
          g.waitIdle();
          assertEquals("COM3 cannot be used: held by another program.", result());

          tree.sim.ok("fault none");
          GuiApp.run(() -> GuiApp.lookup("connect.ports", JList.class).setSelectedIndex(1));
          GuiApp.click("connect.again");
          GuiApp.waitFor("connected", g.app::connected);
          g.waitIdle();
          assertEquals(null, GuiApp.lookup("connect", java.awt.Window.class), "the window closed");
        } finally {
          g.close();
        }
      } finally {
        holder.destroy();
        holder.waitFor(5, TimeUnit.SECONDS);
      }
      assertTrue(World.read(World.userHive().resolveSibling("Konfigurator.properties"))
          .contains("port=1"));

      // The next start connects on the port kept.
      GuiApp g = GuiApp.open(konfig.Connection.Model.K200);
      try {
        GuiApp.waitFor("connected", g.app::connected);
      } finally {
        g.waitIdle();
        g.close();
      }
    }
  }
}
