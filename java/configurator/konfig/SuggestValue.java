package konfig;

import java.util.List;
import javax.swing.JComboBox;
import javax.swing.JComponent;
import javax.swing.JTextField;

/**
 * A number typed or chosen from suggestions (an extension's MSN from the
 * line's MSN list): an editable combo box whose editor keeps only what the
 * number filter keeps, up to the field's length.
 */
public final class SuggestValue extends Value<String> {
  private final JComboBox<String> combo = new JComboBox<>();
  private final JTextField editor;

  public SuggestValue(String name, int maxLength, int numberMode) {
    combo.setName(name);
    combo.setEditable(true);
    combo.setPrototypeDisplayValue("00000000000");
    editor = (JTextField) combo.getEditor().getEditorComponent();
    editor.setName(name + ".text");
    editor.setColumns(1);  // the prototype, 11 digits, sets the width
    // The same filter as a number field's, on the combo box's editor.
    TextValue.filter(editor, maxLength, numberMode);
    watchText(editor.getDocument());
  }

  /** The numbers offered in the list (an empty entry first, to clear the cell). */
  public void suggest(List<String> numbers) {
    quietly(() -> {
      String keep = editor.getText();
      combo.removeAllItems();
      combo.addItem("");
      for (String n : numbers) {
        if (n != null && !n.isEmpty()) combo.addItem(n);
      }
      editor.setText(keep);
    });
  }

  @Override
  public JComponent widget() {
    return combo;
  }

  @Override
  protected JComponent coloured() {
    return editor;
  }

  @Override
  public String shown() {
    return editor.getText();
  }

  @Override
  protected void display(String v) {
    editor.setText(v == null ? "" : v);
  }
}
