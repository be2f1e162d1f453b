#include "nbcapi/calldata/phone_book_vcard.h"

#include <algorithm>
#include <set>

#include "nbcapi/common/text_codec.h"

namespace nb {
namespace {

constexpr size_t kFoldAfter = 75;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && AsciiLower(s.substr(0, prefix.size())) == prefix;
}

// The physical lines, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsQuotedPrintable(std::string_view line) {
  size_t colon = line.find(':');
  return AsciiLower(line.substr(0, colon)).find("quoted-printable") != std::string::npos;
}

// Logical lines: folded lines joined, and quoted-printable soft breaks too.
std::vector<std::string> Unfold(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view line : Lines(text)) {
    if (!out.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      out.back().append(line.substr(1));
    } else if (!out.empty() && IsQuotedPrintable(out.back()) && !out.back().empty() &&
               out.back().back() == '=') {
      out.back().pop_back();
      out.back().append(line);
    } else {
      out.emplace_back(line);
    }
  }
  return out;
}

struct ContentLine {
  std::string name;                 // lower case, without group
  std::vector<std::string> params;  // as written, e.g. "TYPE=cell,voice", "CELL"
  std::string value;
};

// "item1.TEL;TYPE=cell:+49 ..." -> name, params and value; false without a colon.
bool ParseLine(const std::string& line, ContentLine* out) {
  size_t i = 0;
  bool in_quotes = false;
  std::vector<std::string> parts;
  std::string part;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') in_quotes = !in_quotes;
    if (!in_quotes && (c == ';' || c == ':')) {
      parts.push_back(part);
      part.clear();
      if (c == ':') break;
      continue;
    }
    part += c;
  }
  if (i >= line.size()) return false;
  std::string name = parts[0];
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(0, dot + 1);
  out->name = AsciiLower(name);
  out->params.assign(parts.begin() + 1, parts.end());
  out->value = line.substr(i + 1);
  return true;
}

