import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/** The address book entry points; they need no device. */
class AddrBookTest {
  private static final NbCapi nb = new NbCapi();

  private static String[] filled(int n) {
    String[] a = new String[n];
    java.util.Arrays.fill(a, "-");
    return a;
  }

  @Test
  void openListAddAndReplace() throws Exception {
    Path dir = Files.createDirectories(World.root().resolve("addr"));
    assertEquals(-1, nb.AddrGetNameTelefon(3, filled(8)), "no address book yet");
    assertEquals(-1, nb.AddrAddNameTelefon("A", "1"), "no address book yet");

    Files.writeString(dir.resolve("plain-file"), "x");
    assertEquals(-1, nb.AddrOpen(dir.resolve("plain-file/book.dbf").toString()));
    assertEquals(-2, nb.AddrGetNameTelefon(3, filled(8)), "after a failed open");
    assertEquals(-2, nb.AddrAddNameTelefon("A", "1"), "after a failed open");

    String first = dir.resolve("book.dbf").toString();
    assertEquals(0, nb.AddrOpen(first));
    assertEquals(-3, nb.AddrGetNameTelefon(3, filled(8)), "empty");
    // {name, number, result}
    String[][] adds = {
      {"", "0301", "-3"},
      {null, "0301", "-3"},
      {"Meier", "", "-4"},
      {"Meier", null, "-4"},
      {"Meier", "0301", "0"},
      {"Zander", "0303", "0"},
      {"Adler", "0302", "0"},
      {"Müller", "+49 89 123", "0"},
      {"Meier", "0999", "1"},
    };
    for (String[] a : adds) {
      assertEquals(Integer.parseInt(a[2]), nb.AddrAddNameTelefon(a[0], a[1]), a[0] + "/" + a[1]);
    }
    String[] all = {"Adler", "0302", "Meier", "0301", "Müller", "+49 89 123", "Zander", "0303"};
    // {max, array length, result, pairs expected}
    int[][] cases = {
      {0, 2, 1, 1},    // max + 1 pairs: one
      {0, 3, 1, 1},
      {1, 4, 2, 2},
      {3, 8, 4, 4},
      {9, 20, 4, 4},   // the table ends first
      {-1, 0, 0, 0},
      {1, 3, -4, 0},   // too small for max + 1 pairs: nothing written
      {2, 5, -4, 0},
      {Integer.MAX_VALUE, 8, -4, 0},
    };
    for (int[] c : cases) {
      String name = "max " + c[0] + ", length " + c[1];
      String[] out = filled(c[1]);
      assertEquals(c[2], nb.AddrGetNameTelefon(c[0], out), name);
      String[] want = filled(c[1]);
      System.arraycopy(all, 0, want, 0, 2 * c[3]);
      assertArrayEquals(want, out, name);
    }
    assertEquals(-4, nb.AddrGetNameTelefon(0, null), "no array");

    // Renaming and removing: {old name, name, number, result} in turn, then the book.
    String[][] edits = {
      {"Meier", "Bauer", "0304", "0"},
      {"Bauer", "Zander", "1", "1"},   // taken
      {"Nobody", "X", "1", "4"},
      {"", "X", "1", "-3"},
      {"Bauer", null, "1", "-3"},
      {"Bauer", "X", "", "-4"},
    };
    for (String[] e : edits) {
      assertEquals(Integer.parseInt(e[3]), nb.AddrSetNameTelefon(e[0], e[1], e[2]), e[0] + ">" + e[1]);
    }
    assertEquals(4, nb.AddrDelNameTelefon("Nobody"));
    assertEquals(-3, nb.AddrDelNameTelefon(null));
    assertEquals(0, nb.AddrDelNameTelefon("Adler"));
    String[] edited = filled(8);
    assertEquals(3, nb.AddrGetNameTelefon(3, edited));
    assertArrayEquals(new String[] {"Bauer", "0304", "Müller", "+49 89 123", "Zander", "0303", "-", "-"},
        edited);
    assertEquals(0, nb.AddrSetNameTelefon("Bauer", "Meier", "0301"));
    assertEquals(0, nb.AddrAddNameTelefon("Adler", "0302"));

    // A second open replaces the first book; the first table was closed and opens again.
    assertEquals(0, nb.AddrOpen(dir.resolve("other.dbf").toString()));
    assertEquals(-3, nb.AddrGetNameTelefon(3, filled(8)));
    assertEquals(0, nb.AddrOpen(first));
    String[] out = filled(8);
    assertEquals(4, nb.AddrGetNameTelefon(3, out));
    assertArrayEquals(all, out);

    // Exit closes and destroys the address book.
    assertEquals(-1, nb.Exit());
    assertEquals(-1, nb.AddrGetNameTelefon(3, filled(8)));
    assertEquals(-1, nb.AddrDelNameTelefon("Adler"));
    assertEquals(-1, nb.AddrSetNameTelefon("Adler", "B", "1"));
  }
}
