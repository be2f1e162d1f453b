package konfig;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The values that one pair of entry points reads and writes together, such as
 * the four CLIP/CLIR switches of every extension. A subclass holds the arrays
 * the entry points take: {@link #read} and {@link #write} run on the worker
 * thread and touch only those arrays; {@link #show} and {@link #collect} run on
 * the event dispatch thread and move them into and out of the values.
 */
public abstract class Group {
  private final String what;
  private final List<Value<?>> values = new ArrayList<>();
  private boolean loaded;  // the last read succeeded: what the values hold came from the device

  /** `whatKey`: the text naming the group in progress and failure messages. */
  protected Group(String whatKey) {
    this.what = Texts.get(whatKey);
  }

  public final String what() {
    return what;
  }

  /** Adds a value this group reads and writes; returns it. */
  public final <V extends Value<?>> V add(V v) {
    values.add(v);
    return v;
  }

  public final List<Value<?>> values() {
    return Collections.unmodifiableList(values);
  }

  /** Worker thread: the Get entry point into this group's arrays; its result. */
  protected abstract int read(Device d);

  /** Whether `rc` of {@link #read} means success (most entry points: 0 or a count). */
  protected boolean readOk(int rc) {
    return rc >= 0;
  }

  /** Event dispatch thread, after a good read: arrays into the values ({@link Value#loaded}). */
  protected abstract void show();

  /** Whether this group is written at all (a device's identity is not). */
  protected boolean writable() {
    return true;
  }

  /**
   * Event dispatch thread, before anything of the page is written: whether
   * this group may be written (a group whose write has effects beyond what
   * it shows asks the user here). `owner` owns the question's dialog.
   */
  protected boolean confirm(java.awt.Component owner) {
    return true;
  }

  /** A yes/no question of `type` in a dialog named `name` (titled with the text `name`); true for yes. */
  public static boolean ask(java.awt.Component owner, String name, String text, int type) {
    javax.swing.JOptionPane pane = new javax.swing.JOptionPane(
        "<html><body style='width: 360px'>" + text + "</body></html>",
        type, javax.swing.JOptionPane.YES_NO_OPTION);
    javax.swing.JDialog d = pane.createDialog(owner, Texts.get(name));
    d.setName(name);
    d.setVisible(true);
    d.dispose();
    return Integer.valueOf(javax.swing.JOptionPane.YES_OPTION).equals(pane.getValue());
  }

  /** Event dispatch thread, before a write: the values into the arrays. */
  protected void collect() {}

  /** Worker thread: the Set entry point from this group's arrays; its result. */
  protected int write(Device d) {
    throw new UnsupportedOperationException(what + " is read only");
  }

  /** Event dispatch thread, after a good write. */
  protected void afterWrite() {}

  /** Whether `rc` of {@link #write} means success. */
  protected boolean writeOk(int rc) {
    return rc >= 0;
  }

  /** Why `rc` is a failure, in plain words; groups with codes of their own say more. */
  protected String failure(int rc) {
    return Results.describe(rc);
  }

  /**
   * Whether the values came from a good read. A group whose read failed is
   * never written: its arrays would carry empty values over the device's own.
   */
  final boolean loaded() {
    return loaded;
  }

  final void setLoaded(boolean l) {
    loaded = l;
  }

  final boolean edited() {
    return values.stream().anyMatch(Value::edited);
  }

  final boolean valid() {
    return values.stream().allMatch(Value::valid);
  }
}