// The words of the TYPE parameters (and of vCard 2.1's bare ones), lower case.
std::vector<std::string> Types(const ContentLine& line, bool* preferred) {
  std::vector<std::string> types;
  for (const std::string& p : line.params) {
    std::string lower = AsciiLower(p);
    std::string list;
    if (lower.compare(0, 5, "type=") == 0) {
      list = lower.substr(5);
    } else if (lower.compare(0, 5, "pref=") == 0) {
      *preferred = *preferred || lower.substr(5) == "1";
      continue;
    } else if (lower.find('=') == std::string::npos) {
      list = lower;
    } else {
      continue;
    }
    list.erase(std::remove(list.begin(), list.end(), '"'), list.end());
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      std::string word = list.substr(start, comma - start);
      if (word == "pref") {
        *preferred = true;
      } else if (!word.empty() && word != "voice") {
        types.push_back(word);
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return types;
}

bool HasParam(const ContentLine& line, std::string_view key, std::string_view value) {
  for (const std::string& p : line.params) {
    std::string lower = AsciiLower(p);
    if (lower == value || lower == std::string(key) + "=" + std::string(value)) return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    if (s[i] == '=' && i + 2 < s.size() && (hi = HexDigit(s[i + 1])) >= 0 &&
        (lo = HexDigit(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value as text: quoted-printable decoded, a Latin-1 charset converted.
std::string RawText(const ContentLine& line) {
  std::string v = line.value;
  if (HasParam(line, "encoding", "quoted-printable")) v = DecodeQuotedPrintable(v);
  for (const std::string& p : line.params) {
    std::string lower = AsciiLower(p);
    if (lower == "charset=iso-8859-1" || lower == "charset=windows-1252") v = AnsiToUtf8(v);
  }
  return v;
}

// Splits at unescaped `sep` and undoes the escapes \\ \, \; \n.
std::vector<std::string> Unescape(std::string_view v, char sep) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
    } else if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Text(const ContentLine& line) {
  return CleanPhoneBookText(Unescape(RawText(line), '\0')[0]);
}

// "tel:+49-30-123;ext=5" -> "+49-30-123".
std::string Number(const ContentLine& line) {
  std::string v = RawText(line);
  if (StartsWithNoCase(v, "tel:") && !HasParam(line, "value", "text")) {
    v.erase(0, 4);
    v.erase(std::min(v.find(';'), v.size()));
  } else {
    v = Unescape(v, '\0')[0];
  }
  return CleanPhoneBookText(v);
}

struct Tel {
  std::string number;
  std::string label;
  bool preferred = false;
};

struct Contact {
  std::string fn, n, org;
  std::vector<Tel> tels;

  std::string Name() const { return !fn.empty() ? fn : !n.empty() ? n : org; }

  void AppendTo(std::vector<PhoneBookEntry>* entries) const {
    std::vector<Tel> order = tels;
    std::stable_partition(order.begin(), order.end(), [](const Tel& t) { return t.preferred; });
    std::string name = Name();
    if (order.empty() && !name.empty()) entries->push_back({name, ""});
    std::set<std::string> given;
    for (size_t i = 0; i < order.size(); ++i) {
      std::string entry_name = name;
      if (i > 0) {
        std::string label = order[i].label.empty() ? std::to_string(i + 1) : order[i].label;
        entry_name = name + " (" + label + ")";
        for (int k = 2; given.count(entry_name) != 0; ++k) {
          entry_name = name + " (" + label + " " + std::to_string(k) + ")";
        }
      }
      given.insert(entry_name);
      entries->push_back({name.empty() ? std::string() : entry_name, order[i].number});
    }
  }
};

// "Meier;Hans;;Dr.;" -> "Hans Meier" (given, additional, family).
std::string NameFromN(const ContentLine& line) {
  std::vector<std::string> parts = Unescape(RawText(line), ';');
  parts.resize(std::max<size_t>(parts.size(), 3));
  return CleanPhoneBookText(parts[1] + " " + parts[2] + " " + parts[0]);
}

// Escapes a text value of vCard 3.0.
std::string Escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// One content line, folded after kFoldAfter bytes at a character boundary.
void AppendFolded(std::string* out, const std::string& line) {
  std::string_view rest = line;
  size_t room = kFoldAfter;
  while (rest.size() > room) {
    std::string_view piece = CutUtf8(rest, room);
    if (piece.empty()) piece = rest.substr(0, 1);  // a malformed byte run
    out->append(piece);
    out->append("\r\n ");
    rest.remove_prefix(piece.size());
    room = kFoldAfter - 1;
  }
  out->append(rest);
  out->append("\r\n");
}

}  // namespace

bool ReadPhoneBookVcard(std::string_view text, std::vector<PhoneBookEntry>* entries,
                        std::string* error) {
  entries->clear();
  text = WithoutBom(text);
  // An empty file is an empty phone book (as an empty one is written).
  bool any = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  bool inside = false;
  Contact contact;
  for (const std::string& raw : Unfold(text)) {
    ContentLine line;
    if (!ParseLine(raw, &line)) continue;
    if (line.name == "begin" && AsciiLower(CleanPhoneBookText(line.value)) == "vcard") {
      if (inside) contact.AppendTo(entries);  // an END was missing
      contact = Contact();
      inside = any = true;
    } else if (!inside) {
      continue;
    } else if (line.name == "end") {
      contact.AppendTo(entries);
      inside = false;
    } else if (line.name == "fn") {
      contact.fn = Text(line);
    } else if (line.name == "n") {
      contact.n = NameFromN(line);
    } else if (line.name == "org") {
      contact.org = CleanPhoneBookText(Unescape(RawText(line), ';')[0]);
    } else if (line.name == "tel") {
      Tel tel;
      std::vector<std::string> types = Types(line, &tel.preferred);
      tel.number = Number(line);
      if (!types.empty()) tel.label = CleanPhoneBookText(types[0]);
      if (!tel.number.empty()) contact.tels.push_back(std::move(tel));
    }
  }
  if (inside) contact.AppendTo(entries);
  if (!any) {
    *error = "no vCard (BEGIN:VCARD) in the file";
    return false;
  }
  return true;
}

std::string WritePhoneBookVcard(const std::vector<PhoneBookEntry>& entries) {
  std::string out;
  for (const PhoneBookEntry& e : entries) {
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    AppendFolded(&out, "FN:" + Escaped(e.name));
    AppendFolded(&out, "N:" + Escaped(e.name) + ";;;;");
    // A number that looks like a URI is marked as text, so it reads back as it is.
    bool uri_like = StartsWithNoCase(e.number, "tel:");
    if (!e.number.empty()) {
      AppendFolded(&out, std::string(uri_like ? "TEL;TYPE=VOICE;VALUE=text:" : "TEL;TYPE=VOICE:") +
                             Escaped(e.number));
    }
    out += "END:VCARD\r\n";
  }
  return out;
}

}  // namespace nb
