import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** External restrictions written to the LCR source, compiled, loaded and read back. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class RestrictionTest {
  private static final String MODEL = "Datis K200 DSL";
  private static final double SCALE = 0.1;
  private static final Charset ANSI = Charset.forName("windows-1252");
  private static final NbCapi nb = new NbCapi();
  private static Sim sim;
  private static Path log;
  private static Path lcr;
  private static int[] beforeInit;

  @BeforeAll
  static void start() throws Exception {
    beforeInit = new int[] {Arrays5.filled(2, "", 0).get(), sample().set()};
    log = World.enableDebugLog(MODEL);
    lcr = World.dataFolder(MODEL).resolve(MODEL + ".lcr");
    sim = new Sim(1);
    assertEquals(0, nb.InitPort(1, 0));
  }

  @AfterAll
  static void stop() throws Exception {
    assertEquals(-1, nb.Exit());
    sim.close();
  }

  /** The arrays of one call: zone names, prefix names, prefixes, barred flags (10 per port). */
  static final class Arrays5 {
    String[] zones = new String[10];
    String[] names = new String[100];
    String[] prefixes = new String[100];
    int[] barred;
    int[] fifth = {42};

    Arrays5(int ports) {
      barred = new int[10 * ports];
    }

    static Arrays5 filled(int ports, String text, int flag) {
      Arrays5 a = new Arrays5(ports);
      Arrays.fill(a.zones, text);
      Arrays.fill(a.names, text);
      Arrays.fill(a.prefixes, text);
      Arrays.fill(a.barred, flag);
      return a;
    }

    int get() {
      return nb.GetExternSperre(zones, names, prefixes, barred, fifth);
    }

    int set() {
      return nb.SetExternSperre(zones, names, prefixes, barred, fifth);
    }
  }

  /** A restriction set over two extensions: zone 0 two prefixes, zone 3 three, zone 7 unnamed. */
  private static Arrays5 sample() {
    Arrays5 a = new Arrays5(2);
    Arrays.fill(a.zones, "");
    Arrays.fill(a.names, "");
    Arrays.fill(a.prefixes, "");
    a.zones[0] = "Ortsnetz";
    a.zones[3] = "Mobilfunk Überall";
    a.zones[9] = "Sonderrufnummern und Auskünfte, viel zu lang";
    a.prefixes[0] = "030";
    a.names[0] = "Berlin";
    a.prefixes[1] = "040";
    a.names[1] = "Hamburg";
    // Places 30, 32 and 39: the empty place 31 is left out, the order stays.
    a.prefixes[30] = "0172";
    a.names[30] = "D2";
    a.prefixes[32] = "0171";
    a.names[32] = "D1";
    a.prefixes[39] = "0176";
    a.names[39] = "O2";
    a.prefixes[70] = "0900";
    a.names[70] = "";
    a.barred[3] = 1;      // port 1, zone 3
    a.barred[7] = 5;      // port 1, zone 7 (any value but 0 bars)
    a.barred[10 + 9] = 1; // port 2, zone 9
    return a;
  }

  @Test
  @Order(1)
  void beforeInitPortBothGiveMinusOne() {
    assertArrayEquals(new int[] {-1, -1}, beforeInit);
  }

  @Test
  @Order(1)
  void withoutFileOrRegistryValueGetLeavesTheArrays() {
    Arrays5 a = Arrays5.filled(2, "keep", 7);
    assertEquals(0, a.get());
    assertArrayEquals(Arrays5.filled(2, "keep", 7).zones, a.zones);
    assertArrayEquals(Arrays5.filled(2, "keep", 7).barred, a.barred);
  }

  private static long updates() throws Exception {
    return Json.list(sim.state(), "updates").size();
  }

  @Test
  @Order(2)
  void setThenGetGivesTheSameRestrictions() throws Exception {
    long before = updates();
    Arrays5 in = sample();
    int waited = in.set();
    assertTrue(waited >= 3 && waited <= 20, "seconds waited: " + waited);
    // The table went to the device as one restriction table update.
    List<Object> got = Json.list(sim.state(), "updates");
    assertEquals(before + 1, got.size());
    assertEquals(4, Json.num(got.get(got.size() - 1), "type"));
    assertEquals(Boolean.TRUE, Json.at(got.get(got.size() - 1), "complete"));
    assertTrue(Files.exists(World.dataFolder(MODEL).resolve(MODEL + ".dat")));

    Arrays5 out = Arrays5.filled(2, "old", 9);
    assertEquals(0, out.get());
    String[] zones = in.zones.clone();
    zones[9] = "Sonderrufnummern und Auskünfte"; // cut to 30 characters
    assertArrayEquals(zones, out.zones);
    String[] prefixes = new String[100];
    String[] names = new String[100];
    Arrays.fill(prefixes, "");
    Arrays.fill(names, "");
    String[][] placed = {{"0", "030", "Berlin"}, {"1", "040", "Hamburg"}, {"30", "0172", "D2"},
                         {"31", "0171", "D1"}, {"32", "0176", "O2"}, {"70", "0900", ""}};
    for (String[] p : placed) {
      prefixes[Integer.parseInt(p[0])] = p[1];
      names[Integer.parseInt(p[0])] = p[2];
    }
    assertArrayEquals(prefixes, out.prefixes);
    assertArrayEquals(names, out.names);
    int[] barred = new int[20];
    barred[3] = 1;
    barred[7] = 1;
    barred[19] = 1;
    assertArrayEquals(barred, out.barred);
    assertArrayEquals(new int[] {42}, out.fifth, "the fifth array is not used");

    // With two extensions, ports 3 and 4 are written without zones.
    String text = Files.readString(lcr, ANSI);
    String restrictions = text.substring(text.indexOf("[Restriction]"), text.indexOf("[", text.indexOf("[Restriction]") + 1));
    assertEquals(List.of("[Restriction]", "1 3 7;", "2 9;", "3;", "4;"),
        Arrays.asList(restrictions.strip().split("\r\n")));
    assertTrue(text.contains("### Mobilfunk Überall"), "zone names as the [Time] records' names");
    String lines = World.read(log);
    assertTrue(lines.contains("Make_LCRTable = 0\r\n"));
    assertTrue(lines.contains("Java_NbCapi_SetExternSperre() Settingsdatei "));
  }

  @Test
  @Order(3)
  void aZoneOfTwelvePrefixesDeliversItsFirstTen() throws Exception {
    String text = Files.readString(lcr, ANSI);
    StringBuilder extra = new StringBuilder();
    for (int i = 0; i < 10; i++) extra.append("0" + (551 + i) + "\t0\tExtra " + i + ";\r\n");
    int at = text.indexOf("[Area]") + "[Area]\r\n".length();
    Files.writeString(lcr, text.substring(0, at) + extra + text.substring(at), ANSI);
    Arrays5 out = Arrays5.filled(2, "old", 9);
    assertEquals(0, out.get());
    for (int j = 0; j < 10; j++) {
      assertEquals("0" + (551 + j), out.prefixes[j], "place " + j);
      assertEquals("Extra " + j, out.names[j], "place " + j);
    }
    assertEquals("0172", out.prefixes[30], "other zones keep theirs");
  }

  @Test
  @Order(4)
  void compilationFailuresStartNoUpdate() throws Exception {
    // {case, prefix of zone 1 place 0, prefix of place 1, result}
    String[][] cases = {
      {"prefix not starting with a digit", "x12", "", "-13"},
      {"number given twice", "089", "089", "-12"},
    };
    for (String[] c : cases) {
      long before = updates();
      long framesBefore = sim.counter("frames_in");
      Arrays5 in = sample();
      in.prefixes[10] = c[1];
      in.names[10] = "A";
      in.prefixes[11] = c[2];
      in.names[11] = "B";
      assertEquals(Integer.parseInt(c[3]), in.set(), c[0]);
      assertEquals(before, updates(), c[0]);
      assertEquals(framesBefore, sim.counter("frames_in"), c[0] + ": nothing sent");
    }
    assertTrue(World.read(log).contains("Make_LCRTable = -13\r\n"));
  }

  @Test
  @Order(5)
  void badArraysGiveMinusFour() {
    Arrays5 ok = sample();
    Object[][] cases = {
      {null, ok.names, ok.prefixes, ok.barred},
      {new String[9], ok.names, ok.prefixes, ok.barred},
      {ok.zones, new String[99], ok.prefixes, ok.barred},
      {ok.zones, ok.names, null, ok.barred},
      {ok.zones, ok.names, ok.prefixes, new int[19]},
    };
    for (int i = 0; i < cases.length; i++) {
      Object[] c = cases[i];
      assertEquals(-4, nb.GetExternSperre((String[]) c[0], (String[]) c[1], (String[]) c[2], (int[]) c[3], null), "get " + i);
      assertEquals(-4, nb.SetExternSperre((String[]) c[0], (String[]) c[1], (String[]) c[2], (int[]) c[3], null), "set " + i);
    }
  }

  @Test
  @Order(6)
  void theRegistryNamesTheFileWhenTheSettingsFileIsGone() throws Exception {
    // The file the settings name is gone: the machine-wide value names another.
    Path moved = World.root().resolve("elsewhere.lcr");
    Files.move(lcr, moved);
    assertEquals(0, nb.SpeichereNbString(false, "Files", "LcrFile", moved.toString()));
    Arrays5 out = Arrays5.filled(2, "old", 9);
    assertEquals(0, out.get());
    assertEquals("Ortsnetz", out.zones[0]);
    assertTrue(World.read(log).contains("Suche Datei (" + moved + ")\r\n"));
    // Gone again, and the value names a missing file: -1, arrays untouched.
    Files.move(moved, World.root().resolve("aside.lcr"));
    assertEquals(0, nb.SpeichereNbString(false, "Files", "LcrFile", World.root().resolve("gone.lcr").toString()));
    out = Arrays5.filled(2, "old", 9);
    assertEquals(-1, out.get());
    assertEquals("old", out.zones[0]);
    // A file that does not read as restrictions: -2.
    Path bogus = World.root().resolve("bogus.lcr");
    Files.writeString(bogus, "[Version]\r\n999999;\r\n[Bogus]\r\n");
    assertEquals(0, nb.SpeichereNbString(false, "Files", "LcrFile", bogus.toString()));
    assertEquals(-2, Arrays5.filled(2, "", 0).get());
    assertTrue(World.read(log).contains("Fehler beim Lesen externen Sperren(" + bogus + ")\r\n"));
  }

  @Test
  @Order(7)
  void aWorkerStillWaitingForTheRestartIsStoppedNotCutOff() throws Exception {
    // The device stays silent after the table's block for longer than the
    // 20 seconds the entry point waits.
    sim.ok("restart-ms 60000");
    Arrays5 in = sample();
    long start = System.nanoTime();
    try {
      assertEquals(20, in.set());
    } finally {
      sim.ok("restart-ms 1000");
    }
    double ms = (System.nanoTime() - start) / 1e6;
    // 20 s of waiting plus at most a second for the worker; waiting for its
    // device step would add up to 21 s more.
    assertTrue(ms < 28000 * SCALE, "the entry point did not wait for the worker's step: " + ms + " ms");
    assertTrue(World.read(log).contains("Warte auf das Ende des Extern/LCR-Updates\r\n"));
    // Once the device is back, the next restriction update runs to its end:
    // the stopped worker has been joined first and the link is intact.
    for (int i = 0; i < 200 && Boolean.TRUE.equals(Json.at(sim.state(), "restarting")); i++) {
      Thread.sleep(50);
    }
    long before = updates();
    int waited = in.set();
    assertTrue(waited >= 3 && waited < 20, "seconds waited: " + waited);
    List<Object> got = Json.list(sim.state(), "updates");
    assertEquals(before + 1, got.size());
    assertEquals(Boolean.TRUE, Json.at(got.get(got.size() - 1), "complete"));
  }

  @Test
  @Order(8)
  void anUpdateTheDeviceRefusesGivesMinusThree() throws Exception {
    sim.ok("fault status 5");
    try {
      // Not -1, which means no port object or no source file.
      assertEquals(-3, sample().set());
    } finally {
      sim.ok("fault none");
    }
  }
}
