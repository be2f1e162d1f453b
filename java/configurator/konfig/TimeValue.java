package konfig;

import java.text.ParseException;
import java.text.ParsePosition;
import java.text.SimpleDateFormat;
import java.util.Calendar;
import java.util.Date;
import javax.swing.JComponent;
import javax.swing.JFormattedTextField;
import javax.swing.JSpinner;
import javax.swing.SpinnerDateModel;

/**
 * A time of day, HH:MM, in a spinner: typed, or stepped with the arrows (the
 * hour or the minute, whichever the caret is in). The value is what the field
 * shows; while that is no HH:MM time (7:6x, 25:00) it is marked invalid, and
 * leaving the field makes it the time it means (7:30 becomes 07:30) or puts
 * back the last good one.
 */
public final class TimeValue extends Value<String> {
  private final JSpinner spinner;
  private final JFormattedTextField field;
  private final SimpleDateFormat format;

  /** `name` names the text field, where the time is typed. */
  public TimeValue(String name) {
    Calendar midnight = Calendar.getInstance();
    midnight.clear();
    midnight.set(2000, Calendar.JANUARY, 1, 0, 0);
    spinner = new JSpinner(new SpinnerDateModel(midnight.getTime(), null, null, Calendar.MINUTE));
    JSpinner.DateEditor editor = new JSpinner.DateEditor(spinner, "HH:mm");
    spinner.setEditor(editor);
    format = editor.getFormat();
    format.setLenient(false);
    field = editor.getTextField();
    field.setName(name);
    field.setColumns(4);
    watchText(field.getDocument());
  }

  /** The spinner, for the page's layout. */
  public JSpinner spinner() {
    return spinner;
  }

  /** The text field: it shows the state. */
  @Override
  public JComponent widget() {
    return field;
  }

  @Override
  public String shown() {
    return field.getText();
  }

  /** Shows `v` (HH:MM); a text that is no time shows as 00:00. */
  @Override
  protected void display(String v) {
    Date time;
    try {
      time = format.parse(v == null ? "" : v);
    } catch (ParseException e) {
      time = format.parse("00:00", new ParsePosition(0));
    }
    spinner.setValue(time);
    field.setValue(time);  // the text too, also when the spinner held that time already
  }

  @Override
  public boolean valid() {
    return TextValue.isTime(field.getText());
  }
}
