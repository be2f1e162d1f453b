import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.util.HashMap;
import java.util.Map;
import org.junit.jupiter.api.Test;

/**
 * Settings written in one JVM come back after Exit in the next one. The first
 * JVM runs at the real time scale (1), so one whole InitPort ... Exit is shown
 * with the real waits.
 */
class PersistTest {
  private static Map<String, String> results(String output) {
    Map<String, String> r = new HashMap<>();
    for (String line : output.split("\n")) {
      String[] p = line.trim().split(" ");
      if (p.length == 2) r.put(p[0], p[1]);
    }
    return r;
  }

  @Test
  void settingsSurviveExitAndASecondInitPortInANewJvm() throws Exception {
    World.Child child = World.runJvm("PersistWriter", Map.of("NBCAPI_TIME_SCALE", "1"));
    assertEquals(0, child.exit, child.output);
    Map<String, String> r = results(child.output);
    String[][] expected = {
      {"InitPort", "0"}, {"SetAnzahlNebenstellen", "0"}, {"SetAlleMsn", "0"},
      {"SetAnschlussBezeichnung", "0"}, {"SetEndGeraeteTyp", "0"}, {"SpeichereNbString", "0"},
      {"Exit", "-1"}, {"saves", "1"},
    };
    for (String[] e : expected) assertEquals(e[1], r.get(e[0]), e[0] + " in " + child.output);
    System.out.println("InitPort ... Exit at scale 1 took " + r.get("ms") + " ms");
    assertTrue(Files.exists(World.settingsFolder("Merak Duo SE").resolve("Merak Duo SE.nbd")));

    NbCapi nb = new NbCapi();
    try (Sim sim = new Sim(1)) {
      assertEquals(0, nb.InitPort(2, 0));
      assertEquals(0, nb.SetAnzahlNebenstellen(4, 0));
      String[] msns = new String[10];
      assertEquals(0, nb.GetAlleMsn(msns));
      assertArrayEquals(new String[] {"0301111", "0302222", "0303333", "", "", "", "", "", "", ""}, msns);
      String[] names = new String[4];
      assertEquals(0, nb.GetAnschlussBezeichnung(names));
      assertArrayEquals(new String[] {"Küche", "Flur \uD83D\uDCDE", "Büro", "Keller"}, names);
      int[] t = new int[4];
      int[] tn = new int[4];
      assertEquals(0, nb.GetEndGeraeteTyp(t, tn));
      assertArrayEquals(new int[] {1, 2, 3, 4}, t);
      assertArrayEquals(new int[] {4, 3, 2, 1}, tn);
      assertEquals(-1, nb.Exit());
    }
  }
}
