import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The configuration entry points against the simulated device. */
class ConfigTest {
  private static Session session;
  private static Sim sim;
  private static NbCapi nb;
  // Charge score of the device: month slot j of extension n holds 100 n + j.
  private static final int CURRENT_MONTH = 3;

  @BeforeAll
  static void start() throws Exception {
    StringBuilder months = new StringBuilder();
    for (int n = 0; n < 4; n++) {
      List<String> slots = new ArrayList<>();
      for (int j = 0; j < 12; j++) slots.add(Integer.toString(100 * n + j));
      months.append(n == 0 ? "" : ",").append("[").append(String.join(",", slots)).append("]");
    }
    String records = "{\"records\": {"
        + "\"ringlock\": {\"RingLock\": [0, 1, 0, 1], \"StartHour\": [8, 8, 25, 0],"
        + " \"StartMinute\": [0, 0, 61, 0], \"EndHour\": [18, 18, 23, 24],"
        + " \"EndMinute\": [30, 30, 59, 60]},"
        + "\"chargescore\": {\"Total\": [11, 22, 33, 44], \"CurrentMonth\": " + CURRENT_MONTH + ","
        + " \"Months\": [" + months + "]}}}";
    Path state = World.root().resolve("config-device.json");
    Files.writeString(state, records);
    session = new Session(3, "--state", state.toString());
    sim = session.sim;
    nb = session.nb;
  }

  @AfterAll
  static void stop() throws Exception {
    session.close();
  }

  @AfterEach
  void healthyAgain() throws Exception {
    sim.ok("fault none");
    nb.SetAnzahlNebenstellen(2, 0);
  }

  private static long[] device(String record, String field) throws Exception {
    return Json.list(sim.record(record), field).stream().mapToLong(o -> ((Number) o).longValue())
        .toArray();
  }

  private static String[] deviceTexts(String record, String field) throws Exception {
    return Json.list(sim.record(record), field).stream().map(o -> (String) o).toArray(String[]::new);
  }

  @Test
  void clipClirChangesTheFirstNExtensionsAndSendsAllFour() throws Exception {
    nb.SetAnzahlNebenstellen(4, 0);
    boolean[] on = {true, true, true, true};
    assertEquals(0, nb.SetClipClir(on, on, on, on));
    nb.SetAnzahlNebenstellen(2, 0);
    assertEquals(0, nb.SetClipClir(new boolean[] {false, true}, new boolean[] {true, false},
        new boolean[] {false, false}, new boolean[] {true, true}));
    assertArrayEquals(new long[] {0, 1, 1, 1}, device("clipclir", "CLIP"));
    assertArrayEquals(new long[] {1, 0, 1, 1}, device("clipclir", "CLIR"));
    assertArrayEquals(new long[] {0, 0, 1, 1}, device("clipclir", "COLP"));
    assertArrayEquals(new long[] {1, 1, 1, 1}, device("clipclir", "COLR"));
    boolean[] clip = new boolean[3], clir = new boolean[2], colp = new boolean[2], colr = new boolean[2];
    assertEquals(0, nb.GetClipClir(clip, clir, colp, colr));
    assertArrayEquals(new boolean[] {false, true, false}, clip);
    assertArrayEquals(new boolean[] {true, false}, clir);
    sim.ok("fault silent");
    boolean[] untouched = {true, true};
    assertEquals(1, nb.GetClipClir(untouched, clir, colp, colr), "a failed read gives 1");
    assertArrayEquals(new boolean[] {true, true}, untouched);
    assertEquals(-1, nb.SetClipClir(untouched, untouched, untouched, untouched));
  }

  @Test
  void answeringMachinesAndBroadcastRinging() throws Exception {
    assertEquals(0, nb.SetAnrufBeantworter(new boolean[] {true, false}));
    assertArrayEquals(new long[] {0, 1}, Arrays.copyOf(device("callwaitingtone", "CallWaitingTone"), 2));
    assertArrayEquals(new long[] {0, 1, 0, 0}, device("ringcircuit", "RingCircuit"));
    assertEquals(1, nb.GetAnrufBeantworter());

    nb.SetAnzahlNebenstellen(4, 0);
    assertEquals(0, nb.SetAnrufBeantworter(new boolean[] {true, false, true}), "missing is false");
    assertArrayEquals(new long[] {0, 1, 0, 1}, device("callwaitingtone", "CallWaitingTone"));
    assertEquals(1 + 3, nb.GetAnrufBeantworter());

    nb.SetAnzahlNebenstellen(2, 0);
    // Broadcast ringing overrides the ring circuit the machine gave.
    assertEquals(0, nb.SetAnrufBeantworterRundruf(new boolean[] {true, false}, new boolean[] {true, true}));
    assertArrayEquals(new long[] {1, 1, 0, 0}, device("ringcircuit", "RingCircuit"));
    boolean[] ab = {true, true};
    boolean[] rr = new boolean[2];
    assertEquals(0, nb.GetAnrufBeantworterRundruf(ab, rr));
    assertArrayEquals(new boolean[] {false, false}, ab, "ringing: no machine possible");
    assertArrayEquals(new boolean[] {true, true}, rr);
    assertEquals(0, nb.GetAnrufBeantworter());

    sim.ok("fault silent");
    assertEquals(-1, nb.GetAnrufBeantworter());
    assertEquals(-1, nb.GetAnrufBeantworterRundruf(ab, rr));
    assertEquals(-1, nb.SetAnrufBeantworter(new boolean[] {true}));
  }

