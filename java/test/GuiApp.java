import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.awt.Component;
import java.awt.Container;
import java.awt.Window;
import java.util.concurrent.Callable;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.BooleanSupplier;
import javax.swing.AbstractButton;
import javax.swing.JComboBox;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JList;
import javax.swing.JOptionPane;
import javax.swing.SwingUtilities;
import javax.swing.UIManager;
import javax.swing.text.JTextComponent;
import konfig.Configurator;
import konfig.Connection;
import konfig.Value;

/**
 * The configurator's window in this JVM over the real library, for GUI test
 * classes (named *GuiTest, run on a virtual display). Components are found by
 * name in every window, and driven through Swing on the event dispatch
 * thread, as a user's clicks and keys would; an {@link EdtWatchdog} checks
 * that the window never waits for the library.
 */
final class GuiApp implements AutoCloseable {
  static final int SECONDS = 60;  // bound of every wait: a loaded machine, many device calls

  final Configurator app;
  private final EdtWatchdog watchdog;

  private GuiApp(Configurator app, EdtWatchdog watchdog) {
    this.app = app;
    this.watchdog = watchdog;
  }

  /** Opens the window for `model`; the library starts looking for the device at once. */
  static GuiApp open(Connection.Model model) throws Exception {
    return open(model, new NbCapiDevice());
  }

  /** As {@link #open(Connection.Model)}, over `device` (the library, perhaps with calls recorded). */
  static GuiApp open(Connection.Model model, konfig.Device device) throws Exception {
    EdtWatchdog w = new EdtWatchdog();
    return new GuiApp(Configurator.open(device, model, null), w);
  }

  /** The library as the window uses it, with the name of every entry point called added to `calls`. */
  static konfig.Device recording(java.util.List<String> calls) {
    konfig.Device real = new NbCapiDevice();
    return (konfig.Device) java.lang.reflect.Proxy.newProxyInstance(
        konfig.Device.class.getClassLoader(), new Class<?>[] {konfig.Device.class}, (p, m, a) -> {
          synchronized (calls) {
            calls.add(m.getName());
          }
          try {
            return m.invoke(real, a);
          } catch (java.lang.reflect.InvocationTargetException e) {
            throw e.getCause();
          }
        });
  }

  /** Opens the window and waits until the device is connected and the first page read. */
  static GuiApp connected(Connection.Model model) throws Exception {
    GuiApp g = open(model);
    g.waitFor("connected", () -> g.app.connected());
    g.waitIdle();
    return g;
  }

  /** Runs `call` on the event dispatch thread and returns its result. */
  static <T> T onEdt(Callable<T> call) throws Exception {
    AtomicReference<T> r = new AtomicReference<>();
    AtomicReference<Exception> e = new AtomicReference<>();
    SwingUtilities.invokeAndWait(() -> {
      try {
        r.set(call.call());
      } catch (Exception x) {
        e.set(x);
      }
    });
    if (e.get() != null) throw e.get();
    return r.get();
  }

  static void run(Runnable r) throws Exception {
    SwingUtilities.invokeAndWait(r);
  }

  /** Waits (bounded) until `condition`, checked on the event dispatch thread, holds. */
  static void waitFor(String what, BooleanSupplier condition) throws Exception {
    long end = System.nanoTime() + SECONDS * 1_000_000_000L;
    while (!onEdt(condition::getAsBoolean)) {
      if (System.nanoTime() > end) fail("waited " + SECONDS + " s for: " + what);
      Thread.sleep(20);
    }
  }

  /** Waits until no library call is queued or running. */
  void waitIdle() throws Exception {
    waitFor("the library calls to end", app::idle);
  }

  /**
   * Waits until no library call is queued or running, and meanwhile confirms
   * every message the library shows (a device that does not answer, say).
   * Returns how many it confirmed.
   */
  int waitIdleConfirming() throws Exception {
    int confirmed = 0;
    long end = System.nanoTime() + SECONDS * 1_000_000_000L;
    while (!onEdt(app::idle)) {
      if (System.nanoTime() > end) fail("waited " + SECONDS + " s for the library calls to end");
      if (onEdt(() -> question("libraryMessage")) != null) {
        answer("libraryMessage", "OptionPane.okButtonText");
        confirmed++;
      }
      Thread.sleep(20);
    }
    return confirmed;
  }

