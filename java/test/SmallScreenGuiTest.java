import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Component;
import java.awt.Container;
import java.awt.GraphicsEnvironment;
import java.awt.Rectangle;
import java.util.ArrayList;
import java.util.List;
import javax.swing.AbstractButton;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JViewport;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The window on a screen of 800x600 (CMake gives this class that display). */
class SmallScreenGuiTest {
  private static GuiSession session;

  @BeforeAll
  static void start() throws Exception {
    session = new GuiSession("system");
  }

  @AfterAll
  static void stop() throws Exception {
    if (session != null) session.close();
  }

  @Test
  void theWindowFitsTheScreen() throws Exception {
    JFrame frame = GuiApp.find("main", JFrame.class);
    Rectangle usable = GuiApp.onEdt(() ->
        GraphicsEnvironment.getLocalGraphicsEnvironment().getMaximumWindowBounds());
    assertEquals(800, usable.width + usable.x, "the display of this test");
    Rectangle bounds = GuiApp.onEdt(frame::getBounds);
    assertTrue(usable.contains(bounds), bounds + " within " + usable);
  }

  /** Labels and buttons whose text does not fit, on every page (in a scrolled form they always fit). */
  @Test
  void noPageCutsALabelOrAButton() throws Exception {
    List<String> cut = new ArrayList<>();
    for (String key : session.g.app.pageKeys()) {
      session.g.page(key);
      Component page = GuiApp.find(key, Component.class);
      List<String> found = new ArrayList<>();
      GuiApp.run(() -> collectCut(page, found));
      for (String f : found) cut.add(key + ": " + f);
    }
    assertEquals(List.of(), cut);
  }

  private static void collectCut(Component c, List<String> cut) {
    if (!c.isShowing()) return;
    if (c instanceof JViewport) {
      // A scrolled view: whatever is wider than the viewport can be scrolled to.
      Component view = ((JViewport) c).getView();
      if (view != null && view.getWidth() > c.getWidth()) return;
    }
    if (c instanceof JLabel || c instanceof AbstractButton) {
      String text = c instanceof JLabel ? ((JLabel) c).getText() : ((AbstractButton) c).getText();
      int visible = ((javax.swing.JComponent) c).getVisibleRect().width;
      if (text != null && !text.isBlank() && visible < c.getPreferredSize().width) {
        cut.add(c.getName() + " \"" + text + "\" shows " + visible + " of " + c.getPreferredSize().width);
      }
    }
    if (c instanceof Container && !(c instanceof javax.swing.JLayeredPane)) {
      Component[] children = ((Container) c).getComponents();
      for (int i = 0; i < children.length; i++) {
        for (int j = i + 1; j < children.length; j++) {
          if (children[i].isShowing() && children[j].isShowing()
              && children[i].getBounds().intersects(children[j].getBounds())) {
            cut.add(name(children[i]) + " overlaps " + name(children[j]));
          }
        }
      }
      for (Component child : children) collectCut(child, cut);
    }
  }

  private static String name(Component c) {
    if (c.getName() != null) return c.getName();
    if (c instanceof AbstractButton) return "\"" + ((AbstractButton) c).getText() + "\"";
    if (c instanceof JLabel) return "\"" + ((JLabel) c).getText() + "\"";
    return c.getClass().getSimpleName();
  }
}
