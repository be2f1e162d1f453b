package konfig;

import java.awt.BorderLayout;
import java.awt.CardLayout;
import java.awt.FlowLayout;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.function.IntPredicate;
import java.util.function.ToIntFunction;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.Timer;

/**
 * One page of the window. It reads its values when first shown and on
 * "Reload", writes only the groups with edited values on "Apply", and says
 * in plain words what failed. A page that needs the device shows, while there
 * is no connection, a note with "Search again" in place of its content.
 *
 * <p>A subclass builds its content in {@link #content} from {@link Group}s
 * (made with {@link #group}) and may run further library calls through
 * {@link Context#worker}. Every method runs on the event dispatch thread.
 */
public abstract class Page {
  protected final Context ctx;
  private final String key;
  private final List<Group> groups = new ArrayList<>();
  private JPanel root;
  private JLabel status;
  private JButton apply;
  private JButton reload;
  private boolean read;  // read since the connection came up
  private String outcome;  // shown in place of "Read." after the next read
  private Timer poller;    // of pollEvery, running while the page is in front

  /** `key` names the page: its title is the text "page.KEY", its components "KEY.…". */
  protected Page(Context ctx, String key) {
    this.ctx = ctx;
    this.key = key;
  }

  public final String key() {
    return key;
  }

  public String title() {
    return Texts.get("page." + key);
  }

  /** Whether the page shows the device's settings (else it works on the PC's tables alone). */
  protected boolean needsDevice() {
    return true;
  }

  /** Builds the page's form; called once, before the first read. */
  protected abstract JComponent content();

  /** Called after every read of all groups (whether each succeeded or not). */
  protected void afterRead() {}

  /** Called when the number of extensions changes: hide the columns beyond it. */
  protected void extensionsChanged(int n) {}

  /** Whether the content fills the page (a table) rather than sitting at its top left (a form). */
  protected boolean fillsPage() {
    return false;
  }

  /**
   * Calls {@link #poll} every `ms` milliseconds while the page is in front,
   * has been read and is available, and the worker has nothing else to do:
   * for pages that show what the device reports while the window is open.
   * The timer runs only while the page is in front, so a hidden page costs
   * nothing.
   */
  protected final void pollEvery(int ms) {
    poller = new Timer(ms, e -> {
      if (read && available() && ctx.worker().idle()) poll();
    });
  }

  /** A periodic check (see {@link #pollEvery}); typically a quiet worker call, then a reload. */
  protected void poll() {}

  /** Registers a group for reading and applying; returns it. */
  protected final <G extends Group> G group(G g) {
    groups.add(g);
    return g;
  }

  /** The page's panel, built on first use. */
  public final JComponent component() {
    if (root == null) build();
    return root;
  }

  private void build() {
    JComponent form = content();
    for (Group g : groups) {
      for (Value<?> v : g.values()) v.addListener(this::updateButtons);
    }
    JPanel page = new JPanel(new BorderLayout());
    if (fillsPage()) {
      page.add(form, BorderLayout.CENTER);
    } else {
      JPanel west = new JPanel(new BorderLayout());
      west.add(form, BorderLayout.WEST);
      JPanel top = new JPanel(new BorderLayout());
      top.add(west, BorderLayout.NORTH);
      JScrollPane scroll = new JScrollPane(top);
      scroll.setBorder(BorderFactory.createEmptyBorder());
      scroll.getVerticalScrollBar().setUnitIncrement(16);
      page.add(scroll, BorderLayout.CENTER);
    }
    page.add(footer(), BorderLayout.SOUTH);

    root = new JPanel(new CardLayout());
    root.setName(key);
    root.add(page, "content");
    root.add(offline(), "offline");
    extensionsChanged(ctx.extensions());
    ctx.onExtensions(this::extensionsChanged);
    ctx.onConnection(this::connectionChanged);
    connectionChanged();
    updateButtons();
  }

  private JComponent footer() {
    status = new JLabel(" ");
    status.setName(key + ".status");
    reload = Texts.button("page.reload", key + ".reload");
    reload.addActionListener(e -> reload());
    apply = Texts.button("page.apply", key + ".apply");
    apply.addActionListener(e -> apply());
    JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
    buttons.add(reload);
    if (groups.stream().anyMatch(Group::writable)) buttons.add(apply);
    JPanel f = new JPanel(new BorderLayout());
    f.setBorder(BorderFactory.createEmptyBorder(0, 8, 0, 0));
    f.add(status, BorderLayout.CENTER);
    f.add(buttons, BorderLayout.EAST);
    return f;
  }

  private JComponent offline() {
    JPanel p = new JPanel(new GridBagLayout());
    JLabel note = new JLabel(Texts.get("page.needsDevice"));
    JButton again = Texts.button("page.searchAgain", key + ".searchAgain");
    again.addActionListener(e -> ctx.connection().searchAgain());
    GridBagConstraints c = new GridBagConstraints();
    c.gridx = 0;
    c.insets = new Insets(6, 6, 6, 6);
    p.add(note, c);
    p.add(again, c);
    return p;
  }

  private boolean available() {
    return !needsDevice() || ctx.connection().connected();
  }

  private void connectionChanged() {
    ((CardLayout) root.getLayout()).show(root, available() ? "content" : "offline");
    read = false;
    if (ctx.isShowing(this)) shown();
  }

