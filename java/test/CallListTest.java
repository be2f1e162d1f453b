import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.time.Duration;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The incoming call list and the connection list, filled by the simulator's indications. */
class CallListTest {
  private static final String MODEL = "Datis K200 DSL";
  private static final NbCapi nb = new NbCapi();
  private static Sim sim;
  private static Path log;
  private static int[] beforeInit;

  @BeforeAll
  static void start() throws Exception {
    // Before InitPort the lists do not exist.
    beforeInit = new int[] {
      nb.GetAnzahlAnrufer(),
      nb.GetAnruferListe(new int[1], null, new String[1], null, new String[1]),
      nb.LoescheAnruferDaten(0, 1),
      nb.LoescheAnruferDaten(3, 1),
      nb.GetAnzahlVerbindungsdaten(),
      nb.GetVerbindungsdaten(new int[] {1}, new int[1], new String[1], new String[1], new String[1]),
      nb.LoescheVerbindungsDaten(0, 1),
    };
    log = World.enableDebugLog(MODEL);
    sim = new Sim(1);
    assertEquals(0, nb.InitPort(1, 0));
  }

  @AfterAll
  static void stop() throws Exception {
    assertEquals(-1, nb.Exit());
    sim.close();
  }

  @Test
  void withoutTheListsEachEntryPointGivesItsCode() {
    assertArrayEquals(new int[] {-1, -1, -2, -1, -1, -2, -2}, beforeInit);
  }

  /** Waits until the incoming call list holds `n` records. */
  private static void awaitCalls(int n) throws Exception {
    for (int i = 0; i < 200 && nb.GetAnzahlAnrufer() != n; i++) Thread.sleep(20);
    assertEquals(n, nb.GetAnzahlAnrufer());
  }

  private static void awaitCharges(int n) throws Exception {
    for (int i = 0; i < 200 && nb.GetAnzahlVerbindungsdaten() != n; i++) Thread.sleep(20);
    assertEquals(n, nb.GetAnzahlVerbindungsdaten());
  }

  /** Rings the calls one after the other (extension, number), each followed by idle. */
  private static void ring(String[][] calls) throws Exception {
    int before = nb.GetAnzahlAnrufer();
    for (String[] c : calls) {
      sim.ok("ring " + c[0] + " " + c[1]);
      sim.ok("idle " + c[0]);
      awaitCalls(++before);
    }
  }

  private static void clearCalls() throws Exception {
    int n = nb.GetAnzahlAnrufer();
    if (n > 0) assertEquals(n, nb.LoescheAnruferDaten(0, n));
    assertEquals(0, nb.GetAnzahlAnrufer());
  }

  @Test
  void rungCallsAppearWithSlotTimeAndNumber() throws Exception {
    clearCalls();
    LocalDateTime before = LocalDateTime.now().withNano(0);
    ring(new String[][] {{"0", "0301234567"}, {"2", "5550002"}, {"3", "+49891234"}});
    LocalDateTime after = LocalDateTime.now();
    int[] slots = {-9, -9, -9, -9};
    int[] second = {7};
    int[] fourth = {8};
    String[] times = new String[4];
    String[] numbers = new String[4];
    assertEquals(0, nb.GetAnruferListe(slots, second, times, fourth, numbers));
    // Calls of one second list in either order: compare them sorted.
    List<String> got = new ArrayList<>();
    for (int i = 0; i < 3; i++) got.add(slots[i] + ":" + numbers[i]);
    got.sort(null);
    assertEquals(List.of("0:0301234567", "2:5550002", "3:+49891234"), got);
    assertEquals(-9, slots[3], "nothing beyond the records");
    assertEquals(null, times[3]);
    assertEquals(7, second[0], "the second array is not touched");
    assertEquals(8, fourth[0], "the fourth array is not touched");
    DateTimeFormatter f = DateTimeFormatter.ofPattern("dd.MM.yyyy HH:mm:ss");
    for (int i = 0; i < 3; i++) {
      LocalDateTime t = LocalDateTime.parse(times[i], f);
      assertTrue(!t.isBefore(before.minusSeconds(1)) && !t.isAfter(after.plusSeconds(1)), times[i]);
    }
    // A slots array of length 1 fills index 0 only.
    int[] one = {-9};
    String[] oneTime = new String[3];
    String[] oneNumber = new String[3];
    assertEquals(0, nb.GetAnruferListe(one, null, oneTime, null, oneNumber));
    assertTrue(got.contains(one[0] + ":" + oneNumber[0]));
    assertEquals(null, oneNumber[1]);
    assertEquals(null, oneTime[1]);
    assertTrue(World.read(log).contains("Java_NbCapi_GetAnruferListe()\r\n"));
  }

