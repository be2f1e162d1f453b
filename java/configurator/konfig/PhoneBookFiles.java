package konfig;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.function.Consumer;
import java.util.function.Supplier;
import javax.swing.JFileChooser;
import javax.swing.JOptionPane;
import javax.swing.JTextArea;
import javax.swing.filechooser.FileFilter;
import javax.swing.filechooser.FileNameExtensionFilter;

/**
 * Import and export of the Phone book page: a file chooser, the format by
 * the file's extension (CSV: .csv; vCard: .vcf, .vcard) or else by the filter
 * chosen, AddrImport / AddrExport on the worker, and what was done in plain
 * words: how many were added, names cut, entries skipped, and each duplicate,
 * which stays out of the book. Event dispatch thread only.
 */
final class PhoneBookFiles {
  /** Duplicates reported one by one, at most (the counts hold them all). */
  private static final int SHOWN_DUPLICATES = 50;

  private final Context ctx;
  private final Supplier<String> book;
  private final Consumer<String> done;  // the status line after a transfer; the page reads anew
  private final FileNameExtensionFilter csv =
      new FileNameExtensionFilter(Texts.get("phonebook.files.csv"), "csv");
  private final FileNameExtensionFilter vcard =
      new FileNameExtensionFilter(Texts.get("phonebook.files.vcard"), "vcf", "vcard");
  private File folder;

  /** `book`: the address book's path; `done` gets the outcome's text once the work is over. */
  PhoneBookFiles(Context ctx, Supplier<String> book, Consumer<String> done) {
    this.ctx = ctx;
    this.book = book;
    this.done = done;
  }

  private JFileChooser chooser() {
    JFileChooser c = new JFileChooser(folder);
    c.setName("phonebook.chooser");
    c.addChoosableFileFilter(new FileNameExtensionFilter(Texts.get("phonebook.files.all"),
        "csv", "vcf", "vcard"));
    c.addChoosableFileFilter(csv);
    c.addChoosableFileFilter(vcard);
    c.setFileFilter(c.getChoosableFileFilters()[1]);
    return c;
  }

  /** "csv" or "vcard" by the file's extension, else by the filter chosen; null when neither says. */
  private String format(File f, FileFilter chosen) {
    String name = f.getName().toLowerCase(Locale.ROOT);
    if (name.endsWith(".csv")) return "csv";
    if (name.endsWith(".vcf") || name.endsWith(".vcard")) return "vcard";
    if (chosen == csv) return "csv";
    if (chosen == vcard) return "vcard";
    return null;
  }

  void importFile() {
    JFileChooser c = chooser();
    c.setDialogTitle(Texts.get("phonebook.importTitle"));
    if (c.showOpenDialog(ctx.frame()) != JFileChooser.APPROVE_OPTION) return;
    File f = c.getSelectedFile();
    folder = f.getParentFile();
    String format = format(f, c.getFileFilter());
    if (format == null) {
      done.accept(Texts.format("phonebook.unknownFormat", f.getName()));
      return;
    }
    int[] counts = new int[4];
    String[] duplicates = new String[4 * SHOWN_DUPLICATES];
    String path = book.get();
    ctx.worker().run(Texts.format("phonebook.importing", f.getName()), d -> {
      int rc = d.AddrOpen(path);
      return rc != 0 ? -100 : d.AddrImport(f.getPath(), format, counts, duplicates);
    }, rc -> {
      if (rc != 0) {
        done.accept(Texts.format("phonebook.importFailed", f.getName(), failure(rc, path)));
        return;
      }
      String summary = Texts.format("phonebook.imported", f.getName(), counts[0], counts[1],
          counts[2], counts[3]);
      List<String> lines = new ArrayList<>();
      for (int i = 0; i + 3 < duplicates.length && duplicates[i] != null; i += 4) {
        lines.add(Texts.format("book".equals(duplicates[i + 3])
            ? "phonebook.duplicateBook" : "phonebook.duplicateFile",
            duplicates[i], duplicates[i + 1], duplicates[i + 2]));
      }
      done.accept(summary);
      report(summary, lines);
    });
  }

  void exportFile() {
    JFileChooser c = chooser();
    c.setDialogTitle(Texts.get("phonebook.exportTitle"));
    c.setSelectedFile(new File(folder, Texts.get("phonebook.exportName")));
    if (c.showSaveDialog(ctx.frame()) != JFileChooser.APPROVE_OPTION) return;
    File f = c.getSelectedFile();
    folder = f.getParentFile();
    String format = format(f, c.getFileFilter());
    if (format == null) {
      // No extension the formats know: the filter's own, vCard unless CSV was chosen.
      f = new File(f.getPath() + (c.getFileFilter() == csv ? ".csv" : ".vcf"));
      format = c.getFileFilter() == csv ? "csv" : "vcard";
    }
    if (f.exists() && JOptionPane.showConfirmDialog(ctx.frame(),
        Texts.format("phonebook.overwrite", f.getName()), Texts.get("phonebook.exportTitle"),
        JOptionPane.YES_NO_OPTION, JOptionPane.WARNING_MESSAGE) != JOptionPane.YES_OPTION) {
      return;
    }
    File target = f;
    String fmt = format;
    String path = book.get();
    ctx.worker().run(Texts.format("phonebook.exporting", f.getName()), d -> {
      int rc = d.AddrOpen(path);
      return rc != 0 ? -100 : d.AddrExport(target.getPath(), fmt);
    }, n -> done.accept(n >= 0 ? Texts.format("phonebook.exported", n, target.getName())
        : Texts.format("phonebook.exportFailed", target.getName(), failure(n, path))));
  }

  private static String failure(int rc, String path) {
    switch (rc) {
      case -100: return Texts.format("phonebook.openFailed", path);
      case -3: return Texts.get("phonebook.files.unreadable");
      case -4: return Texts.get("phonebook.files.format");
      case -5: return Texts.get("phonebook.files.notBook");
      case -7: return Texts.get("phonebook.refused");
      default: return Results.describe(rc);
    }
  }

  /** The import's outcome in a dialog (named "phonebook.importReport"), the duplicates listed. */
  private void report(String summary, List<String> duplicates) {
    Object message = summary;
    if (!duplicates.isEmpty()) {
      JTextArea list = new JTextArea(String.join("\n", duplicates), Math.min(duplicates.size(), 10), 60);
      list.setName("phonebook.duplicates");
      list.setEditable(false);
      list.getAccessibleContext().setAccessibleName(Texts.get("phonebook.duplicatesName"));
      message = new Object[] {summary, Texts.get("phonebook.duplicatesName"),
                              new javax.swing.JScrollPane(list)};
    }
    JOptionPane pane = new JOptionPane(message, JOptionPane.INFORMATION_MESSAGE);
    javax.swing.JDialog d = pane.createDialog(ctx.frame(), Texts.get("phonebook.importTitle"));
    d.setName("phonebook.importReport");
    d.setVisible(true);
    d.dispose();
  }
}
