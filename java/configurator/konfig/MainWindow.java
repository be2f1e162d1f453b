package konfig;

import java.awt.BorderLayout;
import java.awt.CardLayout;
import java.awt.Color;
import java.awt.Dialog;
import java.awt.Dimension;
import java.awt.GraphicsEnvironment;
import java.awt.Rectangle;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.util.List;
import javax.swing.BorderFactory;
import javax.swing.DefaultListModel;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JOptionPane;
import javax.swing.JPanel;
import javax.swing.JProgressBar;
import javax.swing.JScrollPane;
import javax.swing.ListSelectionModel;
import javax.swing.Timer;

/**
 * The configurator's window: the list of pages on the left, the page in
 * front on the right, and a status line with the connection, what the
 * library is busy with and the colours of the value states. Closing asks
 * first when changes are not applied, then remembers the window's place and
 * always runs Exit.
 */
final class MainWindow {
  private final Context ctx;
  private final JFrame frame = new JFrame();
  private final List<Page> pages;
  private final JList<String> list;
  private final JPanel cards = new JPanel(new CardLayout());
  private final JLabel connection = new JLabel(" ");
  private final JLabel busy = new JLabel(" ");
  private final JProgressBar busyBar = new JProgressBar();
  private final Timer busyClock;
  private final Runnable closed;
  private final DialogPresenter presenter;
  private long busySince;
  private String job = " ";  // what the worker does now
  private long jobSince;
  private JLabel closingText;
  private boolean rectRestored;
  private boolean closing;

  MainWindow(Context ctx, DialogPresenter presenter, Runnable closed) {
    this.ctx = ctx;
    this.presenter = presenter;
    this.closed = closed;
    ctx.setFrame(frame);
    frame.setName("main");
    frame.setTitle(Texts.get("app.title"));
    frame.setDefaultCloseOperation(JFrame.DO_NOTHING_ON_CLOSE);
    frame.addWindowListener(new WindowAdapter() {
      @Override
      public void windowClosing(WindowEvent e) {
        requestClose();
      }
    });

    pages = Pages.all(ctx);
    DefaultListModel<String> titles = new DefaultListModel<>();
    for (Page p : pages) {
      titles.addElement(p.title());
      cards.add(p.component(), p.key());
    }
    list = new JList<>(titles);
    list.setName("pages");
    list.setSelectionMode(ListSelectionModel.SINGLE_SELECTION);
    list.addListSelectionListener(e -> {
      if (!e.getValueIsAdjusting()) showPage(list.getSelectedIndex());
    });
    // As wide as the longest title, so no page's name is cut.
    JScrollPane left = new JScrollPane(list,
        JScrollPane.VERTICAL_SCROLLBAR_AS_NEEDED, JScrollPane.HORIZONTAL_SCROLLBAR_NEVER);
    left.setPreferredSize(new Dimension(list.getPreferredSize().width + 16, 100));
    JLabel listLabel = Texts.label("app.pages", list);
    listLabel.setBorder(BorderFactory.createEmptyBorder(4, 4, 4, 4));
    JPanel side = new JPanel(new BorderLayout());
    side.add(listLabel, BorderLayout.NORTH);
    side.add(left, BorderLayout.CENTER);

    connection.setName("status.connection");
    busy.setName("status.busy");
    busyBar.setName("status.progress");
    busyBar.setVisible(false);
    busyClock = new Timer(250, e -> showBusy());
    ctx.worker().addActivity(new Worker.Activity() {
      @Override
      public void started(String what) {
        if (busySince == 0) busySince = System.nanoTime();
        job = what;
        jobSince = System.nanoTime();
        busy.setText(what);
        busyClock.start();
      }

      @Override
      public void idle() {
        busySince = 0;
        busyClock.stop();
        busy.setText(" ");
        showBar(false);
      }
    });
    ctx.onConnection(this::connectionChanged);
    ctx.connection().onAnswer(this::showConnection);

    JPanel content = new JPanel(new BorderLayout());
    content.add(side, BorderLayout.WEST);
    content.add(cards, BorderLayout.CENTER);
    content.add(statusLine(), BorderLayout.SOUTH);
    frame.setContentPane(content);
    // 1000x720, but never larger than the screen's usable area (a small or scaled screen).
    Rectangle usable = GraphicsEnvironment.getLocalGraphicsEnvironment().getMaximumWindowBounds();
    frame.setSize(Math.min(1000, usable.width), Math.min(720, usable.height));
    frame.setLocationRelativeTo(null);
    // The place of the last session, where it fits this screen (the value
    // store has it too, but only once InitPort has run).
    Rectangle last = fitting(parseRect(Connection.pcSettings().getProperty("window")));
    if (last != null) {
      frame.setBounds(last);
      rectRestored = true;
    }
    connectionChanged();
  }