  /** The page has come to the front: the first time, its values are read. */
  public final void shown() {
    component();
    if (available() && !read) reload();
    if (poller != null) poller.start();
  }

  /** Another page has come to the front. */
  final void hidden() {
    if (poller != null) poller.stop();
  }

  /** Whether the page is in front of the window. */
  protected final boolean inFront() {
    return ctx.isShowing(this);
  }

  /** Reads the page again when it is in front and read, else the next showing reads it. */
  protected final void stale() {
    if (inFront() && available()) {
      reload();
    } else {
      read = false;
    }
  }

  /** Reads every group again; edits not yet applied are replaced by the device's values. */
  public final void reload() {
    reload(null);
  }

  /** As {@link #reload}, then shows `outcome` (what a change did) unless the read failed. */
  protected final void reload(String outcome) {
    this.outcome = outcome;
    read = true;
    List<String> failures = new ArrayList<>();
    setStatus(Texts.get("page.reading"));
    reload.setEnabled(false);
    apply.setEnabled(false);
    AtomicBoolean stop = new AtomicBoolean();
    List<String> skipped = new ArrayList<>();
    for (int i = 0; i < groups.size(); i++) {
      Group g = groups.get(i);
      boolean last = i == groups.size() - 1;
      ctx.worker().run(Texts.format("busy.read", g.what()), d -> call(stop, g::read, g::readOk, d),
          rc -> {
            if (rc == null) {
              skipped.add(g.what());
            } else {
              g.setLoaded(g.readOk(rc));
              answered(g.loaded());
              if (g.loaded()) {
                g.show();
              } else {
                failures.add(Texts.format("page.readFailed", g.what(), g.failure(rc)));
              }
            }
            if (last) {
              if (!skipped.isEmpty()) failures.add(Texts.format("page.notReadAfter", String.join(", ", skipped)));
              readDone(failures);
            }
          });
    }
    if (groups.isEmpty()) readDone(failures);
  }

  /**
   * Worker thread: one call of a series, or null when an earlier call of the
   * series failed on a page of the device: a device that does not answer takes
   * seconds per call and shows a message each time, so one failure ends the series.
   */
  private Integer call(AtomicBoolean stop, ToIntFunction<Device> call, IntPredicate ok, Device d) {
    if (stop.get()) return null;
    int rc = call.applyAsInt(d);
    if (!ok.test(rc) && needsDevice()) stop.set(true);
    return rc;
  }

  /** Tells the connection whether the device answered a call of this page. */
  private void answered(boolean ok) {
    if (needsDevice()) ctx.connection().answered(ok);
  }

  private void readDone(List<String> failures) {
    String done = outcome != null ? outcome : Texts.get("page.readDone");
    outcome = null;
    setStatus(failures.isEmpty() ? done : String.join(" ", failures));
    afterRead();
    updateButtons();
  }

  /** Reads one group again (one that a write of another group has changed on the device). */
  protected final void reread(Group g) {
    ctx.worker().run(Texts.format("busy.read", g.what()), g::read, rc -> {
      if (g.readOk(rc)) g.show();
    });
  }

  /** Writes the groups holding edited values, each with its entry point. */
  public final void apply() {
    List<Group> edited = new ArrayList<>();
    for (Group g : groups) {
      if (!g.edited()) continue;
      if (!g.loaded()) {
        setStatus(Texts.format("page.notRead", g.what()));
        return;
      }
      if (!g.valid()) {
        setStatus(Texts.get("page.invalid"));
        return;
      }
      edited.add(g);
    }
    if (edited.isEmpty()) return;
    for (Group g : edited) {
      if (!g.confirm(ctx.frame())) {
        setStatus(Texts.get("page.notApplied"));
        return;
      }
    }
    List<String> failures = new ArrayList<>();
    setStatus(Texts.get("page.writing"));
    apply.setEnabled(false);
    AtomicBoolean stop = new AtomicBoolean();
    List<String> skipped = new ArrayList<>();
    for (int i = 0; i < edited.size(); i++) {
      Group g = edited.get(i);
      boolean last = i == edited.size() - 1;
      g.collect();
      ctx.worker().run(Texts.format("busy.write", g.what()), d -> call(stop, g::write, g::writeOk, d),
          rc -> {
            if (rc == null) {
              skipped.add(g.what());
            } else if (g.writeOk(rc)) {
              answered(true);
              for (Value<?> v : g.values()) {
                if (v.edited()) v.written();
              }
              g.afterWrite();
            } else {
              // A refused write says nothing about the link: only a failed read marks it lost.
              failures.add(Texts.format("page.writeFailed", g.what(), g.failure(rc)));
            }
            if (last) {
              if (!skipped.isEmpty()) failures.add(Texts.format("page.notWrittenAfter", String.join(", ", skipped)));
              setStatus(failures.isEmpty() ? Texts.get("page.written") : String.join(" ", failures));
              updateButtons();
            }
          });
    }
  }

  /** Whether some value of the page is edited and not applied. */
  public final boolean hasEdits() {
    return groups.stream().anyMatch(Group::edited);
  }

  /** Shows `text` in the page's status line (a result, a failure in plain words). */
  protected final void setStatus(String text) {
    if (status != null) status.setText(text == null || text.isEmpty() ? " " : text);
  }

  private void updateButtons() {
    if (apply == null) return;
    apply.setEnabled(hasEdits());
    reload.setEnabled(available());
  }
}
