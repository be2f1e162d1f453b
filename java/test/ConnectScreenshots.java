import java.awt.Rectangle;
import java.awt.Robot;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.swing.JDialog;
import javax.swing.JList;

/**
 * Screenshots of the connect window over the device tree of {@link PortTree}
 * (COM3 held by another program): connect.png while it searches, ports.png
 * with the port list after a search that found nothing:
 * ConnectScreenshots OUTPUT-FOLDER (scripts/screenshots.sh runs it).
 */
public final class ConnectScreenshots {
  public static void main(String[] args) throws Exception {
    Path out = Files.createDirectories(Path.of(args[0]));
    try (PortTree tree = new PortTree()) {
      Process holder = new ProcessBuilder("flock", tree.dev + "/ttyUSB1", "sleep", "600").start();
      try {
        tree.sim.ok("fault silent");
        GuiApp g = GuiApp.open(konfig.Connection.Model.K200);
        JDialog connect = GuiApp.find("connect", JDialog.class);
        Rectangle screen = GuiApp.onEdt(() -> connect.getGraphicsConfiguration().getBounds());
        GuiApp.waitFor("the ports listed", () ->
            GuiApp.lookup("connect.ports", JList.class).getModel().getSize() > 1);
        shot(screen, out.resolve("connect.png"));
        while (!GuiApp.onEdt(g.app::idle)) {
          if (GuiApp.lookup("libraryMessage", java.awt.Component.class) != null) {
            GuiApp.answerLibrary(false);
          }
          Thread.sleep(50);
        }
        GuiApp.run(() -> GuiApp.lookup("connect.ports", JList.class).setSelectedIndex(3));
        shot(screen, out.resolve("ports.png"));
        GuiApp.click("connect.offline");
        g.close();
      } finally {
        holder.destroy();
      }
    }
    System.exit(0);
  }

  private static void shot(Rectangle screen, Path file) throws Exception {
    GuiApp.run(() -> {});  // laid out and painted
    Robot robot = new Robot();
    robot.waitForIdle();
    robot.delay(300);
    Screenshots.capture(robot, screen, file);
    System.out.println(file);
  }
}
