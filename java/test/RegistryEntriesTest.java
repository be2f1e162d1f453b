import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The MSN list, the extension names and the terminal types: registry and store only. */
class RegistryEntriesTest {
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

  @Test
  void msnListRoundTripsAndCopiesAtMostTen() throws Exception {
    nb.SetAnzahlNebenstellen(2, 0);
    String[] twelve = new String[12];
    for (int i = 0; i < 12; i++) twelve[i] = "0301234" + i;
    assertEquals(0, nb.SetAlleMsn(twelve));
    String[] back = new String[12];
    back[10] = "untouched";
    assertEquals(0, nb.GetAlleMsn(back));
    for (int i = 0; i < 10; i++) assertEquals("0301234" + i, back[i], "MSN " + i);
    assertEquals("untouched", back[10], "only ten elements are written");
    assertEquals(null, back[11]);
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"MSN09\"=\"03012349\""), hive);
    assertFalse(hive.contains("MSN10"), "the array's capacity is ten");

    // A shorter array: the missing MSNs become empty texts.
    assertEquals(0, nb.SetAlleMsn(new String[] {"111", null, "333"}));
    String[] ten = new String[10];
    assertEquals(0, nb.GetAlleMsn(ten));
    assertArrayEquals(new String[] {"111", "", "333", "", "", "", "", "", "", ""}, ten);
  }

  @Test
  void namesRoundTripOutsideAsciiAndOnlyForTheFirstNExtensions() throws Exception {
    String[][] cases = {
      {"Küche", "Büro"},
      {"Ärger ß €", "\uD83D\uDE00 Smile"},  // a character outside the Basic Multilingual Plane
      {"", "nur zwei"},
    };
    nb.SetAnzahlNebenstellen(2, 0);
    for (String[] names : cases) {
      String[] four = {names[0], names[1], "drei", "vier"};
      assertEquals(0, nb.SetAnschlussBezeichnung(four), String.join("|", names));
      String[] back = {"x", "x", "x", "x"};
      assertEquals(0, nb.GetAnschlussBezeichnung(back));
      assertArrayEquals(new String[] {names[0], names[1], "x", "x"}, back, String.join("|", names));
    }
    assertFalse(World.read(World.userHive()).contains("drei"), "extension 3 is beyond N = 2");

    nb.SetAnzahlNebenstellen(4, 0);
    assertEquals(0, nb.SetAnschlussBezeichnung(new String[] {"eins"}));
    String[] back = new String[4];
    assertEquals(0, nb.GetAnschlussBezeichnung(back));
    assertArrayEquals(new String[] {"eins", "", "", ""}, back, "missing names are empty");
    nb.SetAnzahlNebenstellen(2, 0);
  }

  @Test
  void terminalTypesRoundTripPerUser() throws Exception {
    nb.SetAnzahlNebenstellen(4, 0);
    assertEquals(0, nb.SetEndGeraeteTyp(new int[] {1, 2, 3, 4}, new int[] {5, 6, 7, 8}));
    int[] t = new int[4];
    int[] tn = new int[4];
    assertEquals(0, nb.GetEndGeraeteTyp(t, tn));
    assertArrayEquals(new int[] {1, 2, 3, 4}, t);
    assertArrayEquals(new int[] {5, 6, 7, 8}, tn);
    String hive = World.read(World.userHive());
    assertTrue(hive.contains("\"GeraeteTyp4\"=dword:00000004"), hive);
    assertTrue(hive.contains("\"GeraeteTypN1\"=dword:00000005"), hive);
    assertFalse(World.read(World.machineHive()).contains("GeraeteTyp"), "no machine-wide writes");
    nb.SetAnzahlNebenstellen(2, 0);
  }
}
