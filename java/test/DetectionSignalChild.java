import java.util.Locale;
import javax.swing.JLabel;
import javax.swing.JList;

/**
 * The configurator as konfigstart starts it (Konfigurator.main, with its
 * shutdown hook), driven to the middle of an MSN detection: entry 1 of the
 * external diversions set and applied, the detection started and its list
 * shown. Then it prints "detecting" and waits for a signal. Run by
 * ShutdownGuiTest in a JVM of its own.
 */
public final class DetectionSignalChild {
  public static void main(String[] args) throws Exception {
    Locale.setDefault(Locale.ENGLISH);
    Konfigurator.main(new String[] {"--model", "1"});
    GuiApp.waitFor("connected", () -> {
      JLabel l = GuiApp.lookup("status.connection", JLabel.class);
      return l != null && l.getText().startsWith("Connected");
    });
    JList<?> pages = GuiApp.find("pages", JList.class);
    GuiApp.run(() -> pages.setSelectedIndex(2));  // Diversions
    waitStatus("div.status", "Read.");
    GuiApp.type("div.ext.msn.0.text", args[0]);
    GuiApp.type("div.ext.target.0", args[1]);
    GuiApp.choose("div.ext.kind.0", 2);  // when busy
    GuiApp.click("div.apply");
    waitStatus("div.status", "Applied.");
    GuiApp.click("div.detect");
    GuiApp.click("detect.start");
    int msns = Integer.parseInt(args[2]);
    GuiApp.waitFor("the MSNs found", () -> {
      JList<?> l = GuiApp.lookup("detect.found", JList.class);
      return l != null && l.getModel().getSize() == msns;
    });
    System.out.println("detecting");
    System.out.flush();
    Thread.sleep(Long.MAX_VALUE);
  }

  private static void waitStatus(String name, String text) throws Exception {
    GuiApp.waitFor(name + ": " + text, () -> {
      JLabel l = GuiApp.lookup(name, JLabel.class);
      return l != null && l.getText().equals(text);
    });
  }
}
