package konfig;

import java.awt.Component;
import java.awt.Container;
import java.util.ArrayList;
import java.util.List;
import javax.swing.AbstractButton;
import javax.swing.JComboBox;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JSpinner;
import javax.swing.JTable;
import javax.swing.text.JTextComponent;

/**
 * Names for the inputs that a screen reader cannot name from a label of
 * their own: the cells of a grid (an extension's switch, a speed dial's
 * number) are named by their row and their column, as a sighted user reads
 * them ("CLIP, Extension 2").
 */
final class AccessibleNames {
  private AccessibleNames() {}

  /** The inputs in `c`: itself, or those of a panel of widgets side by side. */
  static List<JComponent> inputs(Component c) {
    List<JComponent> found = new ArrayList<>();
    collect(c, found);
    return found;
  }

  private static void collect(Component c, List<JComponent> found) {
    if (c instanceof JTextComponent || c instanceof JComboBox || c instanceof JSpinner
        || c instanceof JList || c instanceof JTable
        || (c instanceof AbstractButton && !(c instanceof javax.swing.JButton))) {
      found.add((JComponent) c);
    } else if (c instanceof Container && !(c instanceof JLabel)) {
      for (Component child : ((Container) c).getComponents()) collect(child, found);
    }
  }

  /**
   * Names `input`; a spinner's text field and an editable combo box's, which
   * the reader shows as inputs of their own, with it.
   */
  static void name(JComponent input, String name) {
    input.getAccessibleContext().setAccessibleName(name);
    if (input instanceof JComboBox && ((JComboBox<?>) input).isEditable()) {
      Component editor = ((JComboBox<?>) input).getEditor().getEditorComponent();
      editor.getAccessibleContext().setAccessibleName(name);
    }
    if (input instanceof JSpinner && ((JSpinner) input).getEditor() instanceof JSpinner.DefaultEditor) {
      ((JSpinner.DefaultEditor) ((JSpinner) input).getEditor()).getTextField()
          .getAccessibleContext().setAccessibleName(name);
    }
  }

  /**
   * Names every input in `widget` that has no text of its own by `row` and
   * `column` (either may be null): "row, column", and when the widget holds
   * several, each with its place ("row, column (2)").
   */
  static void cell(Component widget, String row, String column) {
    String base = join(row, column);
    if (base.isEmpty()) return;
    List<JComponent> in = new ArrayList<>();
    for (JComponent c : inputs(widget)) {
      // A check box with its own text is named by it.
      if (!(c instanceof AbstractButton) || empty(((AbstractButton) c).getText())) in.add(c);
    }
    for (int i = 0; i < in.size(); i++) {
      name(in.get(i), in.size() == 1 || i == 0 ? base : base + " (" + (i + 1) + ")");
    }
  }

  /** A label's text as a name's part: without its mnemonic mark, markup and closing colon. */
  static String text(JLabel l) {
    if (l == null || l.getText() == null) return null;
    String t = l.getText().replaceAll("<[^>]*>", "").trim();
    if (t.endsWith(":")) t = t.substring(0, t.length() - 1).trim();
    return t.isEmpty() ? null : t;
  }

  private static boolean empty(String s) {
    return s == null || s.trim().isEmpty();
  }

  private static String join(String a, String b) {
    if (a == null || a.isEmpty()) return b == null ? "" : b;
    if (b == null || b.isEmpty()) return a;
    return a + ", " + b;
  }
}