  @Test
  void deletionsOfIncomingCallsGoFromTheHighestRecordDown() throws Exception {
    // {from, to, result, numbers left in record order}; each row starts from calls A, B, C.
    Object[][] cases = {
      {0, 3, 3, new String[] {}},
      {0, 4, 4, new String[] {"111", "222", "333"}},
      {3, 1, -1, new String[] {"111", "222", "333"}},
      {1, 1, 0, new String[] {"111", "222", "333"}},
      {0, 2, 2, new String[] {"333"}},
      {1, 3, 2, new String[] {"111"}},
      {1, 5, 5, new String[] {"111", "222", "333"}},
      {-1, 2, -1, new String[] {"111", "222", "333"}},
    };
    for (Object[] c : cases) {
      String name = "(" + c[0] + ", " + c[1] + ")";
      clearCalls();
      ring(new String[][] {{"1", "111"}, {"1", "222"}, {"1", "333"}});
      assertEquals((int) c[2], nb.LoescheAnruferDaten((int) c[0], (int) c[1]), name);
      String[] left = (String[]) c[3];
      assertEquals(left.length, nb.GetAnzahlAnrufer(), name);
      String[] numbers = new String[3];
      nb.GetAnruferListe(new int[3], null, new String[3], null, numbers);
      // Same second, so list order is not record order: compare as sets.
      List<String> got = new ArrayList<>(Arrays.asList(numbers).subList(0, left.length));
      got.sort(null);
      assertEquals(Arrays.asList(left), got, name);
    }
  }

  @Test
  void badArraysGiveMinusFourAndChangeNothing() throws Exception {
    int[] slots = {5, 5};
    // {slots, times, numbers}
    Object[][] cases = {
      {null, new String[2], new String[2]},
      {slots, null, new String[2]},
      {slots, new String[2], null},
      {slots, new String[1], new String[2]},
      {slots, new String[2], new String[1]},
    };
    for (Object[] c : cases) {
      assertEquals(-4, nb.GetAnruferListe((int[]) c[0], null, (String[]) c[1], null, (String[]) c[2]));
    }
    assertArrayEquals(new int[] {5, 5}, slots);
    int[] charges = {3, 3};
    assertEquals(-4, nb.GetVerbindungsdaten(new int[0], new int[1], new String[1], new String[1], new String[1]));
    assertEquals(-4, nb.GetVerbindungsdaten(charges, null, new String[2], new String[2], new String[2]));
    assertEquals(-4, nb.GetVerbindungsdaten(null, new int[2], new String[2], new String[2], new String[2]));
    assertArrayEquals(new int[] {3, 3}, charges);
  }

  /** "%01d:%02d:%02d" of a duration in seconds. */
  private static String duration(int seconds) {
    Duration d = Duration.ofSeconds(seconds);
    return String.format("%d:%02d:%02d", d.toHours(), d.toMinutesPart(), d.toSecondsPart());
  }

