import static org.junit.jupiter.api.Assertions.assertEquals;

import java.awt.Component;
import java.awt.Container;
import java.awt.FocusTraversalPolicy;
import java.awt.Window;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import javax.swing.AbstractButton;
import javax.swing.JComboBox;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JList;
import javax.swing.JTable;
import javax.swing.text.JTextComponent;
import org.junit.jupiter.api.Test;

/**
 * Everything a user can work with is reached by the keyboard: Tab, from the
 * page list on, comes to every enabled input and button of every page and
 * back, and the same holds in the connect window.
 */
class KeyboardGuiTest {
  /** What a user works with: inputs, lists, tables and buttons. */
  private static boolean operable(Component c) {
    return c instanceof JTextComponent || c instanceof AbstractButton || c instanceof JComboBox
        || c instanceof JList || c instanceof JTable;
  }

  private static void collect(Component c, List<Component> into) {
    if (!c.isShowing()) return;
    if (c instanceof javax.swing.JSpinner) {  // its arrows are the keys Up and Down in its field
      collect(((javax.swing.JSpinner) c).getEditor(), into);
      return;
    }
    if (operable(c)) {
      if (c.isEnabled()) into.add(c);
      if (c instanceof JComboBox) return;  // its editor and arrow belong to it
    }
    if (c instanceof Container) {
      for (Component child : ((Container) c).getComponents()) collect(child, into);
    }
  }

  /** The operable components of `root`'s window that Tab never reaches, by name. */
  private static List<String> unreached(Window root) {
    List<Component> wanted = new ArrayList<>();
    collect(root, wanted);
    FocusTraversalPolicy policy = root.getFocusTraversalPolicy();
    Set<Component> seen = new HashSet<>();
    Component first = policy.getFirstComponent(root);
    Component c = first;
    for (int i = 0; c != null && i < 2000; i++) {
      seen.add(c);
      // An editable combo box takes the focus in its editor.
      for (Container p = c.getParent(); p != null; p = p.getParent()) {
        if (p instanceof JComboBox) seen.add(p);
      }
      c = policy.getComponentAfter(root, c);
      if (c == first) break;
    }
    List<String> missing = new ArrayList<>();
    for (Component w : wanted) {
      if (!seen.contains(w)) {
        String text = w instanceof AbstractButton ? " '" + ((AbstractButton) w).getText() + "'" : "";
        missing.add(w.getClass().getSimpleName() + " " + w.getName() + text);
      }
    }
    return missing;
  }

  @Test
  void tabReachesEveryInputOfEveryPage() throws Exception {
    try (GuiSession s = new GuiSession("system")) {
      Window main = GuiApp.find("main", Window.class);
      List<String> missing = new ArrayList<>();
      int pages = 0;
      for (String key : s.g.app.pageKeys()) {
        s.g.page(key);
        GuiApp.find(key, JComponent.class);
        for (String m : GuiApp.onEdt(() -> unreached(main))) missing.add(key + ": " + m);
        pages++;
      }
      assertEquals(s.g.app.pageKeys().size(), pages);
      assertEquals(List.of(), missing);

      // The connect window: its model, port list, refresh and buttons.
      s.sim.ok("fault silent");
      javax.swing.SwingUtilities.invokeLater(s.g.app::searchAgain);  // modal: returns when closed
      JDialog connect = GuiApp.find("connect", JDialog.class);
      s.g.waitIdleDeclining();
      assertEquals(List.of(), GuiApp.onEdt(() -> unreached(connect)));
      s.sim.ok("fault none");
      GuiApp.click("connect.offline");
    }
  }
}
