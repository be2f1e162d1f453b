package konfig;

import javax.swing.JCheckBox;
import javax.swing.JComponent;

/** A switch of the telephone system in a check box. */
public final class FlagValue extends Value<Boolean> {
  private final JCheckBox box;

  /** A check box with the text of `key` (its '&' marks the mnemonic), or none when null. */
  public FlagValue(String name, String key) {
    box = key == null ? new JCheckBox() : Texts.check(key);
    box.setName(name);
    box.setOpaque(true);  // so that the state's colour shows
    box.addItemListener(e -> userChanged());
  }

  @Override
  public JComponent widget() {
    return box;
  }

  public JCheckBox box() {
    return box;
  }

  @Override
  public Boolean shown() {
    return box.isSelected();
  }

  @Override
  protected void display(Boolean v) {
    box.setSelected(v != null && v);
  }
}