  @Test
  void chargesAreListedInTimeOrderUpToTheCapacityInSlotZero() throws Exception {
    int n = nb.GetAnzahlVerbindungsdaten();
    if (n > 0) assertEquals(0, nb.LoescheVerbindungsDaten(0, n));
    int[] empty = {4};
    assertEquals(-1, nb.GetVerbindungsdaten(empty, new int[4], new String[4], new String[4], new String[4]));
    // {slot, number, units, seconds, yy, mm, dd, hh, mi}, in time order.
    int[][] sent = {
      {0, 301, 3, 3725, 4, 4, 3, 9, 5},
      {1, 302, 0, 59, 4, 4, 3, 10, 0},
      {3, 303, 12, 600, 4, 5, 1, 0, 0},
      {2, 304, 65535, 36000, 5, 1, 31, 23, 59},
      {0, 305, 1, 0, 6, 12, 24, 18, 30},
    };
    for (int i = 0; i < sent.length; i++) {
      int[] s = sent[i];
      sim.ok(String.format("charge %d 0%d %d %d 32 %d %d %d %d %d",
          s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]));
      awaitCharges(i + 1);
    }
    // {capacity in slots[0], array length, result}
    int[][] cases = {{2, 5, 2}, {5, 5, 5}, {9, 6, 5}, {0, 3, 0}, {-3, 3, 0}, {4, 3, -4}};
    for (int[] c : cases) {
      String name = "capacity " + c[0] + ", arrays of " + c[1];
      int[] slots = new int[c[1]];
      Arrays.fill(slots, -9);
      slots[0] = c[0];
      int[] units = new int[c[1]];
      String[] times = new String[c[1]];
      String[] durations = new String[c[1]];
      String[] numbers = new String[c[1]];
      assertEquals(c[2], nb.GetVerbindungsdaten(slots, units, times, durations, numbers), name);
      for (int i = 0; i < c[2]; i++) {
        int[] s = sent[i];
        assertEquals(s[0] + 1, slots[i], name + " slot " + i);
        assertEquals(s[2], units[i], name + " units " + i);
        assertEquals(String.format("%02d.%02d.%04d %02d:%02d:00", s[6], s[5], 2000 + s[4], s[7], s[8]),
            times[i], name + " time " + i);
        assertEquals(duration(s[3]), durations[i], name + " duration " + i);
        assertEquals("0" + s[1], numbers[i], name + " number " + i);
      }
      for (int i = Math.max(c[2], 1); i < c[1]; i++) {
        assertEquals(-9, slots[i], name + " untouched slot " + i);
        assertEquals(null, numbers[i], name + " untouched number " + i);
      }
    }
    assertEquals("1:02:05", duration(3725));
    String text = World.read(log);
    assertTrue(text.contains("Neuer Datensatz 0 NS: 1, Start = 03.04.2004 09:05:00, Dauer 1:02:05, Nummer = 0301\r\n"));
    assertTrue(text.contains("Anzahl der Datensätze ist (5)\r\n"));
  }

  @Test
  void deletionsOfChargesReportAsSpecifiedAndKeepTheRest() throws Exception {
    // {from, to, result, numbers left in time order}; each row starts from five charges.
    Object[][] cases = {
      {2, 2, 0, new int[] {1, 2, 3, 4, 5}},
      {3, 1, -1, new int[] {1, 2, 3, 4, 5}},
      {0, 6, 6, new int[] {1, 2, 3, 4, 5}},
      {3, 5, 0, new int[] {1, 2, 3}},
      {0, 2, 0, new int[] {3, 4, 5}},
      {0, 5, 0, new int[] {}},
    };
    for (Object[] c : cases) {
      String name = "(" + c[0] + ", " + c[1] + ")";
      int n = nb.GetAnzahlVerbindungsdaten();
      if (n > 0) assertEquals(0, nb.LoescheVerbindungsDaten(0, n));
      for (int i = 1; i <= 5; i++) {
        sim.ok("charge 0 " + i + " 1 1 32 10 1 " + i + " 12 0");
        awaitCharges(i);
      }
      assertEquals((int) c[2], nb.LoescheVerbindungsDaten((int) c[0], (int) c[1]), name);
      int[] left = (int[]) c[3];
      assertEquals(left.length, nb.GetAnzahlVerbindungsdaten(), name);
      String[] numbers = new String[5];
      int[] slots = {5, 0, 0, 0, 0};
      int r = nb.GetVerbindungsdaten(slots, new int[5], new String[5], new String[5], numbers);
      assertEquals(left.length == 0 ? -1 : left.length, r, name);
      for (int i = 0; i < left.length; i++) assertEquals(String.valueOf(left[i]), numbers[i], name);
    }
    assertTrue(World.read(log).contains("Java_NbCapi_LoescheVerbindungsDaten()\r\n"));
  }

  @Test
  void listingsGiveTheRecordNumbersTheDeletionsTake() throws Exception {
    // Record 1 began after record 2: the listing (in time order) has record 2 first.
    int n = nb.GetAnzahlVerbindungsdaten();
    if (n > 0) assertEquals(0, nb.LoescheVerbindungsDaten(0, n));
    sim.ok("charge 0 0777 1 1 32 10 5 1 12 0");
    awaitCharges(1);
    sim.ok("charge 1 0666 2 2 32 10 4 1 12 0");
    awaitCharges(2);
    int[] slots = {2, 0};
    int[] records = {-9, -9};
    String[] numbers = new String[2];
    assertEquals(-4, nb.GetVerbindungsdatenNr(slots, new int[2], new String[2], new String[2], numbers, null));
    assertEquals(-4, nb.GetVerbindungsdatenNr(slots, new int[2], new String[2], new String[2], numbers, new int[1]));
    assertEquals(2, nb.GetVerbindungsdatenNr(slots, new int[2], new String[2], new String[2], numbers, records));
    assertEquals(List.of("0666", "0777"), Arrays.asList(numbers));
    assertArrayEquals(new int[] {2, 1}, records);
    assertEquals(0, nb.LoescheVerbindungsDaten(records[0] - 1, records[0]));
    String[] left = new String[2];
    assertEquals(1, nb.GetVerbindungsdaten(new int[] {2, 0}, new int[2], new String[2], new String[2], left));
    assertEquals("0777", left[0]);

    // Incoming calls: GetAnruferListeNr; GetAnruferListe leaves its second
    // array alone even when it is as long as the slots array.
    clearCalls();
    ring(new String[][] {{"1", "111"}, {"1", "222"}, {"1", "333"}});
    int[] untouched = {-9, -9, -9};
    nb.GetAnruferListe(new int[3], untouched, new String[3], null, new String[3]);
    assertArrayEquals(new int[] {-9, -9, -9}, untouched);
    int[] callRecords = new int[3];
    String[] callNumbers = new String[3];
    assertEquals(-4, nb.GetAnruferListeNr(new int[3], new String[3], callNumbers, null));
    assertEquals(-4, nb.GetAnruferListeNr(new int[3], new String[3], callNumbers, new int[2]));
    assertEquals(0, nb.GetAnruferListeNr(new int[3], new String[3], callNumbers, callRecords));
    int[] sorted = callRecords.clone();
    Arrays.sort(sorted);
    assertArrayEquals(new int[] {1, 2, 3}, sorted);
    int row = Arrays.asList(callNumbers).indexOf("222");
    assertEquals(1, nb.LoescheAnruferDaten(callRecords[row] - 1, callRecords[row]));
    String[] rest = new String[3];
    nb.GetAnruferListe(new int[3], null, new String[3], null, rest);
    List<String> got = new ArrayList<>(Arrays.asList(rest).subList(0, 2));
    got.sort(null);
    assertEquals(List.of("111", "333"), got);
  }
}