  JFrame frame() {
    return frame;
  }

  /** The colours of the value states, side by side. */
  private static JComponent legend() {
    JPanel legend = new JPanel(new java.awt.FlowLayout(java.awt.FlowLayout.RIGHT, 4, 0));
    for (Value.State s : Value.State.values()) {
      JLabel l = new JLabel(Texts.get("state." + s.name().toLowerCase()));
      l.setOpaque(true);
      l.setBackground(s.colour != null ? s.colour : Color.WHITE);
      l.setBorder(BorderFactory.createCompoundBorder(
          BorderFactory.createLineBorder(Color.GRAY), BorderFactory.createEmptyBorder(1, 4, 1, 4)));
      legend.add(l);
    }
    return legend;
  }

  /**
   * The connection, what the library is busy with, the legend: one line that
   * never wraps. The connection always shows whole; a long job's text is cut
   * at the legend.
   */
  private JComponent statusLine() {
    JPanel job = new JPanel();
    job.setLayout(new javax.swing.BoxLayout(job, javax.swing.BoxLayout.X_AXIS));
    job.add(javax.swing.Box.createHorizontalStrut(12));
    busyBar.setMaximumSize(new Dimension(100, 14));
    job.add(busyBar);
    job.add(javax.swing.Box.createHorizontalStrut(6));
    job.add(busy);
    JPanel line = new JPanel(new BorderLayout());
    line.setBorder(BorderFactory.createEmptyBorder(3, 2, 3, 2));
    line.add(connection, BorderLayout.WEST);
    line.add(job, BorderLayout.CENTER);
    JComponent legend = legend();
    line.add(legend, BorderLayout.EAST);
    // Where the connection and the legend do not both fit (a small screen, a
    // long translation), the legend takes a line of its own below instead of
    // covering the connection.
    line.addComponentListener(new java.awt.event.ComponentAdapter() {
      @Override
      public void componentResized(java.awt.event.ComponentEvent e) {
        int needed = connection.getPreferredSize().width + legend.getPreferredSize().width + 24;
        Object want = line.getWidth() < needed ? BorderLayout.SOUTH : BorderLayout.EAST;
        if (((BorderLayout) line.getLayout()).getConstraints(legend) != want) {
          line.remove(legend);
          line.add(legend, want);
          line.revalidate();
        }
      }
    });
    return line;
  }

  /** Shows the window and then starts connecting. */
  void open() {
    frame.setVisible(true);
    list.setSelectedIndex(0);
    ctx.connection().start();
  }

  /** Brings page `key` to the front (for tests and screenshots as for the list). */
  void showPage(String key) {
    for (int i = 0; i < pages.size(); i++) {
      if (pages.get(i).key().equals(key)) list.setSelectedIndex(i);
    }
  }

  void searchAgain() {
    ctx.connection().searchAgain();
  }

  boolean connected() {
    return ctx.connection().connected();
  }

  List<Page> pages() {
    return pages;
  }

  private void showPage(int index) {
    if (index < 0) return;
    Page p = pages.get(index);
    for (Page other : pages) {
      if (other != p) other.hidden();
    }
    ctx.setFront(p);
    ((CardLayout) cards.getLayout()).show(cards, p.key());
    p.shown();
  }

  private void showBusy() {
    // Short calls do not flicker the bar; a long one shows it with the time taken.
    long ms = (System.nanoTime() - busySince) / 1_000_000L;
    showBar(ms >= 300);
  }

  /**
   * An indeterminate bar animates on a timer of its own even while hidden:
   * it is indeterminate only while it shows, so an idle window wakes nobody.
   */
  private void showBar(boolean show) {
    if (busyBar.isVisible() == show) return;
    busyBar.setIndeterminate(show);
    busyBar.setVisible(show);
  }

  private void connectionChanged() {
    Connection c = ctx.connection();
    frame.setTitle(Texts.get("app.title") + " – " + c.model().title);
    showConnection();
    if (c.initialised() && !rectRestored) restoreRect();
  }

  private void showConnection() {
    Connection c = ctx.connection();
    String key = !c.connected() ? "status.offline" : c.answering() ? "status.connected" : "status.lost";
    connection.setText(Texts.format(key, c.model().title));
  }

