import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** A small JSON reader for the simulator's answers: objects, arrays, texts, numbers, literals. */
final class Json {
  private final String s;
  private int pos;

  private Json(String s) {
    this.s = s;
  }

  /** Maps, lists, Strings, Longs/Doubles, Booleans and null. */
  static Object parse(String text) {
    Json p = new Json(text);
    Object v = p.value();
    p.blank();
    if (p.pos != text.length()) throw new IllegalArgumentException("trailing text at " + p.pos);
    return v;
  }

  /** The value at a path of keys and list indexes, e.g. at(state, "counters", "saves"). */
  @SuppressWarnings("unchecked")
  static Object at(Object root, Object... path) {
    Object v = root;
    for (Object key : path) {
      if (key instanceof Integer) {
        v = ((List<Object>) v).get((Integer) key);
      } else {
        if (!(v instanceof Map) || !((Map<String, Object>) v).containsKey(key)) {
          throw new IllegalArgumentException("no " + key + " in " + v);
        }
        v = ((Map<String, Object>) v).get(key);
      }
    }
    return v;
  }

  static long num(Object root, Object... path) {
    return ((Number) at(root, path)).longValue();
  }

  @SuppressWarnings("unchecked")
  static List<Object> list(Object root, Object... path) {
    return (List<Object>) at(root, path);
  }

  private void blank() {
    while (pos < s.length() && Character.isWhitespace(s.charAt(pos))) pos++;
  }

  private Object value() {
    blank();
    if (pos >= s.length()) throw new IllegalArgumentException("unexpected end");
    char c = s.charAt(pos);
    if (c == '{') {
      Map<String, Object> m = new LinkedHashMap<>();
      pos++;
      blank();
      if (s.charAt(pos) == '}') {
        pos++;
        return m;
      }
      while (true) {
        blank();
        String k = text();
        blank();
        expect(':');
        m.put(k, value());
        blank();
        if (s.charAt(pos) == ',') {
          pos++;
          continue;
        }
        expect('}');
        return m;
      }
    }
    if (c == '[') {
      List<Object> l = new ArrayList<>();
      pos++;
      blank();
      if (s.charAt(pos) == ']') {
        pos++;
        return l;
      }
      while (true) {
        l.add(value());
        blank();
        if (s.charAt(pos) == ',') {
          pos++;
          continue;
        }
        expect(']');
        return l;
      }
    }
    if (c == '"') return text();
    if (s.startsWith("true", pos)) {
      pos += 4;
      return Boolean.TRUE;
    }
    if (s.startsWith("false", pos)) {
      pos += 5;
      return Boolean.FALSE;
    }
    if (s.startsWith("null", pos)) {
      pos += 4;
      return null;
    }
    int start = pos;
    while (pos < s.length() && "+-0123456789.eE".indexOf(s.charAt(pos)) >= 0) pos++;
    String n = s.substring(start, pos);
    if (n.isEmpty()) throw new IllegalArgumentException("bad value at " + start);
    if (n.contains(".") || n.contains("e") || n.contains("E")) return Double.parseDouble(n);
    return Long.parseLong(n);
  }

  private String text() {
    expect('"');
    StringBuilder b = new StringBuilder();
    while (true) {
      char c = s.charAt(pos++);
      if (c == '"') return b.toString();
      if (c != '\\') {
        b.append(c);
        continue;
      }
      char e = s.charAt(pos++);
      switch (e) {
        case 'n': b.append('\n'); break;
        case 'r': b.append('\r'); break;
        case 't': b.append('\t'); break;
        case 'b': b.append('\b'); break;
        case 'f': b.append('\f'); break;
        case 'u':
          b.append((char) Integer.parseInt(s.substring(pos, pos + 4), 16));
          pos += 4;
          break;
        default: b.append(e);
      }
    }
  }

  private void expect(char c) {
    if (pos >= s.length() || s.charAt(pos) != c) {
      throw new IllegalArgumentException("expected " + c + " at " + pos);
    }
    pos++;
  }
}
