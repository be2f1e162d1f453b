import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/**
 * The configurator as a screen reader sees it: through Debian's ATK bridge
 * and the accessibility bus of the desktop session
 * (tests/support/desktop_session.sh), read with pyatspi
 * (tests/support/atspi_tree.py). Every input of every page has a name, and
 * the page list is there with every page's title.
 */
class AccessibilityDesktopGuiTest {
  /** The roles a user types into, chooses in or switches. */
  private static final Set<String> INPUTS = Set.of("text", "password text", "spin button",
      "combo box", "check box", "radio button", "toggle button", "slider", "list", "table");

  /** The showing nodes of this JVM's tree: {depth, role, name, editable, …} as parsed JSON. */
  private static List<Object> tree() throws Exception {
    String script = System.getenv("NBCAPI_SOURCE_DIR") + "/tests/support/atspi_tree.py";
    Process p = new ProcessBuilder("/usr/bin/python3", script,
        String.valueOf(ProcessHandle.current().pid())).redirectErrorStream(true).start();
    String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(60, TimeUnit.SECONDS), "pyatspi did not end");
    assertEquals(0, p.exitValue(), out);
    List<Object> nodes = new ArrayList<>();
    for (String line : out.split("\n")) {
      if (!line.isBlank()) nodes.add(Json.parse(line));
    }
    return nodes;
  }

  private static String text(Object node, String key) {
    return String.valueOf(((java.util.Map<?, ?>) node).get(key));
  }

  @Test
  void everyInputOfEveryPageHasAName() throws Exception {
    try (GuiSession s = new GuiSession("system")) {
      List<String> titles = GuiApp.onEdt(() -> {
        List<String> t = new ArrayList<>();
        javax.swing.ListModel<?> m = GuiApp.lookup("pages", javax.swing.JList.class).getModel();
        for (int i = 0; i < m.getSize(); i++) t.add(String.valueOf(m.getElementAt(i)));
        return t;
      });
      List<String> unnamed = new ArrayList<>();
      int inputs = 0;
      for (String key : s.g.app.pageKeys()) {
        s.g.page(key);
        GuiApp.run(() -> {});  // laid out: the bridge has seen the page come to the front
        List<Object> nodes = tree();
        List<String> names = new ArrayList<>();
        for (int i = 0; i < nodes.size(); i++) {
          Object n = nodes.get(i);
          if (!INPUTS.contains(text(n, "role"))) continue;
          inputs++;
          names.add(text(n, "role") + " '" + text(n, "name") + "'");
          if (text(n, "name").isBlank()) {
            // Where it is: the nearest named node before it.
            String after = "";
            for (int j = i - 1; j >= 0 && after.isEmpty(); j--) after = text(nodes.get(j), "name");
            unnamed.add(key + ": " + text(n, "role") + " after \"" + after + "\"");
          }
        }
        System.out.println(key + ": " + names);  // what a screen reader says, for the record
        if (key.equals("system")) {
          // The page list: named by its label, one item per page in the window's order.
          int at = -1;
          for (int i = 0; i < nodes.size(); i++) {
            if (text(nodes.get(i), "role").equals("list") && text(nodes.get(i), "name").equals("Pages")) at = i;
          }
          assertTrue(at >= 0, "no list named Pages: " + nodes);
          List<String> items = new ArrayList<>();
          long depth = Json.num(nodes.get(at), "depth");
          for (int i = at + 1; i < nodes.size() && Json.num(nodes.get(i), "depth") > depth; i++) {
            items.add(text(nodes.get(i), "name"));
          }
          assertEquals(titles, items);
        }
      }
      assertTrue(inputs > 50, "only " + inputs + " inputs seen: is the bridge there?");
      assertEquals(List.of(), unnamed);
    }
  }
}
