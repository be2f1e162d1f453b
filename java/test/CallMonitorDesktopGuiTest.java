import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import javax.swing.JTable;
import org.junit.jupiter.api.Test;

/**
 * The call monitor at a real notification daemon (dunst in the desktop
 * session of tests/support/desktop_session.sh, whose dbus-monitor logs every
 * Notify call): the simulator rings with a caller the phone book knows
 * (written differently there), then with one it does not know; switched off
 * on the System page, a call makes no notification, and the setting is kept.
 */
class CallMonitorDesktopGuiTest {
  private static final String MODEL = "Datis K200 DSL";

  /** Application, icon, summary and body of every Notify call so far. */
  private static List<List<String>> notifications() throws Exception {
    List<List<String>> all = new ArrayList<>();
    for (String line : World.read(World.root().resolve("notify.log")).split("\n")) {
      if (line.contains("member=Notify")) {
        all.add(new ArrayList<>());
      } else if (!all.isEmpty() && line.matches("^ +string \".*\"$")
          && all.get(all.size() - 1).size() < 4) {
        String s = line.trim();
        all.get(all.size() - 1).add(s.substring("string \"".length(), s.length() - 1));
      }
    }
    return all;
  }

  private static List<String> awaitNotification(int n) throws Exception {
    long end = System.nanoTime() + GuiApp.SECONDS * 1_000_000_000L;
    while (notifications().size() < n || notifications().get(n - 1).size() < 4) {
      if (System.nanoTime() > end) fail("no notification " + n + ": " + notifications());
      Thread.sleep(50);
    }
    return notifications().get(n - 1);
  }

  private static void rows(int n) throws Exception {
    JTable t = GuiApp.find("calls.table", JTable.class);
    GuiApp.waitFor(n + " calls listed", () -> t.getRowCount() == n);
  }

  @Test
  void notifiesIncomingCallsWithThePhoneBooksName() throws Exception {
    Path book = World.dataFolder(MODEL).resolve("Adressen.dbf");
    Files.createDirectories(book.getParent());
    Path csv = World.root().resolve("contacts.csv");
    Files.writeString(csv, "Name,Number\r\nErika Mustermann,030 123 45-67\r\nMeier,0202\r\n",
        StandardCharsets.UTF_8);
    World.Child imported = World.runProgram(System.getenv("NBCTL_PATH"), Map.of(),
        "addr", "import", csv.toString(), "--book", book.toString());
    assertEquals(0, imported.exit, imported.output);

    try (GuiSession s = new GuiSession("calls")) {
      s.sim.ok("ring 2 0301234567");
      assertEquals(List.of("Konfigurator", "call-start", "Call from Erika Mustermann",
          "0301234567 on extension 3"), awaitNotification(1));
      s.sim.ok("ring 0 0309999");
      assertEquals(List.of("Konfigurator", "call-start", "Call from 0309999", "On extension 1"),
          awaitNotification(2));
      rows(2);

      s.g.page("system");
      GuiApp.click("system.monitor");
      GuiApp.click("system.apply");
      GuiApp.waitFor("applied", () -> "Applied.".equals(
          GuiApp.lookup("system.status", javax.swing.JLabel.class).getText()));
      s.g.page("calls");
      s.sim.ok("ring 1 0202");
      rows(3);
      s.g.waitIdle();
      Thread.sleep(500);  // a notification under way would be logged by now
      assertEquals(2, notifications().size(), "notified while switched off");
    }
    assertTrue(World.read(World.userHive()).contains("\"AnrufMonitor\"=dword:00000000"),
        World.read(World.userHive()));
  }
}
