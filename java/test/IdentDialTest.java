import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Identification of the device, dialling and hanging up. */
class IdentDialTest {
  private static Path log;
  private static Session session;
  private static Sim sim;
  private static NbCapi nb;

  @BeforeAll
  static void start() throws Exception {
    log = World.enableDebugLog("Datis K200 DSL");
    session = new Session(1);
    sim = session.sim;
    nb = session.nb;
  }

  @AfterAll
  static void stop() throws Exception {
    session.close();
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

  private static String hex(String ascii) {
    StringBuilder b = new StringBuilder();
    for (byte c : ascii.getBytes(StandardCharsets.ISO_8859_1)) b.append(String.format("%02x", c));
    return b.toString();
  }

  @Test
  void dialDataCarriesTheExtensionAndTheZeroPaddedNumberThenWaits() throws Exception {
    String n25 = "0123456789012345678901234";
    // {extension argument, number, expected payload, expected result}
    Object[][] cases = {
      {2, "0123456789", "ff8002" + hex("0123456789") + "00".repeat(10), 0},
      {1, n25, "ff8001" + hex(n25) + "00".repeat(5), 0},
      {0x103, "12345678901234567890", "ff8003" + hex("12345678901234567890"), 0},
    };
    for (Object[] c : cases) {
      long start = System.nanoTime();
      int result = nb.Waehle((int) c[0], 0, (String) c[1]);
      long ms = (System.nanoTime() - start) / 1_000_000;
      assertEquals((int) c[3], result, (String) c[1]);
      List<String> rx = sim.received();
      assertEquals(c[2], rx.get(rx.size() - 1), (String) c[1]);
      assertTrue(ms >= 1000, "the 10 s pause at scale 0.1, took " + ms + " ms");
    }
    long before = sim.counter("frames_in");
    assertEquals(-4, nb.Waehle(1, 0, "0123456789012345678901234567890"), "31 characters");
    assertEquals(before, sim.counter("frames_in"), "nothing sent");
  }

  @Test
  void hangUpSendsTheExtensionAlone() throws Exception {
    assertEquals(1, nb.Auflegen(3, 0));
    List<String> rx = sim.received();
    assertEquals("ff8003", rx.get(rx.size() - 1));
    sim.ok("fault silent");
    try {
      assertEquals(0, nb.Auflegen(3, 0));
      assertEquals(-1, nb.Waehle(2, 0, "0301"), "no answer");
    } finally {
      sim.ok("fault none");
    }
  }
}
