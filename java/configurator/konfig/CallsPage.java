package konfig;

import java.util.List;

/** The calls that rang at the extensions (the incoming call table), with the caller's number. */
final class CallsPage extends CallListPage {
  CallsPage(Context ctx) {
    super(ctx, "calls");
  }

  @Override
  protected String tableFile() {
    return TableWatch.CALLS;
  }

  @Override
  protected RowTable makeTable() {
    return columns("calls.column.time");
  }

  @Override
  protected int count(Device d) {
    return d.GetAnzahlAnrufer();
  }

  @Override
  protected int list(Device d, int capacity, List<RowTable.Row> into) {
    int[] slots = new int[capacity];
    int[] records = new int[capacity];
    String[] times = new String[capacity];
    String[] numbers = new String[capacity];
    int rc = d.GetAnruferListeNr(slots, times, numbers, records);
    if (rc < 0) return rc;
    // The list fills as many rows as there are records; the rest stay empty.
    for (int i = 0; i < capacity && times[i] != null; i++) {
      into.add(new RowTable.Row(records[i], slots[i] + 1, times[i],
          numbers[i]));
    }
    return rc;
  }

  @Override
  protected int delete(Device d, int from, int to) {
    return d.LoescheAnruferDaten(from, to);
  }

  @Override
  protected boolean deleteOk(int rc, int from, int to) {
    return rc == to - from;  // the number of records deleted
  }
}
