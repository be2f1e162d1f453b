import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.imageio.ImageIO;
import java.util.Map;
import javax.swing.JFrame;
import javax.swing.JTable;

/**
 * Takes a screenshot of every page of the configurator, at the size of the
 * screen (1024x768 under scripts/screenshots.sh), against the simulator on
 * COM1 of the private world: Screenshots OUTPUT-FOLDER.
 */
public final class Screenshots {
  public static void main(String[] args) throws Exception {
    try {
      shoot(Path.of(args[0]));
    } catch (Exception | Error e) {
      // The window's threads would keep the program alive.
      e.printStackTrace();
      System.exit(1);
    }
    System.exit(0);
  }

  private static void shoot(Path folder) throws Exception {
    Path out = Files.createDirectories(folder);
    try (GuiSession session = new GuiSession("system")) {
      GuiApp g = session.g;
      JFrame frame = GuiApp.find("main", JFrame.class);
      Rectangle screen = GuiApp.onEdt(() -> frame.getGraphicsConfiguration().getBounds());
      GuiApp.run(() -> {
        frame.setBounds(screen);
        frame.validate();
      });
      Map<String, Integer> rows = fillTables(session.sim, g);
      Robot robot = new Robot();
      for (String key : g.app.pageKeys()) {
        g.page(key);
        if (rows.containsKey(key)) {
          GuiApp.waitFor(key + " rows", () -> GuiApp.lookup(key + ".table", JTable.class)
              .getRowCount() == rows.get(key));
        }
        GuiApp.run(() -> {});  // the page has been laid out and painted
        robot.waitForIdle();
        robot.delay(300);
        Path file = out.resolve(key + ".png");
        capture(robot, screen, file);
        System.out.println(file);
      }
    }
  }

  /** Writes the screen's `area` in its device pixels (at 200 %, twice the window's size). */
  static void capture(Robot robot, Rectangle area, Path file) throws java.io.IOException {
    java.awt.image.MultiResolutionImage shot = robot.createMultiResolutionScreenCapture(area);
    java.util.List<java.awt.Image> variants = shot.getResolutionVariants();
    java.awt.Image largest = variants.get(variants.size() - 1);
    BufferedImage b = new BufferedImage(largest.getWidth(null), largest.getHeight(null),
        BufferedImage.TYPE_INT_RGB);
    b.getGraphics().drawImage(largest, 0, 0, null);
    ImageIO.write(b, "png", file.toFile());
  }

  /** A few calls, connections and phone book entries, so the tables show rows; their counts by page. */
  private static Map<String, Integer> fillTables(Sim sim, GuiApp g) throws Exception {
    String[][] calls = {{"0", "0301234567"}, {"1", "+4989123456"}, {"3", "5551003"}};
    for (String[] c : calls) {
      sim.ok("ring " + c[0] + " " + c[1]);
      sim.ok("idle " + c[0]);
    }
    sim.ok("charge 0 0301234567 3 3725 32 26 12 17 9 5");
    sim.ok("charge 1 004989123456 12 754 32 26 12 18 14 30");
    sim.ok("charge 3 0800100200 0 59 32 26 12 18 16 2");
    String[][] entries = {{"Meier, Hans", "0301234567"}, {"Praxis Dr. Adler", "+4989123456"},
                          {"Zander & Söhne GmbH", "0800100200"}};
    g.page("phonebook");
    for (String[] e : entries) {
      GuiApp.click("phonebook.new");
      GuiApp.type("phonebook.name", e[0]);
      GuiApp.type("phonebook.number", e[1]);
      GuiApp.click("phonebook.apply");
      g.waitIdle();
    }
    return Map.of("calls", calls.length, "connections", 3, "phonebook", entries.length);
  }
}
