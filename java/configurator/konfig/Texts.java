package konfig;

import java.text.MessageFormat;
import java.util.Locale;
import java.util.MissingResourceException;
import java.util.ResourceBundle;
import javax.swing.AbstractButton;
import javax.swing.JButton;
import javax.swing.JCheckBox;
import javax.swing.JComponent;
import javax.swing.JLabel;

/**
 * The configurator's texts, from the bundle konfig/Texte: English, and German
 * for a German locale, as the library chooses its message catalog. A '&' in a
 * text marks the mnemonic of the button or label made from it.
 */
public final class Texts {
  private static ResourceBundle bundle = load(Locale.getDefault());

  private Texts() {}

  private static ResourceBundle load(Locale locale) {
    Locale chosen = locale.getLanguage().equals("de") ? Locale.GERMAN : Locale.ROOT;
    return ResourceBundle.getBundle("konfig.Texte", chosen,
        ResourceBundle.Control.getNoFallbackControl(ResourceBundle.Control.FORMAT_PROPERTIES));
  }

  /** For tests and screenshots: the texts of another language. */
  public static void use(Locale locale) {
    bundle = load(locale);
  }

  /** The text without its mnemonic marker; a missing key shows as itself, never as a crash. */
  public static String get(String key) {
    return raw(key).replace("&", "");
  }

  /** Whether there is a text for `key`. */
  public static boolean has(String key) {
    return bundle.containsKey(key);
  }

  public static String format(String key, Object... args) {
    return MessageFormat.format(get(key).replace("'", "''"), args);
  }

  private static String raw(String key) {
    try {
      return bundle.getString(key);
    } catch (MissingResourceException e) {
      return key;
    }
  }

  /** The text of `key` as a label's HTML, wrapped at `width` pixels (a note above a form). */
  public static String wrapped(String key, int width) {
    String text = get(key).replace("<", "&lt;");
    return "<html><div style='width:" + width + "px'>" + text + "</div></html>";
  }

  /** Sets the text and mnemonic of a button, check box or radio button. */
  public static <B extends AbstractButton> B mnemonic(B button, String key) {
    String text = raw(key);
    int at = text.indexOf('&');
    button.setText(text.replace("&", ""));
    if (at >= 0 && at + 1 < text.length()) {
      button.setMnemonic(Character.toUpperCase(text.charAt(at + 1)));
      button.setDisplayedMnemonicIndex(at);
    }
    return button;
  }

  public static JButton button(String key, String name) {
    JButton b = mnemonic(new JButton(), key);
    b.setName(name);
    return b;
  }

  public static JCheckBox check(String key) {
    return mnemonic(new JCheckBox(), key);
  }

  /** A label for `target`: its mnemonic moves the focus there. */
  public static JLabel label(String key, JComponent target) {
    String text = raw(key);
    int at = text.indexOf('&');
    JLabel l = new JLabel(text.replace("&", ""));
    if (target != null) {
      l.setLabelFor(target);
      if (at >= 0 && at + 1 < text.length()) {
        l.setDisplayedMnemonic(Character.toUpperCase(text.charAt(at + 1)));
        l.setDisplayedMnemonicIndex(at);
      }
    }
    return l;
  }
}