  /** The state of the value shown in the component named `name`, by its colour. */
  static Value.State state(String name) throws Exception {
    JComponent c = find(name, JComponent.class);
    return onEdt(() -> {
      for (Value.State s : Value.State.values()) {
        if (s.colour != null && s.colour.equals(c.getBackground())) return s;
      }
      return Value.State.READ;
    });
  }

  /** The name of the component that Tab moves to from the component named `name`. */
  static String afterInTabOrder(String name) throws Exception {
    Component c = find(name, Component.class);
    return onEdt(() -> {
      Container root = c.getFocusCycleRootAncestor();
      return root.getFocusTraversalPolicy().getComponentAfter(root, c).getName();
    });
  }

  /** Whether the component named `name` shows its input as invalid. */
  static boolean invalid(String name) throws Exception {
    JComponent c = find(name, JComponent.class);
    return onEdt(() -> Value.INVALID.equals(c.getBackground()));
  }

  /** The showing component named `name` in any window, or null. */
  static <T extends Component> T lookup(String name, Class<T> type) {
    for (Window w : Window.getWindows()) {
      if (!w.isShowing()) continue;
      Component c = search(w, name);
      if (c != null && type.isInstance(c)) return type.cast(c);
    }
    return null;
  }

  private static Component search(Component c, String name) {
    return search(c, name, true);
  }

  private static Component search(Component c, String name, boolean showing) {
    if (name.equals(c.getName()) && (!showing || c.isShowing())) return c;
    if (c instanceof Container) {
      for (Component child : ((Container) c).getComponents()) {
        Component f = search(child, name, showing);
        if (f != null) return f;
      }
    }
    return null;
  }

  /** The component named `name` in a showing window, whether it shows itself or not. */
  static <T extends Component> T hidden(String name, Class<T> type) throws Exception {
    return onEdt(() -> {
      for (Window w : Window.getWindows()) {
        if (!w.isShowing()) continue;
        Component c = search(w, name, false);
        if (type.isInstance(c)) return type.cast(c);
      }
      fail("no component " + name);
      return null;
    });
  }

  /** Waits until the component named `name` shows, and returns it. */
  static <T extends Component> T find(String name, Class<T> type) throws Exception {
    waitFor(name + " showing", () -> lookup(name, type) != null);
    return onEdt(() -> lookup(name, type));
  }

  /**
   * Clicks the button named `name` once it is enabled. The click is queued, not
   * waited for: a button may open a modal dialog, which returns only when the
   * test has answered it. Later calls of this class see its effects, as they
   * run on the event dispatch thread after it.
   */
  static void click(String name) throws Exception {
    AbstractButton b = find(name, AbstractButton.class);
    waitFor(name + " enabled", b::isEnabled);
    SwingUtilities.invokeLater(b::doClick);
  }

  /** Clicks the button named `name` without waiting for its action: for one that asks (a modal question). */
  static void clickAsking(String name) throws Exception {
    AbstractButton b = find(name, AbstractButton.class);
    waitFor(name + " enabled", b::isEnabled);
    SwingUtilities.invokeLater(b::doClick);
  }

  /** Replaces the text of the field named `name`, as typing does (the field's filters apply). */
  static void type(String name, String text) throws Exception {
    JTextComponent f = find(name, JTextComponent.class);
    run(() -> {
      f.requestFocusInWindow();
      f.selectAll();
      f.replaceSelection(text);
    });
  }

  static String text(String name) throws Exception {
    JTextComponent f = find(name, JTextComponent.class);
    return onEdt(f::getText);
  }

  /** Chooses entry `index` of the combo box named `name`. */
  static void choose(String name, int index) throws Exception {
    JComboBox<?> c = find(name, JComboBox.class);
    run(() -> c.setSelectedIndex(index));
  }

  /** Brings page `key` to the front through the page list and waits for its reads. */
  void page(String key) throws Exception {
    JList<?> list = find("pages", JList.class);
    int index = app.pageKeys().indexOf(key);
    assertTrue(index >= 0, "no page " + key);
    run(() -> list.setSelectedIndex(index));
    find(key, Component.class);
    waitIdle();
  }

