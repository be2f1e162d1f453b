import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntSupplier;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** InitPort, Exit, SaveAllSettings and SetAnzahlNebenstellen; calls outside the initialised state. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class LifecycleTest {
  private final NbCapi nb = new NbCapi();

  /** Number of elements GetEndGeraeteTyp writes: the library's number of extensions. */
  private int extensions() {
    int[] types = {-9, -9, -9, -9};
    int[] typesN = {-9, -9, -9, -9};
    assertEquals(0, nb.GetEndGeraeteTyp(types, typesN));
    int n = 0;
    while (n < 4 && types[n] != -9) n++;
    return n;
  }

  private static void assertCalls(String state, Object[][] cases) {
    for (Object[] c : cases) {
      assertEquals((int) c[1], ((IntSupplier) c[2]).getAsInt(), state + ": " + c[0]);
    }
  }

  private Object[][] uninitialisedCases() {
    String[] ten = new String[10];
    return new Object[][] {
      {"SaveAllSettings", -1, (IntSupplier) nb::SaveAllSettings},
      {"GetAlleMsn", -6, (IntSupplier) () -> nb.GetAlleMsn(ten)},
      {"SetAlleMsn", -6, (IntSupplier) () -> nb.SetAlleMsn(ten)},
      {"GetAnschlussBezeichnung", -6, (IntSupplier) () -> nb.GetAnschlussBezeichnung(ten)},
      {"SetEndGeraeteTyp", -6, (IntSupplier) () -> nb.SetEndGeraeteTyp(new int[4], new int[4])},
      {"WerksEinstellungen", -6, (IntSupplier) nb::WerksEinstellungen},
      {"Ident", -6, (IntSupplier) () -> nb.Ident(new String[6])},
      {"Waehle", -6, (IntSupplier) () -> nb.Waehle(1, 0, "123")},
      {"Auflegen", -6, (IntSupplier) () -> nb.Auflegen(1, 0)},
      {"GetMsns", -6, (IntSupplier) () -> nb.GetMsns(new String[12])},
      {"SetClipClir", -6, (IntSupplier) () -> nb.SetClipClir(new boolean[4], new boolean[4],
                                                           new boolean[4], new boolean[4])},
      {"GetAnrufBeantworter", -6, (IntSupplier) nb::GetAnrufBeantworter},
      {"GetExterneRufUmleitung", -6, (IntSupplier) () -> nb.GetExterneRufUmleitung(
          new String[10], new String[10], new int[10])},
      {"StartMsnErmittlung", -6, (IntSupplier) nb::StartMsnErmittlung},
      {"BeendeMsnErmittlung", -6, (IntSupplier) nb::BeendeMsnErmittlung},
    };
  }

  @Test
  @Order(1)
  void beforeInitPortEveryEntryPointRefusesAndExitFindsNoLog() {
    assertCalls("before InitPort", uninitialisedCases());
    Object[][] store = {
      {"SpeichereNbString", -6, (IntSupplier) () -> nb.SpeichereNbString(true, "S", "N", "V")},
      {"SpeichereNbInt", -6, (IntSupplier) () -> nb.SpeichereNbInt(true, "S", "N", 1)},
      {"LeseNbInt", -6, (IntSupplier) () -> nb.LeseNbInt(true, "S", "N")},
      {"LeseNbString", -6, (IntSupplier) () -> nb.LeseNbString(true, "S", "N", "")},
    };
    assertCalls("before InitPort", store);
    assertEquals(-1, nb.Exit());
    assertEquals(-1, nb.Exit());
  }

  @Test
  @Order(2)
  void withoutDeviceAndTheUserDecliningInitPortGives255AndCreatesEverything() throws Exception {
    String model = "Datis K200 DSL";
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    PrintStream old = System.err;
    System.setErr(new PrintStream(err, true, StandardCharsets.UTF_8));
    int result;
    try {
      result = nb.InitPort(7, 0);
    } finally {
      System.setErr(old);
    }
    assertEquals(255, result);
    // The question came through NbCapi.showMessage (it writes to System.err
    // without a display); the library's own fallback writes to fd 2 instead.
    assertFalse(err.toString(StandardCharsets.UTF_8).isBlank(), "no message reached showMessage");
    assertTrue(Files.exists(World.dataFolder(model).resolve("Anrufe.dbf")));
    assertTrue(Files.exists(World.dataFolder(model).resolve("Entgelte.dbf")));
    assertEquals(-2, nb.SaveAllSettings(), "a settings object exists, the device did not confirm");
    assertTrue(Files.exists(World.settingsFolder(model).resolve(model + ".nbd")));
    assertEquals(-1, nb.Exit());
    assertCalls("after Exit", uninitialisedCases());
    // The registry store outlives Exit.
    assertEquals(0, nb.SpeichereNbInt(true, "Test", "AfterExit", 17));
    assertEquals(17, nb.LeseNbInt(true, "Test", "AfterExit"));
    assertTrue(World.read(World.userHive())
        .contains("[HKEY_CURRENT_USER\\Software\\Kemlo\\" + model + "\\Test]"));
  }

  @Test
  @Order(3)
  void modelNamesKeysFilesAndLogLines() throws Exception {
    Object[][] models = {{2, "Merak Duo SE"}, {3, "Merak Quattro"}, {7, "Datis K200 DSL"},
                         {0, "Datis K200 DSL"}};
    for (Object[] m : models) {
      int model = (int) m[0];
      String name = (String) m[1];
      Path log = World.enableDebugLog(name);
      try (Sim sim = new Sim(1)) {
        assertEquals(0, nb.InitPort(model, 99), name);
        assertEquals(0, sim.counter("saves"), name);
        assertEquals(-1, nb.Exit(), name);
        assertEquals(1, sim.counter("saves"), name + ": the save request of Exit");
      }
      Path settingsFile = World.settingsFolder(name).resolve(name + ".nbd");
      assertTrue(Files.exists(settingsFile), name);
      assertTrue(World.read(World.userHive())
          .contains("[HKEY_CURRENT_USER\\Software\\Kemlo\\" + name + "\\General]"), name);
      List<String> lines = World.logLines(log);
      String cwd = System.getProperty("user.dir");
      List<String> expected = List.of(
          "Java_NbCapi_InitPort(" + model + ") für " + name,
          "Aktuelles Verzeichnis: " + cwd,
          "Java_NbCapi_Exit()",
          "Start Gesammelte ExDiv Texte:",
          "Ende: Gesammelte ExDiv Texte:",
          "Java_NbCapi_Exit() Schreibe Settingsdatei " + settingsFile,
          "Java_NbCapi_Exit() Ende Ok");
      int at = 0;
      for (String line : lines) {
        if (at < expected.size() && line.endsWith(expected.get(at))) at++;
      }
      assertEquals(expected.size(), at,
          name + ": log lines in order, missing \"" + (at < expected.size() ? expected.get(at) : "")
              + "\" in " + lines);
    }
  }

  @Test
  @Order(4)
  void numberOfExtensionsTakesOnlyTwoOrFour() throws Exception {
    Path log = World.enableDebugLog("Merak Quattro");
    try (Sim sim = new Sim(1)) {
      assertEquals(0, nb.InitPort(3, 0));
      assertEquals(2, extensions(), "after loading");
      int[][] cases = {{3, -1, 2}, {4, 0, 4}, {0, -1, 4}, {-4, -1, 4}, {5, -1, 4}, {2, 0, 2},
                       {Integer.MAX_VALUE, -1, 2}};
      for (int[] c : cases) {
        assertEquals(c[1], nb.SetAnzahlNebenstellen(c[0], 0), "count " + c[0]);
        assertEquals(c[2], extensions(), "extensions after " + c[0]);
      }
      assertEquals(-1, nb.Exit());
    }
    String text = World.read(log);
    assertTrue(text.contains("Alte Anzahl Nebenstellen = 2: Status Fehler"), text);
    assertTrue(text.contains("Neue Anzahl Nebenstellen = 4: Status OK"), text);
    assertTrue(text.contains("Alte Anzahl Nebenstellen = 4: Status Fehler"), text);
  }

  @Test
  @Order(5)
  void saveAllSettingsWritesEvenWhenTheDeviceDoesNotConfirm() throws Exception {
    String model = "Merak Duo SE";
    Path log = World.enableDebugLog(model);
    Path settingsFile = World.settingsFolder(model).resolve(model + ".nbd");
    try (Sim sim = new Sim(1)) {
      assertEquals(0, nb.InitPort(2, 0));
      Files.deleteIfExists(settingsFile);
      assertEquals(0, nb.SaveAllSettings());
      assertEquals(1, sim.counter("saves"));
      assertTrue(Files.exists(settingsFile));
      Files.delete(settingsFile);
      sim.ok("fault silent");
      assertEquals(-2, nb.SaveAllSettings());
      assertTrue(Files.exists(settingsFile), "written although the device did not confirm");
      sim.ok("fault none");
      assertEquals(-1, nb.Exit());
    }
    String text = World.read(log);
    assertTrue(text.contains("Java_NbCapi_SaveAllSettings()"), text);
    assertTrue(text.contains("Schreibe Registry 1"), text);
    assertTrue(text.contains("Schreibe " + settingsFile + " rc = 1"), text);
  }

  @Test
  @Order(6)
  void aSecondInitPortReplacesTheFirstState() throws Exception {
    try (Sim sim = new Sim(1)) {
      assertEquals(0, nb.InitPort(2, 0));
      assertEquals(0, nb.InitPort(2, 0), "the first port object let go of the link");
      assertEquals(1, sim.counter("saves"), "the first state was shut down as by Exit");
      assertEquals(-1, nb.Exit());
    }
  }

  @Test
  @Order(7)
  void nullAndShortArraysAreRefused() throws Exception {
    try (Sim sim = new Sim(1)) {
      assertEquals(0, nb.InitPort(2, 0));
      String[] nine = new String[9];
      Object[][] cases = {
        {"GetAlleMsn null", -4, (IntSupplier) () -> nb.GetAlleMsn(null)},
        {"GetAlleMsn 9", -4, (IntSupplier) () -> nb.GetAlleMsn(nine)},
        {"SetAlleMsn null", -4, (IntSupplier) () -> nb.SetAlleMsn(null)},
        {"GetAnschlussBezeichnung 1", -4,
         (IntSupplier) () -> nb.GetAnschlussBezeichnung(new String[1])},
        {"SetAnschlussBezeichnung null", -4, (IntSupplier) () -> nb.SetAnschlussBezeichnung(null)},
        {"GetEndGeraeteTyp first null", -2,
         (IntSupplier) () -> nb.GetEndGeraeteTyp(null, new int[4])},
        {"GetEndGeraeteTyp first short", -2,
         (IntSupplier) () -> nb.GetEndGeraeteTyp(new int[1], new int[4])},
        {"GetEndGeraeteTyp second null", -1,
         (IntSupplier) () -> nb.GetEndGeraeteTyp(new int[4], null)},
        {"SetEndGeraeteTyp first null", -1,
         (IntSupplier) () -> nb.SetEndGeraeteTyp(null, new int[4])},
        {"SetEndGeraeteTyp first empty", -1,
         (IntSupplier) () -> nb.SetEndGeraeteTyp(new int[0], new int[4])},
        {"SetEndGeraeteTyp second empty", -2,
         (IntSupplier) () -> nb.SetEndGeraeteTyp(new int[4], new int[0])},
        {"Ident null", -4, (IntSupplier) () -> nb.Ident(null)},
        {"Ident 5", -4, (IntSupplier) () -> nb.Ident(new String[5])},
        {"Waehle null", -4, (IntSupplier) () -> nb.Waehle(1, 0, null)},
        {"GetMsns 5", -4, (IntSupplier) () -> nb.GetMsns(new String[5])},
        {"SetMsns null", -4, (IntSupplier) () -> nb.SetMsns(null)},
        {"GetAmtsHolung 1", -4, (IntSupplier) () -> nb.GetAmtsHolung(new boolean[1])},
        {"SetAmtsHolung null", -4, (IntSupplier) () -> nb.SetAmtsHolung(null)},
        {"SetCallWaitingProtection 1", -4,
         (IntSupplier) () -> nb.SetCallWaitingProtection(new boolean[1])},
        {"SetAnrufBeantworter null", -4, (IntSupplier) () -> nb.SetAnrufBeantworter(null)},
        {"GetAnrufBeantworterRundruf short", -4,
         (IntSupplier) () -> nb.GetAnrufBeantworterRundruf(new boolean[2], new boolean[1])},
        {"SetClipClir one short", -4, (IntSupplier) () -> nb.SetClipClir(
            new boolean[2], new boolean[2], new boolean[1], new boolean[2])},
        {"GetClipClir null", -4, (IntSupplier) () -> nb.GetClipClir(
            new boolean[2], null, new boolean[2], new boolean[2])},
        {"GetInterneRufUmleitung short", -4,
         (IntSupplier) () -> nb.GetInterneRufUmleitung(new String[2], new int[1])},
        {"SetInterneRufUmleitung null", -4,
         (IntSupplier) () -> nb.SetInterneRufUmleitung(new String[2], null)},
        {"GetKurzwahlen 39", -4,
         (IntSupplier) () -> nb.GetKurzwahlen(new String[40], new String[39])},
        {"SetKurzwahlen null", -4, (IntSupplier) () -> nb.SetKurzwahlen(null, new String[1])},
        {"GetRingLock null", -4, (IntSupplier) () -> nb.GetRingLock(null)},
        {"SetRingLock 1", -4, (IntSupplier) () -> nb.SetRingLock(new String[1])},
        {"GetMisc short", -4, (IntSupplier) () -> nb.GetMisc(null, null, null, new boolean[2],
                                                              new boolean[0])},
        {"SetMisc short", -4, (IntSupplier) () -> nb.SetMisc(new int[2], new int[2], new int[1],
                                                              new boolean[2], new boolean[2])},
        {"GetStatistikDaten 25", -4, (IntSupplier) () -> nb.GetStatistikDaten(new int[25])},
        {"GetExterneRufUmleitung 9", -4, (IntSupplier) () -> nb.GetExterneRufUmleitung(
            new String[10], new String[9], new int[10])},
        {"SetExterneRufUmleitung null", -4,
         (IntSupplier) () -> nb.SetExterneRufUmleitung(new String[10], new String[10], null)},
      };
      assertCalls("bad argument", cases);
      assertTrue(Arrays.stream(nine).allMatch(s -> s == null), "a refused array stays untouched");
      assertEquals(-1, nb.Exit());
    }
  }
}
