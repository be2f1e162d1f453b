package konfig;

/**
 * The library's number filter, for input fields: which characters of a
 * telephone number a mode keeps (0 digits; 1 digits and '#'; 2 digits, '+'
 * becoming the international prefix; 3 digits, '#' and '*', the first '+'
 * becoming the prefix and later ones dropped; 4 digits and '+'; any other
 * mode nothing). The configurator's international prefix is "00".
 */
public final class NumberFilter {
  public static final String INTERNATIONAL_PREFIX = "00";

  private NumberFilter() {}

  public static String filter(String text, int mode) {
    StringBuilder out = new StringBuilder();
    boolean plusReplaced = false;
    for (char c : text.toCharArray()) {
      boolean digit = c >= '0' && c <= '9';
      switch (mode) {
        case 0:
          if (digit) out.append(c);
          break;
        case 1:
          if (digit || c == '#') out.append(c);
          break;
        case 2:
          if (digit) out.append(c);
          else if (c == '+') out.append(INTERNATIONAL_PREFIX);
          break;
        case 3:
          if (digit || c == '#' || c == '*') {
            out.append(c);
          } else if (c == '+' && !plusReplaced) {
            out.append(INTERNATIONAL_PREFIX);
            plusReplaced = true;
          }
          break;
        case 4:
          if (digit || c == '+') out.append(c);
          break;
        default:
          return "";
      }
    }
    return out.toString();
  }
}
