package konfig;

import java.awt.GridBagLayout;
import java.util.Arrays;
import javax.swing.BorderFactory;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;

/**
 * The quiet time of each extension (the device's ring lock): while it is on,
 * the extension does not ring from the start time to the end time. Writing
 * the times switches the quiet time of every extension on (the library sends
 * the switch on whatever the text says), so the switch is shown, not edited.
 */
final class QuietTimePage extends Page {
  private final JComponent[][] rows = new JComponent[4][];

  QuietTimePage(Context ctx) {
    super(ctx, "quiet");
  }

  /**
   * GetRingLock / SetRingLock: one text per extension, "HH:MM+HH:MM" with
   * '+' when the quiet time is on and '-' when it is off (read only).
   */
  private static class RingLocks extends Group {
    final String[] periods = new String[4];
    final FlagValue[] on = new FlagValue[4];
    final TimeValue[] from = new TimeValue[4];
    final TimeValue[] to = new TimeValue[4];

    RingLocks() {
      super("quiet.group");
      for (int n = 0; n < 4; n++) {
        on[n] = add(new FlagValue("quiet.on." + n, null));
        on[n].box().setText(Texts.format("extension", n + 1));
        on[n].box().setEnabled(false);
        from[n] = add(new TimeValue("quiet.from." + n));
        to[n] = add(new TimeValue("quiet.to." + n));
      }
    }

    @Override
    protected int read(Device d) {
      Arrays.fill(periods, null);
      return d.GetRingLock(periods);  // only the extensions worked with
    }

    @Override
    protected void show() {
      for (int n = 0; n < 4; n++) {
        String p = periods[n];
        if (p == null || p.length() < 11) continue;
        on[n].loaded(p.charAt(5) == '+');
        from[n].loaded(p.substring(0, 5));
        to[n].loaded(p.substring(6, 11));
      }
    }

    @Override
    protected void collect() {
      for (int n = 0; n < 4; n++) {
        periods[n] = from[n].shown() + '+' + to[n].shown();
      }
    }

    @Override
    protected int write(Device d) {
      return d.SetRingLock(periods);
    }
  }

  @Override
  protected JComponent content() {
    RingLocks locks = group(new RingLocks() {
      // Writing switched every quiet time on: the switches show what the device now has.
      @Override
      protected void afterWrite() {
        reread(this);
      }
    });
    JPanel p = new JPanel(new GridBagLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    Form f = new Form(p);
    f.wide(new JLabel(Texts.wrapped("quiet.explain", 600)));
    for (int n = 0; n < 4; n++) {
      rows[n] = new JComponent[] {locks.on[n].box(), new JLabel(Texts.get("quiet.from")),
          locks.from[n].spinner(), new JLabel(Texts.get("quiet.to")), locks.to[n].spinner()};
      f.row(rows[n][0], Arrays.copyOfRange(rows[n], 1, rows[n].length));
    }
    return p;
  }

  @Override
  protected void extensionsChanged(int n) {
    for (int e = 0; e < 4; e++) {
      for (JComponent c : rows[e]) c.setVisible(e < n);
    }
  }
}
