package konfig;

import java.util.List;

/** The connections the device reported with their charges: start, duration, units, number. */
final class ConnectionsPage extends CallListPage {
  ConnectionsPage(Context ctx) {
    super(ctx, "connections");
  }

  @Override
  protected String tableFile() {
    return TableWatch.CHARGES;
  }

  @Override
  protected RowTable makeTable() {
    RowTable t = columns("connections.column.start", "connections.column.duration",
        "connections.column.units");
    t.width(2, "100:00:00");
    t.width(3, "65535");
    t.order(2, java.util.Comparator.comparingInt(ConnectionsPage::seconds));
    return t;
  }

  @Override
  protected int count(Device d) {
    return d.GetAnzahlVerbindungsdaten();
  }

  @Override
  protected int list(Device d, int capacity, List<RowTable.Row> into) {
    int[] slots = new int[capacity];
    slots[0] = capacity;
    int[] units = new int[capacity];
    int[] records = new int[capacity];
    String[] times = new String[capacity];
    String[] durations = new String[capacity];
    String[] numbers = new String[capacity];
    int n = d.GetVerbindungsdatenNr(slots, units, times, durations, numbers, records);
    if (n == -1) return 0;  // emptied since it was counted
    for (int i = 0; i < n; i++) {
      // The library counts the extensions of connections from 1.
      into.add(new RowTable.Row(records[i], slots[i], times[i],
          durations[i], units[i], numbers[i]));
    }
    return n;
  }

  /** A duration text "H:MM:SS" in seconds, for sorting. */
  static int seconds(Object text) {
    int s = 0;
    for (String part : String.valueOf(text).split(":")) {
      String digits = NumberFilter.filter(part, 0);
      s = s * 60 + (digits.isEmpty() || digits.length() > 6 ? 0 : Integer.parseInt(digits));
    }
    return s;
  }

  @Override
  protected int delete(Device d, int from, int to) {
    return d.LoescheVerbindungsDaten(from, to);
  }

  @Override
  protected boolean deleteOk(int rc, int from, int to) {
    return rc == 0;
  }
}
