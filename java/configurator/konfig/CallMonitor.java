package konfig;

import java.util.ArrayList;
import java.util.List;

/**
 * The call monitor: while the window is open, every call that rings at an
 * extension becomes a desktop notification with the caller's number, the
 * phone book's name for it and the extension. The library appends each
 * ringing call to the incoming call table; when {@link TableWatch} reports
 * that table changed, the records beyond those already known are new calls.
 * The user turns it off on the System page (value "AnrufMonitor" of the
 * configurator's section; on unless 0). Event dispatch thread only.
 */
final class CallMonitor {
  static final String VALUE = "AnrufMonitor";

  private final Context ctx;
  private final DesktopNotifier notifier;
  private boolean enabled = true;
  private int known = -1;  // records in the table at the last look; -1 before the first

  CallMonitor(Context ctx, DesktopNotifier notifier) {
    this.ctx = ctx;
    this.notifier = notifier;
    ctx.tables().onChange(t -> {
      if (t.equals(TableWatch.CALLS)) look();
    });
    ctx.onConnection(this::connected);
  }

  boolean enabled() {
    return enabled;
  }

  /** Switches the monitor (the setting is stored by the caller). */
  void setEnabled(boolean on) {
    enabled = on;
  }

  private void connected() {
    if (!ctx.connection().initialised()) return;
    known = -1;
    ctx.worker().run(null, d -> {
      int v = d.LeseNbInt(true, Connection.SECTION, VALUE);
      return new int[] {v, d.GetAnzahlAnrufer()};
    }, r -> {
      enabled = r[0] != 0;
      known = Math.max(r[1], 0);  // calls from before the window opened are not news
    });
  }

  /** A new call: number, phone book name (or null) and extension counted from 1. */
  private static final class Call {
    String number;
    String name;
    int extension;
  }

  private void look() {
    if (known < 0 || !ctx.connection().connected()) return;
    int before = known;
    String book = Connection.dataFolder(ctx.connection().model()).resolve(PhoneBookPage.FILE)
        .toString();
    boolean notify = enabled;
    ctx.worker().run(null, d -> {
      List<Call> calls = new ArrayList<>();
      int n = d.GetAnzahlAnrufer();
      if (n <= before || !notify) return new Object[] {n, calls};
      int[] slots = new int[n + 8];
      int[] records = new int[n + 8];
      String[] times = new String[n + 8];
      String[] numbers = new String[n + 8];
      if (d.GetAnruferListeNr(slots, times, numbers, records) < 0) return new Object[] {n, calls};
      // Listed by time text; the calls appended since are the highest record numbers.
      boolean bookOpen = d.AddrOpen(book) == 0;
      for (int i = 0; i < records.length && times[i] != null; i++) {
        if (records[i] <= before) continue;
        Call c = new Call();
        c.number = numbers[i] == null ? "" : numbers[i];
        c.extension = slots[i] + 1;
        String[] name = new String[1];
        if (bookOpen && !c.number.isEmpty() && d.AddrFindName(c.number, name) == 0) c.name = name[0];
        calls.add(c);
      }
      return new Object[] {n, calls};
    }, r -> {
      known = (Integer) r[0] >= 0 ? (Integer) r[0] : known;
      @SuppressWarnings("unchecked")
      List<Call> calls = (List<Call>) r[1];
      for (Call c : calls) show(c);
    });
  }

  private void show(Call c) {
    boolean named = c.name != null && !c.name.isEmpty();
    String summary = Texts.format("monitor.summary", named ? c.name : c.number);
    String body = named ? Texts.format("monitor.bodyNamed", c.number, c.extension)
        : Texts.format("monitor.body", c.extension);
    notifier.show(summary, body);
  }
}
