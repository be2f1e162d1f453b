package konfig;

import java.util.ArrayList;
import java.util.List;
import javax.swing.JComboBox;
import javax.swing.JComponent;

/**
 * A setting with a few coded values (a terminal type, a diversion type) in a
 * combo box. Each code has a text; a code the device holds that has no text
 * of ours is shown as its number, so nothing read is lost on write.
 */
public final class ChoiceValue extends Value<Integer> {
  /** One entry of the combo box. */
  private static final class Choice {
    final int code;
    final String text;

    Choice(int code, String text) {
      this.code = code;
      this.text = text;
    }

    @Override
    public String toString() {
      return text;
    }
  }

  private final JComboBox<Choice> combo = new JComboBox<>();
  private final List<Choice> choices = new ArrayList<>();

  /** `codes[i]` is shown with the text of `keyPrefix + codes[i]`. */
  public ChoiceValue(String name, String keyPrefix, int... codes) {
    combo.setName(name);
    for (int c : codes) add(c, Texts.get(keyPrefix + c));
    combo.addActionListener(e -> userChanged());
  }

  private Choice add(int code, String text) {
    Choice c = new Choice(code, text);
    choices.add(c);
    combo.addItem(c);
    return c;
  }

  @Override
  public JComponent widget() {
    return combo;
  }

  public JComboBox<?> combo() {
    return combo;
  }

  @Override
  public Integer shown() {
    Choice c = (Choice) combo.getSelectedItem();
    return c == null ? null : c.code;
  }

  @Override
  protected void display(Integer v) {
    if (v == null) return;
    for (Choice c : choices) {
      if (c.code == v) {
        combo.setSelectedItem(c);
        return;
      }
    }
    combo.setSelectedItem(add(v, String.valueOf(v)));
  }
}