  /** Answers the library's question (a dialog named "libraryMessage") with yes or no. */
  static void answerLibrary(boolean yes) throws Exception {
    answer("libraryMessage", yes);
  }

  /** Answers the question dialog named `name`, or any option pane dialog when null. */
  static void answer(String name, boolean yes) throws Exception {
    answer(name, yes ? "OptionPane.yesButtonText" : "OptionPane.noButtonText");
  }

  /**
   * Waits until no library call is queued or running, answering every
   * question of the library with no and confirming its other messages.
   */
  void waitIdleDeclining() throws Exception {
    long end = System.nanoTime() + SECONDS * 1_000_000_000L;
    while (!onEdt(app::idle)) {
      if (System.nanoTime() > end) fail("waited " + SECONDS + " s for the library calls to end");
      boolean[] asks = new boolean[1];
      boolean showing = onEdt(() -> {
        JDialog d = question("libraryMessage");
        if (d == null) return false;
        JOptionPane pane = (JOptionPane) search(d, JOptionPane.class);
        asks[0] = pane.getOptionType() == JOptionPane.YES_NO_OPTION;
        return true;
      });
      if (showing) answer("libraryMessage", asks[0] ? "OptionPane.noButtonText" : "OptionPane.okButtonText");
      Thread.sleep(20);
    }
  }

  /** Confirms the message dialog named `name` (its OK button). */
  static void confirm(String name) throws Exception {
    answer(name, "OptionPane.okButtonText");
  }

  /** Chooses `file` in the file chooser named `name` once it shows, as a double click does. */
  static void chooseFile(String name, java.io.File file) throws Exception {
    javax.swing.JFileChooser c = find(name, javax.swing.JFileChooser.class);
    run(() -> {
      c.setSelectedFile(file);
      c.approveSelection();
    });
  }

  /** Clicks the button of the dialog named `name` whose text is the look and feel's `buttonKey`. */
  static void answer(String name, String buttonKey) throws Exception {
    waitFor("the question " + name, () -> question(name) != null);
    run(() -> {
      JOptionPane pane = (JOptionPane) search(question(name), JOptionPane.class);
      String label = UIManager.getString(buttonKey, pane.getLocale());
      AbstractButton b = button(pane, label);
      if (b == null) fail("no button " + label + " in " + name);
      SwingUtilities.invokeLater(b::doClick);
    });
  }

  private static AbstractButton button(Component c, String label) {
    if (c instanceof AbstractButton && label.equals(((AbstractButton) c).getText())) {
      return (AbstractButton) c;
    }
    if (c instanceof Container) {
      for (Component child : ((Container) c).getComponents()) {
        AbstractButton b = button(child, label);
        if (b != null) return b;
      }
    }
    return null;
  }

  /** The text of the question dialog named `name`, once it shows. */
  static String questionText(String name) throws Exception {
    waitFor("the question " + name, () -> question(name) != null);
    return onEdt(() -> String.valueOf(
        ((JOptionPane) search(question(name), JOptionPane.class)).getMessage()));
  }

  private static JDialog question(String name) {
    for (Window w : Window.getWindows()) {
      if (w instanceof JDialog && w.isShowing() && (name == null || name.equals(w.getName()))
          && search(w, JOptionPane.class) != null) {
        return (JDialog) w;
      }
    }
    return null;
  }

  private static Component search(Component c, Class<?> type) {
    if (type.isInstance(c)) return c;
    if (c instanceof Container) {
      for (Component child : ((Container) c).getComponents()) {
        Component f = search(child, type);
        if (f != null) return f;
      }
    }
    return null;
  }

  /** Closes the window as its close button does; Exit must run and the window go. */
  @Override
  public void close() throws Exception {
    app.close();
    closed();
  }

  /** After a close the test drove itself: Exit has ended, and the watchdog saw no library block. */
  void closed() throws Exception {
    assertTrue(app.awaitClosed(SECONDS), "Exit did not end");
    long worst = watchdog.stop();
    System.out.println("EDT watchdog: worst delay of the event queue " + worst + " ms, in"
        + watchdog.worstWhere());
    assertEquals(java.util.List.of(), watchdog.libraryBlocks(),
        "the event dispatch thread waited in the library");
  }
}
