package konfig;

import java.util.function.Predicate;
import javax.swing.JComponent;
import javax.swing.JTextField;
import javax.swing.text.AbstractDocument;
import javax.swing.text.AttributeSet;
import javax.swing.text.BadLocationException;
import javax.swing.text.DocumentFilter;

/**
 * A text setting in a text field: a name, a number, a time. Input is checked
 * where it is typed: a number field keeps only what the library's number
 * filter keeps, every field keeps at most the length its record allows, and a
 * field with a rule (a time) shows input that breaks it as invalid.
 */
public final class TextValue extends Value<String> {
  private final JTextField field;
  private final Predicate<String> rule;
  private final Filter filter;

  private TextValue(JTextField field, int maxLength, int numberMode, Predicate<String> rule) {
    this.field = field;
    this.rule = rule;
    filter = filter(field, maxLength, numberMode);
    watchText(field.getDocument());
  }

  /** Free text of at most `maxLength` characters. */
  public static TextValue text(String name, int columns, int maxLength) {
    return new TextValue(named(name, columns), maxLength, -1, null);
  }

  /** A telephone number: only what {@link NumberFilter} keeps in `mode`, at most `maxLength`. */
  public static TextValue number(String name, int columns, int maxLength, int mode) {
    return new TextValue(named(name, columns), maxLength, mode, null);
  }

  /** Free text of at most `maxLength` characters that `rule` must accept to be applied. */
  public static TextValue checked(String name, int columns, int maxLength, Predicate<String> rule) {
    return new TextValue(named(name, columns), maxLength, -1, rule);
  }

  /** A time of day, HH:MM. */
  public static TextValue time(String name) {
    return new TextValue(named(name, 5), 5, -1, TextValue::isTime);
  }

  static boolean isTime(String s) {
    return s.matches("([01][0-9]|2[0-3]):[0-5][0-9]");
  }

  /** Keeps at most `maxLength` characters in `field`, and for a mode of 0 or more only a number. */
  static Filter filter(JTextField field, int maxLength, int numberMode) {
    Filter f = new Filter(maxLength, numberMode);
    ((AbstractDocument) field.getDocument()).setDocumentFilter(f);
    return f;
  }

  private static JTextField named(String name, int columns) {
    JTextField f = new JTextField(columns);
    f.setName(name);
    return f;
  }

  @Override
  public JComponent widget() {
    return field;
  }

  public JTextField field() {
    return field;
  }

  @Override
  public String shown() {
    return field.getText();
  }

  /** Shows `v` as it is stored: the number filter is for what the user types. */
  @Override
  protected void display(String v) {
    filter.typing = false;
    try {
      field.setText(v == null ? "" : v);
    } finally {
      filter.typing = true;
    }
  }

  @Override
  public boolean valid() {
    return rule == null || rule.test(field.getText());
  }

  /** Keeps what the number filter keeps and cuts at the field's length. */
  static final class Filter extends DocumentFilter {
    private final int max;
    private final int mode;
    boolean typing = true;  // false while the program shows a stored value

    Filter(int max, int mode) {
      this.max = max;
      this.mode = mode;
    }

    private String allowed(FilterBypass fb, String text, int removed) {
      if (text == null) return "";
      String kept = mode < 0 || !typing ? text : NumberFilter.filter(text, mode);
      int room = max - (fb.getDocument().getLength() - removed);
      return kept.length() <= room ? kept : kept.substring(0, Math.max(0, room));
    }

    @Override
    public void insertString(FilterBypass fb, int offset, String text, AttributeSet a)
        throws BadLocationException {
      super.insertString(fb, offset, allowed(fb, text, 0), a);
    }

    @Override
    public void replace(FilterBypass fb, int offset, int length, String text, AttributeSet a)
        throws BadLocationException {
      super.replace(fb, offset, length, allowed(fb, text, length), a);
    }
  }
}
