import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Identification of the device through Ident. */
class IdentTest {
  private static Sim sim;
  private static Path log;
  private static final NbCapi nb = new NbCapi();

  @BeforeAll
  static void start() throws Exception {
    log = World.enableDebugLog("Datis K200 DSL");
    sim = new Sim(1);
    assertEquals(0, nb.InitPort(1, 0));
  }

  @AfterAll
  static void stop() throws Exception {
    assertEquals(-1, nb.Exit());
    sim.close();
  }

  @Test
  void identityTextsGiveTheSixFieldsOrTheirErrors() throws Exception {
    // {identity text, result, type, subtype, last update, version, version date, update file}
    String[][] cases = {
      {"$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1", "0",
       "K200", "DSL", "", "29.03.31", "17.05.04 09:30", ""},
      {"$Type: Zentrale Süd  $Version: 2.1", "0", "Zentrale Süd", "", "", "2.1", "", ""},
      {"no pair at all", "-2"},
      {"$Type: K200$Version 2", "-2"},
    };
    for (String[] c : cases) {
      sim.ok("ident " + c[0]);
      String[] fields = {"a", "b", "c", "d", "e", "f", "g"};
      int result = nb.Ident(fields);
      assertEquals(Integer.parseInt(c[1]), result, c[0]);
      if (result == 0) {
        String[] want = {c[2], c[3], c[4], c[5], c[6], c[7], "g"};
        // Fields not named by the text keep what an earlier identification gave.
        if (c[3].isEmpty()) want[1] = "DSL";
        if (c[6].isEmpty()) want[4] = "17.05.04 09:30";
        assertArrayEquals(want, fields, c[0]);
      } else {
        assertEquals("a", fields[0], "fields stay as they were: " + c[0]);
      }
    }
    assertTrue(World.read(log).contains("\r\nZentrale Süd\r\n"), "the device type as one line");
  }

  @Test
  void aSilentDeviceGivesMinusOne() throws Exception {
    sim.ok("fault silent");
    try {
      String[] fields = new String[6];
      assertEquals(-1, nb.Ident(fields));
      assertEquals(null, fields[0]);
    } finally {
      sim.ok("fault none");
    }
  }
}
