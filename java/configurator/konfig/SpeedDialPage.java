package konfig;

import java.awt.GridBagLayout;
import javax.swing.BorderFactory;
import javax.swing.BoxLayout;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;

/**
 * The 40 speed dials: the numbers are kept in the telephone system, their
 * names by the library on the PC. Two columns of 20, each column one stop of
 * the tab order after the other.
 */
final class SpeedDialPage extends Page {
  static final int ENTRIES = 40;
  static final int NUMBER_LENGTH = 20;  // one entry of the device's list
  static final int NAME_LENGTH = 40;
  private static final int PER_COLUMN = 20;

  SpeedDialPage(Context ctx) {
    super(ctx, "speeddial");
  }

  /** GetKurzwahlen / SetKurzwahlen: all 40 numbers and names together. */
  private static final class SpeedDials extends Group {
    final String[] numbers = new String[ENTRIES];
    final String[] names = new String[ENTRIES];
    final TextValue[] number = new TextValue[ENTRIES];
    final TextValue[] name = new TextValue[ENTRIES];

    SpeedDials() {
      super("speeddial.list");
      for (int i = 0; i < ENTRIES; i++) {
        // Digits, '*' and '#' as dialled; a '+' becomes the international prefix.
        number[i] = add(TextValue.number("speeddial.number." + i, 12, NUMBER_LENGTH, 3));
        name[i] = add(TextValue.text("speeddial.name." + i, 16, NAME_LENGTH));
      }
    }

    @Override
    protected int read(Device d) {
      return d.GetKurzwahlen(numbers, names);
    }

    @Override
    protected void show() {
      for (int i = 0; i < ENTRIES; i++) {
        number[i].loaded(numbers[i]);
        name[i].loaded(names[i]);
      }
    }

    @Override
    protected void collect() {
      for (int i = 0; i < ENTRIES; i++) {
        numbers[i] = number[i].shown();
        names[i] = name[i].shown();
      }
    }

    @Override
    protected int write(Device d) {
      return d.SetKurzwahlen(numbers, names);
    }

    /** SetKurzwahlen gives 1 when the device took the list, 0 when not. */
    @Override
    protected boolean writeOk(int rc) {
      return rc == 1;
    }

    @Override
    protected String failure(int rc) {
      return rc == 0 ? Texts.get("speeddial.refused") : super.failure(rc);
    }
  }

  @Override
  protected JComponent content() {
    SpeedDials list = group(new SpeedDials());
    JPanel columns = new JPanel();
    columns.setLayout(new BoxLayout(columns, BoxLayout.X_AXIS));
    columns.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    for (int first = 0; first < ENTRIES; first += PER_COLUMN) {
      JPanel column = new JPanel(new GridBagLayout());
      column.setFocusTraversalPolicyProvider(true);  // a whole column before the next
      column.setBorder(BorderFactory.createEmptyBorder(0, 0, 0, 16));
      Form f = new Form(column);
      // The headings of the first column carry the mnemonics into the list.
      boolean left = first == 0;
      f.cells(heading("speeddial.numberColumn", left ? list.number[first] : null),
          heading("speeddial.nameColumn", left ? list.name[first] : null));
      for (int i = first; i < first + PER_COLUMN; i++) {
        f.row(new JLabel(String.format("%02d", i)), list.number[i].widget(), list.name[i].widget());
      }
      columns.add(column);
    }
    return columns;
  }

  private static JLabel heading(String key, TextValue target) {
    return target == null ? new JLabel(Texts.get(key)) : Texts.label(key, target.widget());
  }
}
