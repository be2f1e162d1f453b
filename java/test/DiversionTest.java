import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** External diversions and the MSN detection built on them. */
class DiversionTest {
  private Sim sim;
  private java.nio.file.Path log;
  private final NbCapi nb = new NbCapi();

  @BeforeEach
  void start() throws Exception {
    log = World.enableDebugLog("Datis K200 DSL");
    sim = new Sim(1, "--msns", "0301111,0302222,0303333");
    assertEquals(0, nb.InitPort(7, 0));
  }

  @AfterEach
  void stop() throws Exception {
    assertEquals(-1, nb.Exit());
    sim.close();
  }

  /** The device's diversions as "kind msn target" texts, sorted. */
  private List<String> deviceDiversions() throws Exception {
    List<String> out = new ArrayList<>();
    for (Object o : Json.list(sim.state(), "records", "externaldiversion")) {
      out.add(Json.num(o, "Kind") + " " + Json.at(o, "ExtServedNumber") + " "
          + Json.at(o, "ExtDivertNumber"));
    }
    out.sort(null);
    return out;
  }

  /** Diverts every call to `msn` (type 1, entry 0) to `target`. */
  private void divert(String msn, String target) {
    String[] msns = new String[10];
    String[] targets = new String[10];
    msns[0] = msn;
    targets[0] = target;
    assertEquals(1, nb.SetExterneRufUmleitung(msns, targets, new int[] {1}));
  }

  /** The external diversions of the settings store as the registry holds them. */
  private static String storedDiversions() throws Exception {
    String hive = World.read(World.userHive());
    int at = hive.indexOf("\\Datis K200 DSL\\Diversion]");
    assertTrue(at >= 0, hive);
    int end = hive.indexOf("\n[", at);
    return hive.substring(at, end < 0 ? hive.length() : end);
  }

  @Test
  void everyDetectionRestoresWhatTheDeviceHeldAtItsStart() throws Exception {
    divert("0301111", "0172555");
    String[] msns = new String[10];
    String[] targets = new String[10];
    assertEquals(1, nb.GetExterneRufUmleitung(msns, targets, new int[10]));
    assertEquals("0172555", targets[0]);
    divert("0301111", "0899999");
    List<String> held = List.of("0 0301111 0899999");
    assertEquals(held, deviceDiversions());
    for (int detection = 1; detection <= 2; detection++) {
      assertEquals(0, nb.StartMsnErmittlung(), "detection " + detection);
      assertEquals(0, nb.BeendeMsnErmittlung(), "detection " + detection);
      assertEquals(held, deviceDiversions(), "after detection " + detection);
    }
    assertEquals(0, nb.SaveAllSettings());
    String stored = storedDiversions();
    assertTrue(stored.contains("\"ExtServedNumber0\"=\"0301111\""), stored);
    assertTrue(stored.contains("\"ExtDivertNumber0\"=\"0899999\""), stored);
    assertTrue(stored.contains("\"ExtServedNumber1\"=\"\""), "one entry only: " + stored);
  }

  @Test
  void aSecondStartDuringADetectionKeepsTheDiversionsSavedByTheFirst() throws Exception {
    divert("0302222", "0899999");
    List<String> held = List.of("0 0302222 0899999");
    assertEquals(held, deviceDiversions());
    assertEquals(0, nb.StartMsnErmittlung());
    // The device now diverts every MSN to the detection target.
    assertTrue(deviceDiversions().stream().allMatch(d -> d.endsWith(" 12345")), deviceDiversions().toString());
    assertEquals(0, nb.StartMsnErmittlung(), "a second start goes on detecting");
    assertEquals(-2, nb.GetMsns(new String[12]), "detection still runs");
    assertEquals(0, nb.BeendeMsnErmittlung());
    assertEquals(held, deviceDiversions(), "the user's diversion, not the detection's, is back");
  }

  @Test
  void exitAndASecondInitPortEndARunningDetection() throws Exception {
    divert("0301111", "0172555");
    List<String> held = List.of("0 0301111 0172555");
    assertEquals(0, nb.StartMsnErmittlung());
    assertEquals(0, nb.InitPort(7, 0));
    assertEquals(held, deviceDiversions(), "after a second InitPort");
    assertEquals(6, nb.GetMsns(new String[12]), "no detection runs");

    assertEquals(0, nb.StartMsnErmittlung());
    assertEquals(-1, nb.Exit());
    assertEquals(held, deviceDiversions(), "after Exit");
    assertTrue(storedDiversions().contains("\"ExtDivertNumber0\"=\"0172555\""), storedDiversions());
    assertEquals(0, nb.InitPort(7, 0));
  }