  private static final String[] RECT = {"FensterX", "FensterY", "FensterBreite", "FensterHoehe"};

  /** The window's place from the value store, once the store exists (after InitPort). */
  private void restoreRect() {
    rectRestored = true;
    ctx.worker().run(Texts.get("busy.settings"), d -> {
      int[] r = new int[4];
      for (int i = 0; i < 4; i++) r[i] = d.LeseNbInt(true, Connection.SECTION, RECT[i]);
      return r;
    }, r -> {
      Rectangle want = fitting(new Rectangle(r[0], r[1], r[2], r[3]));
      if (want != null) frame.setBounds(want);
    });
  }

  /** `r` when it is a sensible window inside the screen's usable area, else null. */
  private static Rectangle fitting(Rectangle r) {
    if (r == null) return null;
    Rectangle screen = GraphicsEnvironment.getLocalGraphicsEnvironment().getMaximumWindowBounds();
    return r.x >= 0 && r.y >= 0 && r.width >= 400 && r.height >= 300 && screen.contains(r) ? r : null;
  }

  /** "x,y,width,height" as a rectangle; null when it is not that. */
  private static Rectangle parseRect(String text) {
    if (text == null) return null;
    String[] f = text.split(",");
    if (f.length != 4) return null;
    try {
      return new Rectangle(Integer.parseInt(f[0].trim()), Integer.parseInt(f[1].trim()),
          Integer.parseInt(f[2].trim()), Integer.parseInt(f[3].trim()));
    } catch (NumberFormatException e) {
      return null;
    }
  }

  /**
   * While the window closes: what it waits for (a call still running, such as
   * loading music on hold, then Exit) and for how long, updated as it goes.
   */
  private void showClosing() {
    JDialog note = new JDialog(frame, Texts.get("closing.title"), Dialog.ModalityType.MODELESS);
    note.setName("closing");
    note.setDefaultCloseOperation(JDialog.DO_NOTHING_ON_CLOSE);
    closingText = new JLabel();
    closingText.setName("closing.text");
    JProgressBar bar = new JProgressBar();
    bar.setIndeterminate(true);
    JPanel p = new JPanel(new BorderLayout(0, 8));
    p.setBorder(BorderFactory.createEmptyBorder(12, 12, 12, 12));
    p.add(closingText, BorderLayout.CENTER);
    p.add(bar, BorderLayout.SOUTH);
    note.setContentPane(p);
    Timer clock = new Timer(250, e -> closingProgress());
    closingProgress();
    clock.start();
    note.setSize(Math.min(520, frame.getWidth()), 140);
    note.setLocationRelativeTo(frame);
    note.setVisible(true);
  }

  private void closingProgress() {
    long s = ctx.worker().idle() ? 0 : (System.nanoTime() - jobSince) / 1_000_000_000L;
    String elapsed = String.format("%d:%02d", s / 60, s % 60);
    String doing = ctx.worker().idle() ? Texts.get("busy.exit") : job;
    String text = doing.equals(Texts.get("busy.exit"))
        ? Texts.format("closing.exit", elapsed)
        : Texts.format("closing.waiting", doing, elapsed);
    closingText.setText("<html>" + text + "</html>");
  }

  boolean hasEdits() {
    return pages.stream().anyMatch(Page::hasEdits);
  }

  /** Asks about unapplied changes; then remembers the window's place, runs Exit and closes. */
  void requestClose() {
    if (closing) return;
    if (hasEdits()) {
      int answer = JOptionPane.showConfirmDialog(frame, Texts.get("close.unapplied"),
          Texts.get("close.title"), JOptionPane.YES_NO_OPTION, JOptionPane.WARNING_MESSAGE);
      if (answer != JOptionPane.YES_OPTION) return;
    }
    closing = true;
    frame.setEnabled(false);
    showClosing();
    Rectangle r = frame.getBounds();
    int[] rect = {r.x, r.y, r.width, r.height};
    Connection.storePcSetting("window", r.x + "," + r.y + "," + r.width + "," + r.height);
    boolean store = ctx.connection().initialised();
    ctx.worker().run(Texts.get("busy.exit"), d -> {
      if (store) {
        for (int i = 0; i < 4; i++) d.SpeichereNbInt(true, Connection.SECTION, RECT[i], rect[i]);
      }
      presenter.closing();
      return d.Exit();
    }, rc -> {
      frame.dispose();
      closed.run();
    });
  }
}
