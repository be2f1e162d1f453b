package konfig;

import java.math.BigDecimal;
import java.math.RoundingMode;
import java.text.DecimalFormatSymbols;

/**
 * An amount of money as the library keeps it in the value store: a DWORD of
 * ten-thousandths (0.06 is 600). Shown with the locale's decimal separator
 * and at least two decimals, never rounded; typed with '.' or ','.
 */
final class Amount {
  /** The largest amount whose DWORD SpeichereNbInt takes (a positive int). */
  static final BigDecimal MAX = BigDecimal.valueOf(Integer.MAX_VALUE, 4);

  private Amount() {}

  /** The text of `dword`, e.g. 600 as "0.06", 255550 as "25.555". */
  static String format(int dword) {
    BigDecimal v = ofDword(dword).stripTrailingZeros();
    return text(v.scale() < 2 ? v.setScale(2) : v);
  }

  /** What `units` charge units cost at `unitDword` each, to the cent. */
  static String cost(long units, int unitDword) {
    return text(ofDword(unitDword).multiply(BigDecimal.valueOf(units))
        .setScale(2, RoundingMode.HALF_UP));
  }

  /** Whether `text` is an amount: digits, at most four decimals, at most {@link #MAX}. */
  static boolean valid(String text) {
    return text.matches("\\d{1,6}([.,]\\d{1,4})?") && parse(text).compareTo(MAX) <= 0;
  }

  /** The DWORD of a {@link #valid} text. */
  static int dword(String text) {
    return parse(text).movePointRight(4).intValueExact();
  }

  private static BigDecimal ofDword(int dword) {
    return BigDecimal.valueOf(Integer.toUnsignedLong(dword), 4);
  }

  private static BigDecimal parse(String text) {
    return new BigDecimal(text.replace(',', '.'));
  }

  private static String text(BigDecimal v) {
    char separator = DecimalFormatSymbols.getInstance().getDecimalSeparator();
    return v.toPlainString().replace('.', separator);
  }
}
