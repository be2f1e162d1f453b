import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Checking update files against the device and loading firmware and music on hold. */
class UpdateTest {
  private static final String MODEL = "Datis K200 DSL";
  private static final double SCALE = 0.1;
  private static final NbCapi nb = new NbCapi();
  private static Sim sim;
  private static Path log;
  private static Path dir;
  private static int[] beforeInit;

  @BeforeAll
  static void start() throws Exception {
    dir = Files.createDirectories(World.root().resolve("updates"));
    Files.writeString(dir.resolve("early.hex"), ";K200\r\n;290332\r\n");
    beforeInit = new int[] {
      nb.IdentUpdateDatei(dir.resolve("early.hex").toString(), new String[5]),
      nb.Update(dir.resolve("early.hex").toString(), 1),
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
  void beforeInitPortBothGiveMinusSix() {
    assertArrayEquals(new int[] {-6, -6}, beforeInit);
  }

  /** FNV-1a of a block's binary records, as the simulator digests them. */
  private static String fnv(List<byte[]> records) {
    long h = 0xcbf29ce484222325L;
    for (byte[] r : records) {
      for (byte x : r) {
        h ^= x & 0xFF;
        h *= 0x100000001b3L;
      }
    }
    return String.format("%016x", h);
  }

  private static void identify(String version) throws Exception {
    sim.ok("ident $Type: K200$Subtype: DSL$Version: " + version + "$Date: 17.05.04$Time: 09:30$Update: 1");
    assertEquals(0, nb.Ident(new String[6]));
  }

  @Test
  void identUpdateDateiComparesTypeAndVersion() throws Exception {
    List<List<byte[]>> one = List.of(UpdateFiles.block(2, 1));
    Files.writeString(dir.resolve("broken.hex"), ";K200\r\n;290332\r\n:0201000011229C\r\n;block\r\n");
    Files.createDirectories(dir.resolve("folder.hex"));
    // {case, file, device version, result, type name and version text for info}
    Object[][] cases = {
      {"newer", UpdateFiles.updateFile(dir, "a.hex", "K200", "290332", one), "29.03.31", 1, "K200", "29.03.32."},
      {"same", UpdateFiles.updateFile(dir, "b.hex", "K200", "290332", one), "29.03.32", 0, "K200", "29.03.32."},
      {"older", UpdateFiles.updateFile(dir, "c.hex", "K200", "290332", one), "29.04.01", -1, "K200", "29.03.32."},
      {"major counts most", UpdateFiles.updateFile(dir, "d.hex", "K200", "300101", one), "29.99.99", 1, "K200", "30.01.01."},
      {"other device type", UpdateFiles.updateFile(dir, "e.hex", "Merak Duo SE", "290332", one), "29.03.31", -2},
      {"bad checksum", dir.resolve("broken.hex"), "29.03.31", -4},
      {"a folder", dir.resolve("folder.hex"), "29.03.31", -5},
      {"no file", dir.resolve("missing.hex"), "29.03.31", -6},
    };
    for (Object[] c : cases) {
      identify((String) c[2]);
      String[] info = {"x", "x", "x", "x", "x", "kept"};
      int result = nb.IdentUpdateDatei(c[1].toString(), info);
      assertEquals((int) c[3], result, (String) c[0]);
      if (result >= -1) {
        assertArrayEquals(new String[] {(String) c[4], "", "", (String) c[5], "", "kept"}, info, (String) c[0]);
      } else {
        assertArrayEquals(new String[] {"x", "x", "x", "x", "x", "kept"}, info, (String) c[0]);
      }
    }
    Path good = dir.resolve("a.hex");
    assertEquals(-7, nb.IdentUpdateDatei(good.toString(), new String[4]), "info too short");
    assertEquals(-7, nb.IdentUpdateDatei(good.toString(), null), "no info");
    assertEquals(-6, nb.IdentUpdateDatei(null, new String[5]), "no path");
    assertTrue(World.read(log).contains("Java_NbCapi_IdentUpdateDatei()\r\n"));
  }

  private static long updates() throws Exception {
    return Json.list(sim.state(), "updates").size();
  }

  @Test
  void firmwareUpdateSendsEveryBlockAndWaitsForTheDevice() throws Exception {
    identify("29.03.31");
    List<List<byte[]>> blocks = List.of(UpdateFiles.block(12, 2), UpdateFiles.block(5, 3));
    Path file = UpdateFiles.updateFile(dir, "fw.hex", "K200", "290332", blocks);
    long before = updates();
    long restarts = sim.counter("restarts");
    int seconds = nb.Update(file.toString(), 1);
    assertTrue(seconds >= 2, "seconds waited: " + seconds);
    Object state = sim.state();
    List<Object> got = Json.list(state, "updates");
    assertEquals(before + 2, got.size());
    for (int b = 0; b < 2; b++) {
      Object u = got.get((int) before + b);
      assertEquals(1, Json.num(u, "type"), "block " + b);
      assertEquals(blocks.get(b).size(), Json.num(u, "records"), "block " + b);
      assertEquals(Boolean.TRUE, Json.at(u, "complete"), "block " + b);
      assertEquals(fnv(blocks.get(b)), Json.at(u, "fnv1a64"), "block " + b);
    }
    assertEquals(restarts + 2, sim.counter("restarts"));
    // The update file is remembered for the identification.
    String[] fields = new String[6];
    assertEquals(0, nb.Ident(fields));
    assertEquals(file.toString(), fields[5]);
    assertTrue(World.read(log).contains(file + ", Flags = 1\r\n"));
  }

  @Test
  void unsupportedFlagsAndMissingFilesFail() throws Exception {
    long before = updates();
    // Random bytes hold no sound: refused, no block of silence sent.
    byte[] noise = new byte[40000];
    new java.util.Random(20).nextBytes(noise);
    java.nio.file.Files.write(dir.resolve("noise.wav"), noise);
    // {path, flags, result}
    Object[][] cases = {
      {dir.resolve("fw.hex").toString(), 2, -1},
      {dir.resolve("fw.hex").toString(), 0, -1},
      {dir.resolve("none.wav").toString(), 5, -2},
      {dir.resolve("none.wav").toString(), 4, -2},
      {dir.resolve("noise.wav").toString(), 5, -2},
    };
    for (Object[] c : cases) {
      assertEquals((int) c[2], nb.Update((String) c[0], (int) c[1]), c[0] + " flags " + c[1]);
    }
    assertTrue(World.read(log).contains("Nur Wartemusik unterstützt iFlags = 2\r\n"));
    // A missing firmware file fails after the first wait of two seconds.
    long start = System.nanoTime();
    assertEquals(-1, nb.Update(dir.resolve("none.hex").toString(), 1));
    assertTrue((System.nanoTime() - start) / 1e6 >= 2000 * SCALE * 0.95, "the first wait");
    assertEquals(before, updates(), "nothing reached the device");
  }

  /** Offset in the block of A-law sample i: 259 per record, after its 4-byte header. */
  private static int sampleOffset(int i) {
    return 259 * (i / 255) + 4 + i % 255;
  }

  /** Number of samples before the trailing silence (0xAA) of a music-on-hold block. */
  private static int soundLength(byte[] block) {
    int last = -1;
    for (int i = 4; i < 65535; i++) if ((block[sampleOffset(i)] & 0xFF) != 0xAA) last = i;
    return last + 1;
  }

  @Test
  void musicOnHoldFlagsChooseRateAndTypeMarker() throws Exception {
    Path tone = UpdateFiles.wave(dir, "tone.wav", 8000, 1.0);
    Path moh = World.dataFolder(MODEL).resolve("MOH.dat");
    // {flags, samples expected (one second), type marker bytes 4..7}
    int[][] cases = {
      {5, 8000, 0xAB, 0xAB},
      {115, 4000, 0xAA, 0xAA},
      {15, 8000, 0xAA, 0xAB},
      {105, 4000, 0xAB, 0xAA},
      {4, 8000, 0xAB, 0xAB},
    };
    for (int[] c : cases) {
      String name = "flags " + c[0];
      Files.deleteIfExists(moh);
      long before = updates();
      int seconds = nb.Update(tone.toString(), c[0]);
      assertTrue(seconds >= 2, name + ": " + seconds);
      byte[] block = Files.readAllBytes(moh);
      assertEquals(66572, block.length, name);
      assertArrayEquals(new byte[] {(byte) c[2], (byte) c[3], (byte) 0xAA, (byte) 0xAA},
          Arrays.copyOfRange(block, 4, 8), name);
      int length = soundLength(block);
      assertTrue(Math.abs(length - c[1]) <= c[1] / 50, name + ": " + length + " samples");
      List<Object> got = Json.list(sim.state(), "updates");
      assertEquals(before + 1, got.size(), name);
      Object u = got.get(got.size() - 1);
      assertEquals(5, Json.num(u, "type"), name);
      assertEquals(259, Json.num(u, "records"), name);
      assertEquals(66572, Json.num(u, "bytes"), name);
      assertEquals(Boolean.TRUE, Json.at(u, "complete"), name);
    }
  }

  @Test
  void aLongWaveFillsTheWholeBlock() throws Exception {
    Path longTone = UpdateFiles.wave(dir, "long.wav", 8000, 9.0);
    Path moh = World.dataFolder(MODEL).resolve("MOH.dat");
    assertTrue(nb.Update(longTone.toString(), 5) >= 2);
    byte[] block = Files.readAllBytes(moh);
    // Sample 65,535 is the short record's one data byte, just before the end record.
    // 8.192 s of 16 kHz PCM lowered to 65,536 samples, of which the filters'
    // first 22 are skipped: sound up to sample 65,513, silence after.
    assertEquals(65536 - 22, soundLength(block));
    List<Object> got = Json.list(sim.state(), "updates");
    Object u = got.get(got.size() - 1);
    assertEquals(259, Json.num(u, "records"));
    assertEquals(66572, Json.num(u, "bytes"));
    assertEquals(Boolean.TRUE, Json.at(u, "complete"));
    assertArrayEquals(new byte[] {0, 0, 0, 1}, Arrays.copyOfRange(block, 66568, 66572));
  }
}
