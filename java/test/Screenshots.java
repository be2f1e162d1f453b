import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.imageio.ImageIO;
import javax.swing.JFrame;

/**
 * Takes a screenshot of every page of the configurator, at the size of the
 * screen (1024x768 under scripts/screenshots.sh), against the simulator on
 * COM1 of the private world: Screenshots OUTPUT-FOLDER.
 */
public final class Screenshots {
  public static void main(String[] args) throws Exception {
    Path out = Files.createDirectories(Path.of(args[0]));
    try (GuiSession session = new GuiSession("system")) {
      GuiApp g = session.g;
      JFrame frame = GuiApp.find("main", JFrame.class);
      Rectangle screen = GuiApp.onEdt(() -> frame.getGraphicsConfiguration().getBounds());
      GuiApp.run(() -> {
        frame.setBounds(screen);
        frame.validate();
      });
      Robot robot = new Robot();
      for (String key : g.app.pageKeys()) {
        g.page(key);
        GuiApp.run(() -> {});  // the page has been laid out and painted
        robot.waitForIdle();
        robot.delay(300);
        BufferedImage shot = robot.createScreenCapture(screen);
        Path file = out.resolve(key + ".png");
        ImageIO.write(shot, "png", file.toFile());
        System.out.println(file);
      }
    }
    System.exit(0);
  }
}
