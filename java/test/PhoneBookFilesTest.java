import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/** The Phone book page's file import and export, and a caller's name by number. */
class PhoneBookFilesTest {
  private static final NbCapi nb = new NbCapi();

  private static String[] names(int max) {
    String[] out = new String[2 * (max + 1)];
    int n = nb.AddrGetNameTelefon(max, out);
    return java.util.Arrays.copyOf(out, Math.max(0, 2 * n));
  }

  @Test
  void importExportAndFindByNumber() throws Exception {
    Path dir = Files.createDirectories(World.root().resolve("phonebook"));
    Path vcf = dir.resolve("phone.vcf");
    Files.write(vcf, ("\uFEFFBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jürgen Mül\r\n ler\r\n"
        + "TEL;TYPE=WORK:+49 30 1234567\r\nTEL;TYPE=CELL:0171 555\r\nEND:VCARD\r\n"
        + "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Meier\r\nTEL;VALUE=uri:tel:0301\r\nEND:VCARD\r\n"
        + "BEGIN:VCARD\r\nFN:Meier\r\nTEL:0999\r\nEND:VCARD\r\n")
        .getBytes(StandardCharsets.UTF_8));
    int[] counts = new int[4];
    String[] duplicates = new String[8];
    assertEquals(-1, nb.AddrImport(vcf.toString(), null, counts, duplicates), "no book yet");
    assertEquals(-1, nb.AddrFindName("0301", new String[1]), "no book yet");
    assertEquals(0, nb.AddrOpen(dir.resolve("Adressen.dbf").toString()));

    assertEquals(0, nb.AddrImport(vcf.toString(), null, counts, duplicates));
    assertArrayEquals(new int[] {3, 0, 0, 1}, counts);
    assertArrayEquals(new String[] {"Meier", "0999", "0301", "file", null, null, null, null},
        duplicates);
    assertArrayEquals(new String[] {"Jürgen Müller", "+49 30 1234567",
                                    "Jürgen Müller (cell)", "0171 555", "Meier", "0301"}, names(9));

    // A CSV file as a spreadsheet writes it; the name already in the book is reported.
    Path csv = dir.resolve("sheet.txt");
    Files.writeString(csv, "Name,Number\r\n\"Meier\",0888\r\n\"Der \"\"Chef\"\"\",0302\r\n"
        + "Ein Name der länger ist als die vierzig Zeichen der Spalte,0303\r\n");
    String[] one = new String[4];
    assertEquals(-4, nb.AddrImport(csv.toString(), null, counts, one), "no format known");
    assertEquals(0, nb.AddrImport(csv.toString(), "csv", counts, one));
    assertArrayEquals(new int[] {2, 1, 0, 1}, counts);
    assertArrayEquals(new String[] {"Meier", "0888", "0301", "book"}, one);
    assertEquals(-4, nb.AddrImport(csv.toString(), "csv", new int[3], one));
    assertEquals(-3, nb.AddrImport(dir.resolve("none.csv").toString(), null, counts, null));
    Files.writeString(dir.resolve("bad.csv"), "Vorname;Mail\r\n");
    assertEquals(-5, nb.AddrImport(dir.resolve("bad.csv").toString(), null, counts, null));

    // Export and import into a fresh book give the same names and numbers.
    String[] before = names(9);
    Path out = dir.resolve("out.vcf");
    assertEquals(5, nb.AddrExport(out.toString(), null));
    assertEquals(-4, nb.AddrExport(dir.resolve("out.xml").toString(), null));
    assertEquals(-3, nb.AddrExport(dir.resolve("no/such/dir.csv").toString(), null));
    assertEquals(0, nb.AddrOpen(dir.resolve("Fresh.dbf").toString()));
    assertEquals(0, nb.AddrImport(out.toString(), "vcard", counts, null));
    assertArrayEquals(new int[] {5, 0, 0, 0}, counts);
    assertArrayEquals(before, names(9));

    // The caller's name by number, in whatever form either is written.
    String[] name = {"untouched"};
    assertEquals(0, nb.AddrFindName("0049301234567", name));
    assertEquals("Jürgen Müller", name[0]);
    assertEquals(0, nb.AddrFindName("0301", name));
    assertEquals("Meier", name[0]);
    assertEquals(1, nb.AddrFindName("0309", name));
    assertEquals(-3, nb.AddrFindName("", name));
    assertEquals(-4, nb.AddrFindName("0301", new String[0]));
    assertEquals(-4, nb.AddrFindName("0301", null));
  }
}
