import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.function.IntSupplier;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** The Java program's own registry values, and the factory reset. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class ValueStoreTest {
  private static final String BASE = "HKEY_CURRENT_USER\\Software\\Kemlo\\Merak Quattro\\";
  private static final String MACHINE_BASE = "HKEY_LOCAL_MACHINE\\Software\\Kemlo\\Merak Quattro\\";
  private static Session session;
  private static Sim sim;
  private static NbCapi nb;

  @BeforeAll
  static void start() throws Exception {
    session = new Session(3);
    sim = session.sim;
    nb = session.nb;
  }

  @AfterAll
  static void stop() throws Exception {
    session.close();
  }

  private static void check(Object[][] cases) {
    for (Object[] c : cases) assertEquals((int) c[1], ((IntSupplier) c[2]).getAsInt(), (String) c[0]);
  }

  @Test
  @Order(1)
  void aFreshWorldHasNoMsnValues() {
    String[] ten = new String[10];
    assertEquals(10 * 2, nb.GetAlleMsn(ten), "ten reads, each 'not found' (2)");
    assertArrayEquals(new String[] {"", "", "", "", "", "", "", "", "", ""}, ten);
  }

  @Test
  @Order(2)
  void emptyArgumentsAreRefusedBeforeTheRegistryIsTouched() throws Exception {
    String before = World.read(World.userHive());
    Object[][] cases = {
      {"string, empty section", -1, (IntSupplier) () -> nb.SpeichereNbString(true, "", "N", "v")},
      {"string, null section", -1, (IntSupplier) () -> nb.SpeichereNbString(true, null, "N", "v")},
      {"string, empty name", -2, (IntSupplier) () -> nb.SpeichereNbString(true, "S", "", "v")},
      {"string, empty value", -3, (IntSupplier) () -> nb.SpeichereNbString(true, "S", "N", "")},
      {"string, null value", -3, (IntSupplier) () -> nb.SpeichereNbString(true, "S", "N", null)},
      {"int, empty section", -1, (IntSupplier) () -> nb.SpeichereNbInt(true, "", "N", 1)},
      {"int, empty name", -2, (IntSupplier) () -> nb.SpeichereNbInt(false, "S", null, 1)},
      {"read, empty section", -1, (IntSupplier) () -> nb.LeseNbInt(true, "", "N")},
      {"read, empty name", -2, (IntSupplier) () -> nb.LeseNbInt(true, "S", "")},
      {"read, missing value", -1, (IntSupplier) () -> nb.LeseNbInt(true, "S", "Missing")},
    };
    check(cases);
    assertEquals(before, World.read(World.userHive()));
  }

  @Test
  @Order(3)
  void valuesGoToTheRootTheFirstArgumentNames() throws Exception {
    Object[][] cases = {
      {"user string", 0, (IntSupplier) () -> nb.SpeichereNbString(true, "Java\\Prefs", "Farbe", "grün")},
      {"user int", 0, (IntSupplier) () -> nb.SpeichereNbInt(true, "Java", "Size", -5)},
      {"user int back", -5, (IntSupplier) () -> nb.LeseNbInt(true, "Java", "Size")},
      {"not machine-wide", -1, (IntSupplier) () -> nb.LeseNbInt(false, "Java", "Size")},
      {"machine int", 0, (IntSupplier) () -> nb.SpeichereNbInt(false, "Java", "Width", 640)},
      {"machine int back", 640, (IntSupplier) () -> nb.LeseNbInt(false, "Java", "Width")},
      {"not per-user", -1, (IntSupplier) () -> nb.LeseNbInt(true, "Java", "Width")},
      {"update file", 0, (IntSupplier) () -> nb.SpeichereNbString(true, "Files", "UpdateFile", "/u/k.upd")},
      {"read update file", 0, (IntSupplier) () -> nb.LeseNbString(true, "any", "thing", "")},
      {"no machine-wide update file", 2, (IntSupplier) () -> nb.LeseNbString(false, null, null, null)},
    };
    check(cases);
    String user = World.read(World.userHive());
    assertTrue(user.contains("[" + BASE + "Java\\Prefs]"), user);
    assertTrue(user.contains("\"Size\"=dword:fffffffb"), user);
    String machine = World.read(World.machineHive());
    assertTrue(machine.contains("[" + MACHINE_BASE + "Java]"), machine);
    assertTrue(machine.contains("\"Width\"=dword:00000280"), machine);
  }

  /** The record count in a dBASE table's header (bytes 4 to 7, little-endian). */
  private static long dbfRecords(String file) throws Exception {
    byte[] b = Files.readAllBytes(World.dataFolder("Merak Quattro").resolve(file));
    return (b[4] & 0xFFL) | (b[5] & 0xFFL) << 8 | (b[6] & 0xFFL) << 16 | (b[7] & 0xFFL) << 24;
  }

  private static void awaitRecords(String file, long n) throws Exception {
    long until = System.currentTimeMillis() + 10_000;
    while (dbfRecords(file) != n && System.currentTimeMillis() < until) Thread.sleep(50);
    assertEquals(n, dbfRecords(file), file);
  }

  @Test
  @Order(5)
  void factoryResetClearsDeviceListsLcrFileUserKeyMsnsAndTerminalTypes() throws Exception {
    nb.SetAnzahlNebenstellen(4, 0);
    String[] msns = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    assertEquals(0, nb.SetAlleMsn(msns));
    assertEquals(0, nb.SetEndGeraeteTyp(new int[] {1, 1, 1, 1}, new int[] {2, 2, 2, 2}));
    assertEquals(0, nb.SpeichereNbInt(true, "User\\Prefs", "Size", 7));
    Path lcr = World.root().resolve("tables.lcr");
    Files.writeString(lcr, "x");
    assertEquals(0, nb.SpeichereNbString(false, "Files", "LcrFile", lcr.toString()));

    // A call and a connection reported by the device reach the two tables.
    sim.ok("ring 0 0301234");
    sim.ok("idle 0");
    sim.ok("charge 1 0309876 12 95");
    awaitRecords("Anrufe.dbf", 1);
    awaitRecords("Entgelte.dbf", 1);

    assertEquals(0, nb.WerksEinstellungen());

    assertEquals(0, dbfRecords("Anrufe.dbf"), "the call list is empty");
    assertEquals(0, dbfRecords("Entgelte.dbf"), "the charge list is empty");

    assertEquals(1, sim.counter("factory_resets"));
    assertFalse(Files.exists(lcr), "the LCR file named machine-wide is deleted");
    assertEquals(-1, nb.LeseNbInt(true, "User\\Prefs", "Size"), "the User key is gone");
    assertFalse(World.read(World.userHive()).contains(BASE + "User"));
    String[] ten = new String[10];
    assertEquals(0, nb.GetAlleMsn(ten), "the ten values exist, empty");
    assertArrayEquals(new String[] {"", "", "", "", "", "", "", "", "", ""}, ten);
    int[] t = {-9, -9, -9, -9};
    int[] tn = {-9, -9, -9, -9};
    assertEquals(0, nb.GetEndGeraeteTyp(t, tn));
    assertArrayEquals(new int[] {0, 0, 0, 0}, t);
    assertArrayEquals(new int[] {5, 5, 5, 5}, tn);
    assertEquals(0, nb.LeseNbInt(true, "CtrlGeneral", "GeraeteTyp3"));
    assertEquals(5, nb.LeseNbInt(true, "CtrlGeneral", "GeraeteTypN4"));
    nb.SetAnzahlNebenstellen(2, 0);
  }

  @Test
  @Order(6)
  void aFactoryResetTheDeviceRefusesFailsButStillResetsThePcSide() throws Exception {
    assertEquals(0, nb.SetAlleMsn(new String[] {"0301111"}));
    sim.ok("fault status 5");
    try {
      assertEquals(-1, nb.WerksEinstellungen());
    } finally {
      sim.ok("fault none");
    }
    String[] ten = new String[10];
    assertEquals(0, nb.GetAlleMsn(ten));
    assertEquals("", ten[0], "the MSN list is reset all the same");
  }
}