  @Test
  void lineAccessAndCallWaitingProtection() throws Exception {
    assertEquals(0, nb.SetAmtsHolung(new boolean[] {true, false}));
    assertArrayEquals(new long[] {1, 0, 0, 0}, device("prefereddialtone", "PreferedDialtones"));
    boolean[] on = new boolean[2];
    assertEquals(0, nb.GetAmtsHolung(on));
    assertArrayEquals(new boolean[] {true, false}, on);
    assertEquals(0, nb.SetCallWaitingProtection(new boolean[] {true, true}));
    assertArrayEquals(new long[] {1, 1, 0, 0}, device("callwaitingtone", "CallWaitingTone"));
    assertEquals(0, nb.GetCallWaitingProtection(on));
    assertArrayEquals(new boolean[] {true, true}, on);

    sim.ok("fault silent");
    on = new boolean[] {true, true};
    assertEquals(-1, nb.GetAmtsHolung(on));
    assertArrayEquals(new boolean[] {false, false}, on, "filled with the zeroed values");
    on = new boolean[] {true, true};
    assertEquals(-1, nb.GetCallWaitingProtection(on));
    assertArrayEquals(new boolean[] {false, false}, on);
    assertEquals(-1, nb.SetAmtsHolung(on));
  }

  @Test
  void speedDialNamesLiveInTheRegistry() throws Exception {
    assertEquals(1, nb.SetKurzwahlen(new String[] {"0301234", "0302", "012345678901234567890"},
        new String[] {"Office", "Zuhause Ölberg", null}));
    String[] list = deviceTexts("hotdiallist", "HotDialList");
    assertEquals("0301234", list[0]);
    assertEquals("01234567890123456789", list[2], "cut to 20 characters");
    for (int i = 3; i < 40; i++) assertEquals("", list[i], "entry " + i);
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"Kurzwahl00\"=\"0301234,Office\""), hive);
    assertTrue(hive.contains("\"Kurzwahl39\"=\",\""), hive);

    String[] numbers = new String[40], names = new String[40];
    assertEquals(0, nb.GetKurzwahlen(numbers, names));
    assertEquals("Office", names[0]);
    assertEquals("Zuhause Ölberg", names[1]);
    // The device keeps 20 of the 21 digits; the text then begins with them and
    // its 21st character counts as the separator.
    assertEquals(",", names[2]);
    assertEquals("", numbers[39]);

    // The name belongs to the number only when the text begins with it.
    assertEquals(1, nb.SetKurzwahlen(new String[] {"0301235"}, new String[] {"X"}));
    assertEquals(0, nb.SpeichereNbString(true, "Kurzwahlen", "Kurzwahl00", "0301234,Office"));
    assertEquals(0, nb.GetKurzwahlen(numbers, names));
    assertEquals("0301235", numbers[0]);
    assertEquals("", names[0]);
    // A failed read is no empty list: the configurator must not save it back.
    for (String fault : new String[] {"status 5", "silent"}) {
      sim.ok("fault " + fault);
      assertEquals(0, nb.SetKurzwahlen(numbers, names), fault + ": not accepted");
      assertEquals(-1, nb.GetKurzwahlen(numbers, names), fault);
      assertEquals("0301235", numbers[0], fault + ": the arrays keep what they held");
    }
  }

  @Test
  void ringLocksAsTexts() throws Exception {
    nb.SetAnzahlNebenstellen(4, 0);
    String[] periods = new String[4];
    assertEquals(0, nb.GetRingLock(periods));
    assertArrayEquals(new String[] {"08:00-18:30", "08:00+18:30", "00:00-23:59", "00:00+00:00"},
        periods, "hours above 23 and minutes above 59 read as 0");

    nb.SetAnzahlNebenstellen(2, 0);
    assertEquals(0, nb.SetRingLock(new String[] {"08:00-18:30", "7:05x"}));
    assertArrayEquals(new long[] {1, 1, 0, 0}, device("ringlock", "RingLock"), "the switch is always on");
    assertArrayEquals(new long[] {8, 7, 0, 0}, device("ringlock", "StartHour"));
    assertArrayEquals(new long[] {0, 5, 0, 0}, device("ringlock", "StartMinute"));
    assertArrayEquals(new long[] {18, 0, 0, 0}, device("ringlock", "EndHour"));
    assertArrayEquals(new long[] {30, 0, 0, 0}, device("ringlock", "EndMinute"));

    sim.ok("fault silent");
    periods = new String[2];
    assertEquals(-1, nb.GetRingLock(periods));
    assertArrayEquals(new String[] {"00:00-00:00", "00:00-00:00"}, periods);
    assertEquals(-1, nb.SetRingLock(periods));
  }

  @Test
  void miscSwitchesAndTypes() throws Exception {
    assertEquals(0, nb.SetMisc(new int[] {1, 2}, new int[] {3, 0}, new int[] {2, 1},
        new boolean[] {true, false}, new boolean[] {false, true}));
    assertArrayEquals(new long[] {1, 2}, Arrays.copyOf(device("misc", "CallWaitingToneType"), 2));
    assertArrayEquals(new long[] {3, 0}, Arrays.copyOf(device("misc", "RingSignalType"), 2));
    assertArrayEquals(new long[] {2, 1}, Arrays.copyOf(device("misc", "FlashType"), 2));
    assertArrayEquals(new long[] {1, 0}, Arrays.copyOf(device("misc", "MiscSwitch1"), 2));
    assertArrayEquals(new long[] {0, 1}, Arrays.copyOf(device("misc", "MiscSwitch2"), 2));
    int[] a = {7, 7};
    boolean[] d = new boolean[2], e = new boolean[2];
    assertEquals(0, nb.GetMisc(a, a, a, d, e));
    assertArrayEquals(new boolean[] {true, false}, d);
    assertArrayEquals(new boolean[] {false, true}, e);
    assertArrayEquals(new int[] {7, 7}, a, "the int arrays are not written");
    sim.ok("fault silent");
    assertEquals(-1, nb.GetMisc(a, a, a, d, e));
    assertEquals(-1, nb.SetMisc(a, a, a, d, e));
  }

  @Test
  void chargeStatisticsStartWithTheMonthBeforeTheCurrentOne() throws Exception {
    for (int n : new int[] {4, 2}) {
      nb.SetAnzahlNebenstellen(n, 0);
      int[] values = new int[53];
      Arrays.fill(values, -1);
      assertEquals(0, nb.GetStatistikDaten(values));
      int[] expected = new int[53];
      Arrays.fill(expected, -1);
      int m = CURRENT_MONTH - 1;
      for (int ext = 0; ext < n; ext++) {
        expected[13 * ext] = 11 * (ext + 1);
        // Slots m-1, m-2, ..., m: for month 3 the slots 1, 0, 11, 10, ..., 2.
        for (int k = 0; k < 12; k++) expected[13 * ext + 1 + k] = 100 * ext + Math.floorMod(m - 1 - k, 12);
      }
      assertArrayEquals(expected, values, "N = " + n);
    }
    sim.ok("fault silent");
    assertEquals(-1, nb.GetStatistikDaten(new int[26]));
  }

  @Test
  void msnAssignmentCells() throws Exception {
    String[] cells = new String[14];
    cells[0] = "5551001";
    cells[2] = "123456789012345678901";  // 21 digits: cut to 20
    cells[4] = "5551002";
    cells[11] = "5551003";
    cells[12] = "beyond twelve";
    assertEquals(4, nb.SetMsns(cells));
    Object table = Json.at(sim.record("msn"), "MsnTable");
    assertEquals(List.of("5551001", "", "12345678901234567890"), Json.list(table, 0));
    assertEquals(List.of("", "5551002", ""), Json.list(table, 1));
    assertEquals(List.of("", "", "5551003"), Json.list(table, 3));
    String[] back = new String[7];
    back[6] = "untouched";
    assertEquals(6, nb.GetMsns(back));
    assertArrayEquals(new String[] {"5551001", "", "12345678901234567890", "", "5551002", "",
                                    "untouched"}, back);
    sim.ok("fault silent");
    assertEquals(-1, nb.GetMsns(back));
    assertEquals(-1, nb.SetMsns(cells));
  }

  @Test
  void internalDiversion() throws Exception {
    assertEquals(0, nb.SetInterneRufUmleitung(new String[] {"0301", "0302"}, new int[] {1, 2}));
    assertArrayEquals(new long[] {1, 2, 0, 0}, device("divertdata", "DivertType"));
    assertArrayEquals(new String[] {"0301", "0302", "", ""}, deviceTexts("divertdata", "DivertNumber"));
    String[] numbers = new String[2];
    int[] types = new int[2];
    assertEquals(0, nb.GetInterneRufUmleitung(numbers, types));
    assertArrayEquals(new String[] {"0301", "0302"}, numbers);
    assertArrayEquals(new int[] {1, 2}, types);
    sim.ok("fault status 5");
    assertEquals(-1, nb.SetInterneRufUmleitung(numbers, types), "refused");
    sim.ok("fault silent");
    assertEquals(-1, nb.SetInterneRufUmleitung(numbers, types), "no answer");
    assertEquals(-1, nb.GetInterneRufUmleitung(numbers, types));
  }
}