  @Test
  void setSendsOnlyEntriesWithAnMsnAndGetReadsThemBack() throws Exception {
    String[] msns = new String[10];
    String[] targets = new String[10];
    int[] types = new int[10];
    msns[3] = "0302222";
    targets[3] = "0172555";
    types[3] = 1;
    msns[7] = "0303333";
    targets[7] = "0999";
    types[7] = 3;
    targets[5] = "unused";  // no MSN: not sent
    assertEquals(2, nb.SetExterneRufUmleitung(msns, targets, types));
    assertEquals(List.of("0 0302222 0172555", "2 0303333 0999"), deviceDiversions());

    String[] gotMsns = new String[10];
    String[] gotTargets = new String[10];
    int[] gotTypes = new int[10];
    assertEquals(1, nb.GetExterneRufUmleitung(gotMsns, gotTargets, gotTypes));
    Map<String, String> byMsn = new java.util.HashMap<>();
    for (int i = 0; i < 10; i++) {
      if (!gotMsns[i].isEmpty()) byMsn.put(gotMsns[i], gotTargets[i] + " " + gotTypes[i]);
    }
    assertEquals(Map.of("0302222", "0172555 1", "0303333", "0999 3"), byMsn);

    sim.ok("fault silent");
    assertEquals(0, nb.GetExterneRufUmleitung(gotMsns, gotTargets, gotTypes), "no answer");
    assertEquals(0, nb.SetExterneRufUmleitung(msns, targets, types), "nothing confirmed");
    sim.ok("fault none");

    // Exit logs what was written since InitPort between its two marker lines.
    assertEquals(-1, nb.Exit());
    String text = World.read(log);
    int from = text.indexOf("Start Gesammelte ExDiv Texte:");
    int to = text.indexOf("Ende: Gesammelte ExDiv Texte:");
    assertTrue(from >= 0 && to > from, text);
    String gathered = text.substring(from, to);
    assertTrue(gathered.contains("SetExtDivertData( 0302222, 0172555, Type = 1 )"), gathered);
    assertTrue(gathered.contains("SetExtDivertData( 0303333, 0999, Type = 3 )"), gathered);
    assertTrue(text.contains("Msn (0303333), Ziel (0999), Typ (3) Ergebnis 1"), text);
    assertEquals(0, nb.InitPort(7, 0));
  }

  @Test
  void msnDetectionFindsTheLineMsnsAndRestoresTheSavedDiversions() throws Exception {
    divert("0301111", "0172 555");

    assertEquals(0, nb.StartMsnErmittlung());
    assertTrue(deviceDiversions().stream().allMatch(d -> d.startsWith("1 ") && d.endsWith(" 12345")),
        "every MSN diverted to 12345 with kind 1: " + deviceDiversions());
    // The reports arrive on the reader thread after the query.
    String[] found = new String[10];
    long until = System.currentTimeMillis() + 10_000;
    do {
      assertEquals(0, nb.GetAlleMsn(found));
      if (Arrays.stream(found).filter(s -> !s.isEmpty()).count() == 3) break;
      Thread.sleep(50);
    } while (System.currentTimeMillis() < until);
    assertEquals(new TreeSet<>(List.of("0301111", "0302222", "0303333")),
        new TreeSet<>(Arrays.stream(found).filter(s -> !s.isEmpty()).toList()), Arrays.toString(found));
    assertEquals(-2, nb.GetMsns(new String[12]), "the assignment is refused during detection");

    assertEquals(0, nb.BeendeMsnErmittlung());
    // The saved diversion is sent again with its target reduced to digits.
    assertEquals(List.of("0 0301111 0172555"), deviceDiversions());
    assertEquals(6, nb.GetMsns(new String[12]), "detection is over");
    String[] registry = new String[10];
    assertEquals(0, nb.SetAlleMsn(new String[] {"a"}));
    assertEquals(0, nb.GetAlleMsn(registry));
    assertEquals("a", registry[0], "the list comes from the registry again");
  }

  @Test
  void endingADetectionWithoutSavedEntriesStillSendsEntryZero() throws Exception {
    assertEquals(0, nb.StartMsnErmittlung());
    long before = sim.received().stream().filter(h -> h.startsWith("ff88")).count();
    assertEquals(0, nb.BeendeMsnErmittlung());
    long after = sim.received().stream().filter(h -> h.startsWith("ff88")).count();
    assertEquals(6, after - before, "clearing every MSN, then saved entry 0: three records each");
    assertEquals(List.of(), deviceDiversions(), "entry 0 (empty MSN, type 0) clears every MSN");
  }
}
