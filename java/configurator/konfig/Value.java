package konfig;

import java.awt.Color;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;
import javax.swing.JComponent;
import javax.swing.event.DocumentEvent;
import javax.swing.event.DocumentListener;
import javax.swing.text.Document;

/**
 * One setting of the telephone system, bound to the widget that shows it. It
 * knows whether it is unread, read, edited or written, and shows that by the
 * widget's colour and tool tip, so the user sees what is not yet applied.
 * Event dispatch thread only.
 *
 * @param <T> what the widget holds: a text, a flag, a choice
 */
public abstract class Value<T> {
  /** Where the value stands against the device. */
  public enum State {
    UNREAD(new Color(0xDD, 0xDD, 0xDD)),
    READ(null),
    /** The device does not report it: what shows is the PC's copy, if any. */
    UNKNOWN(new Color(0xD4, 0xE2, 0xF6)),
    EDITED(new Color(0xFF, 0xDF, 0x8C)),
    WRITTEN(new Color(0xC8, 0xF0, 0xC8));

    /** The widget's background in this state; null: the look and feel's own. */
    public final Color colour;

    State(Color colour) {
      this.colour = colour;
    }
  }

  /** Shown for input that cannot be applied (a bad time, a number too long). */
  public static final Color INVALID = new Color(0xFF, 0xB0, 0xB0);

  private State state = State.UNREAD;
  private State unchanged = State.READ;  // the state while the widget shows `known`
  private T known;        // the value the device has, as far as we know
  private boolean quiet;  // set while the program itself fills the widget
  private final List<Runnable> listeners = new ArrayList<>();
  private Color normal;

  /** The widget the value is shown in. */
  public abstract JComponent widget();

  /** The component whose colour shows the state: the widget itself unless said otherwise. */
  protected JComponent coloured() {
    return widget();
  }

  /** What the widget shows now. */
  public abstract T shown();

  /** Puts `v` into the widget. */
  protected abstract void display(T v);

  /** Whether what the widget shows may be written. */
  public boolean valid() {
    return true;
  }

  public State state() {
    return state;
  }

  public boolean edited() {
    return state == State.EDITED;
  }

  /** Called on every change of state or validity. */
  public void addListener(Runnable r) {
    listeners.add(r);
  }

  /** Runs `r`, which changes the widget without the user, without changing the state. */
  protected final void quietly(Runnable r) {
    boolean was = quiet;
    quiet = true;
    try {
      r.run();
    } finally {
      quiet = was;
    }
  }

  /** The device's value, just read. */
  public void loaded(T v) {
    known = v;
    quiet = true;
    try {
      display(v);
    } finally {
      quiet = false;
    }
    unchanged = State.READ;
    setState(State.READ);
  }

  /**
   * A value the device cannot report: `v` is the PC's copy of what was last
   * written (empty when there is none), shown as such.
   */
  public void unknown(T v) {
    known = v;
    quietly(() -> display(v));
    unchanged = State.UNKNOWN;
    setState(State.UNKNOWN);
  }

  /** What the widget shows has reached the device. */
  public void written() {
    known = shown();
    unchanged = State.READ;
    setState(State.WRITTEN);
  }

  /** Back to unread, e.g. when the connection is lost. */
  public void forget() {
    setState(State.UNREAD);
  }

  /** A text widget: every insert or removal in its document is a change the user made. */
  protected final void watchText(Document d) {
    d.addDocumentListener(new DocumentListener() {
      @Override
      public void insertUpdate(DocumentEvent e) {
        userChanged();
      }

      @Override
      public void removeUpdate(DocumentEvent e) {
        userChanged();
      }

      @Override
      public void changedUpdate(DocumentEvent e) {}
    });
  }

  /** The widget calls this on every change the user makes. */
  protected final void userChanged() {
    if (quiet) return;
    if (state == State.EDITED && Objects.equals(shown(), known)) {
      setState(unchanged);  // changed back: nothing to write
    } else if (!Objects.equals(shown(), known) || state == State.UNREAD) {
      setState(State.EDITED);
    } else {
      repaintState();
    }
  }

  /**
   * What a plain number or switch holds, for its tool tip: the text
   * "tip.NAME" for the widget named NAME.N (the extension or entry dropped).
   */
  private String about() {
    String name = widget().getName();
    if (name == null) return null;
    String key = "tip." + name.replaceAll("\\.\\d+$", "");
    return Texts.has(key) ? Texts.get(key) : null;
  }

  private void setState(State s) {
    state = s;
    repaintState();
  }

  private void repaintState() {
    JComponent w = coloured();
    if (normal == null) normal = w.getBackground();
    Color c = !valid() ? INVALID : state.colour;
    w.setBackground(c != null ? c : normal);
    String tip = Texts.get("state." + state.name().toLowerCase());
    String about = about();
    w.setToolTipText(about == null ? tip : "<html>" + about + "<br>" + tip + "</html>");
    listeners.forEach(Runnable::run);
  }
}
