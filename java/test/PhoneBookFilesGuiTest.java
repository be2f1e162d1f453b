import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.swing.JLabel;
import javax.swing.JTable;
import javax.swing.text.JTextComponent;
import org.junit.jupiter.api.Test;

/**
 * Import and export on the Phone book page, through its file chooser, with
 * files as other programs write them: a phone's vCard export (byte order
 * mark, CR LF, folded lines, several numbers per contact, a vCard 4.0 tel:
 * URI), a spreadsheet's CSV with more columns. The report names what was
 * added, cut, skipped and each duplicate; an export reads back as the book.
 */
class PhoneBookFilesGuiTest {
  private static final String LONG_NAME = "Praxis Dr. Adler und Kollegen Gemeinschaftspraxis Mitte";

  /** The phone book's rows as {name, number}, in the table's order. */
  private static List<List<String>> rows() throws Exception {
    JTable t = GuiApp.find("phonebook.table", JTable.class);
    return GuiApp.onEdt(() -> {
      List<List<String>> r = new ArrayList<>();
      for (int i = 0; i < t.getRowCount(); i++) {
        r.add(List.of(String.valueOf(t.getValueAt(i, 0)), String.valueOf(t.getValueAt(i, 1))));
      }
      return r;
    });
  }

  private static String status() throws Exception {
    return GuiApp.onEdt(() -> GuiApp.lookup("phonebook.status", JLabel.class).getText());
  }

  /** Imports `file` through the page; returns the status line and the duplicates listed. */
  private static List<String> importThroughPage(GuiSession s, Path file) throws Exception {
    GuiApp.click("phonebook.import");
    GuiApp.chooseFile("phonebook.chooser", file.toFile());
    GuiApp.waitFor("the import's report", () -> GuiApp.lookup("phonebook.importReport",
        java.awt.Window.class) != null);
    JTextComponent dup = GuiApp.lookup("phonebook.duplicates", JTextComponent.class);
    String duplicates = dup == null ? "" : GuiApp.onEdt(dup::getText);
    GuiApp.confirm("phonebook.importReport");
    s.g.waitIdle();
    return List.of(status(), duplicates);
  }

  private static void exportThroughPage(GuiSession s, Path file) throws Exception {
    GuiApp.click("phonebook.export");
    GuiApp.chooseFile("phonebook.chooser", file.toFile());
    s.g.waitIdle();
  }

  /** The records of an RFC 4180 file: fields split at commas outside quotes, "" a quote. */
  private static List<List<String>> csv(String text) {
    List<List<String>> records = new ArrayList<>();
    List<String> fields = new ArrayList<>();
    StringBuilder f = new StringBuilder();
    boolean quoted = false;
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      if (quoted) {
        if (c == '"' && i + 1 < text.length() && text.charAt(i + 1) == '"') {
          f.append('"');
          i++;
        } else if (c == '"') {
          quoted = false;
        } else {
          f.append(c);
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        fields.add(f.toString());
        f.setLength(0);
      } else if (c == '\r' && i + 1 < text.length() && text.charAt(i + 1) == '\n') {
        fields.add(f.toString());
        f.setLength(0);
        records.add(fields);
        fields = new ArrayList<>();
        i++;
      } else {
        f.append(c);
      }
    }
    assertTrue(f.length() == 0 && fields.isEmpty(), "the last record ends with CR LF");
    return records;
  }

  @Test
  void importsAndExportsThroughThePage() throws Exception {
    Path dir = Files.createDirectories(World.root().resolve("files"));
    Path vcf = dir.resolve("Kontakte.vcf");
    Files.write(vcf, ("\uFEFFBEGIN:VCARD\r\nVERSION:3.0\r\nN:Müller;Jürgen;;;\r\n"
        + "FN:Jürgen Mül\r\n ler\r\nTEL;TYPE=WORK,VOICE:+49 30 1234567\r\nTEL;TYPE=CELL:0171 555\r\n"
        + "EMAIL;TYPE=INTERNET:j.mueller@example.org\r\nEND:VCARD\r\n"
        + "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + LONG_NAME + "\r\n"
        + "TEL;VALUE=uri;TYPE=work:tel:+49-89-123456\r\nEND:VCARD\r\n"
        + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Meier\r\nTEL:0999\r\nEND:VCARD\r\n"
        + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ohne Nummer\r\nEND:VCARD\r\n")
        .getBytes(StandardCharsets.UTF_8));
    Path sheet = dir.resolve("Tabelle.csv");
    Files.writeString(sheet, "\"Name\",\"Phone\",\"E-mail\"\r\n"
        + "\"Zander & Söhne, GmbH\",\"0800 100200\",\"info@example.org\"\r\n");

    try (GuiSession s = new GuiSession("phonebook")) {
      GuiApp.click("phonebook.new");
      GuiApp.type("phonebook.name", "Meier");
      GuiApp.type("phonebook.number", "0301");
      GuiApp.click("phonebook.apply");
      s.g.waitIdle();

      List<String> report = importThroughPage(s, vcf);
      assertEquals("Imported Kontakte.vcf: 3 added, 1 names cut to 40 characters, 1 skipped"
          + " (no name, no number or too long a number), 1 duplicates not imported.", report.get(0));
      assertEquals("\"Meier\" (0999): in the phone book already, with 0301", report.get(1));
      String cut = LONG_NAME.substring(0, 40);
      List<List<String>> book = rows();
      assertEquals(4, book.size(), book.toString());
      assertEquals(List.of("Jürgen Müller", "+49 30 1234567"), book.get(0));
      assertEquals(List.of("Jürgen Müller (cell)", "0171 555"), book.get(1));
      assertEquals(List.of("Meier", "0301"), book.get(2));
      assertEquals(cut, book.get(3).get(0));
      assertEquals("4989123456", book.get(3).get(1).replaceAll("[^0-9]", ""));

      report = importThroughPage(s, sheet);
      assertTrue(report.get(0).startsWith("Imported Tabelle.csv: 1 added, 0 names cut"), report.get(0));
      assertEquals("", report.get(1));
      List<List<String>> all = rows();
      assertEquals(5, all.size());

      // The export holds the book as its table shows it, and reads back as duplicates only.
      Path out = dir.resolve("Export.csv");
      exportThroughPage(s, out);
      assertEquals("5 entries exported to Export.csv.", status());
      List<List<String>> exported = csv(Files.readString(out, StandardCharsets.UTF_8));
      assertEquals(List.of("Name", "Number"), exported.get(0));
      assertEquals(all, exported.subList(1, exported.size()));
      assertTrue(importThroughPage(s, out).get(0).startsWith(
          "Imported Export.csv: 0 added, 0 names cut to 40 characters, 0 skipped"));

      // Without an extension the chosen filter's (vCard) is added.
      exportThroughPage(s, dir.resolve("Export"));
      assertEquals("5 entries exported to Export.vcf.", status());
      report = importThroughPage(s, dir.resolve("Export.vcf"));
      assertTrue(report.get(0).endsWith("5 duplicates not imported."), report.get(0));
      assertEquals(all, rows());
    }
  }
}
