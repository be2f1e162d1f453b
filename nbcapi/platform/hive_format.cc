/*
 * Converts between a tree of HiveKey nodes and REGEDIT4 text. ParseHive runs a Parser over the
 * text line by line: a section line walks or creates the path and points current_ at its last key,
 * and the value lines after it are stored in that key. The first fault stops the run through Fail.
 * FormatHive goes the other way, recursing through FormatKey in the sorted order of the maps. Both
 * directions must agree on escapes, byte order and the implied terminating zero, so a change to
 * one side needs its counterpart in the other.
 */
#include "nbcapi/platform/hive_format.h"

#include <cstdio>
#include <vector>

namespace nb {
namespace {

// Bytes from 0x80 up are not controls, so UTF-8 text passes; a tab is one.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool EqualFold(std::string_view a, std::string_view b) { return FoldName(a) == FoldName(b); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes just the two characters that ParseQuoted accepts after a backslash.
void AppendQuoted(std::string* out, std::string_view s) {
  out->push_back('"');
  for (char c : s) {
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendHexBytes(std::string* out, std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out->push_back(',');
    // Where char is signed, a byte such as 0xFF would be negative and index outside kHex without
    // this cast.
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 15]);
  }
}

// True when a string value can be written between quotes and read back as is.
bool IsPlainString(std::string_view data) {
  // The quoted form leaves the final zero out and the parser adds it back, so data without one
  // must go out as hex. A single zero byte is the empty string and passes.
  if (data.empty() || data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(data[i]))) return false;
  }
  return true;
}

void FormatKey(const HiveKey& key, const std::string& path, bool is_root, std::string* out) {
  // A root without values gets no section, since the parser always has a root. Any other key gets
  // one even when empty, or it would be lost on reading back.
  if (!is_root || !key.values.empty()) {
    out->append("[").append(path).append("]\n");
    for (const auto& [folded, v] : key.values) {
      if (v.name.empty()) {
        out->push_back('@');
      } else {
        AppendQuoted(out, v.name);
      }
      out->push_back('=');
      // The short forms are used only when they restore the same bytes. A DWORD holding just 01 00
      // falls through to hex(4):01,00 and keeps its type and length.
      if (v.type == kRegTypeSz && IsPlainString(v.data)) {
        AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
      } else if (v.type == kRegTypeDword && v.data.size() == 4) {
        uint32_t d = 0;
        // Starts at the last byte because the data is little-endian: 02 01 00 00 gives 0x00000102,
        // written as dword:00000102.
        for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.data[i]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out->append(buf);
      } else {
        if (v.type == kRegTypeBinary) {
          out->append("hex:");
        } else {
          char buf[24];
          std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
          out->append(buf);
        }
        AppendHexBytes(out, v.data);
      }
      out->push_back('\n');
    }
    out->push_back('\n');
  }
  for (const auto& [folded, sub] : key.subkeys) {
    FormatKey(*sub, path + "\\" + sub->name, false, out);
  }
}

class Parser {
 public:
  // The text and root name are only viewed, and root and error only borrowed, so all four must
  // outlive the Parser.
  Parser(std::string_view text, std::string_view root_name, HiveKey* root, std::string* error)
      : text_(text), root_name_(root_name), root_(root), error_(error) {}

  bool Run() {
    // Frees the old subkeys, so pointers to them from an earlier Find or FindOrAdd become invalid.
    // The root's own name stays as it was.
    root_->values.clear();
    root_->subkeys.clear();
    // Skips a UTF-8 byte order mark, which would otherwise make the header comparison fail.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
    std::string line;
    bool header_seen = false;
    while (NextLine(&line)) {
      std::string_view l = TrimRight(line);
      if (!header_seen) {
        if (TrimLeft(l).empty()) continue;
        // Compares the line with only its right end trimmed, so blanks before the header are an
        // error. A text of blank lines never gets here and parses as an empty hive.
        if (l != kHiveHeader) return Fail("the file does not start with REGEDIT4");
        header_seen = true;
        continue;
      }
      std::string_view t = TrimLeft(l);
      if (t.empty() || t[0] == ';') continue;
      if (t[0] == '[') {
        if (!ParseSection(t)) return false;
      } else if (t[0] == '"' || t[0] == '@') {
        std::string joined(t);
        // A hex list continues over lines that end in a backslash.
        const bool hex = IsHexLine(joined);
        // Each pass drops the backslash and joins the next line without its outer blanks:
        // "hex:01,\" and "  02" become "hex:01,02".
        while (hex && !joined.empty() && joined.back() == '\\') {
          joined.pop_back();
          std::string next;
          if (!NextLine(&next)) return Fail("a continued line ends the file");
          joined.append(TrimLeft(TrimRight(next)));
        }
        if (!ParseValue(joined)) return false;
      } else {
        return Fail("a line that is neither a section nor a value");
      }
    }
    return true;
  }

 private:
  static std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  }
  static std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
      s.remove_suffix(1);
    }
    return s;
  }
  static bool IsHexLine(std::string_view l) {
    // Searches the whole line, quoted text included. A complete string value ends in a quote, not
    // a backslash, so a match inside it starts no continuation.
    size_t eq = l.find("=hex");
    return eq != std::string_view::npos;
  }

  bool NextLine(std::string* line) {
    if (pos_ >= text_.size()) return false;
    size_t nl = text_.find('\n', pos_);
    // The last line may lack its LF. pos_ then ends one past the size, which the test at the top
    // takes as the end.
    if (nl == std::string_view::npos) nl = text_.size();
    line->assign(text_.substr(pos_, nl - pos_));
    pos_ = nl + 1;
    ++line_no_;
    return true;
  }

  // Returns false so that callers can return its result directly. The number is that of the last
  // line read, so a fault in a continued hex list is reported at its final line.
  bool Fail(const std::string& what) {
    *error_ = "line " + std::to_string(line_no_) + ": " + what;
    return false;
  }

  bool ParseSection(std::string_view t) {
    if (t.size() < 2 || t.back() != ']') return Fail("a section line without its closing ']'");
    std::string_view path = t.substr(1, t.size() - 2);
    if (!path.empty() && path[0] == '-') return Fail("a key deletion is not a hive's content");
    // Splits at each backslash; section paths have no escapes. [HKEY_CURRENT_USER\A\B] gives three
    // parts, and a doubled or trailing backslash gives an empty part that IsValidKeyName rejects
    // below.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
      size_t bs = path.find('\\', start);
      parts.push_back(path.substr(start, bs == std::string_view::npos ? path.npos : bs - start));
      if (bs == std::string_view::npos) break;
      start = bs + 1;
    }
    if (!EqualFold(parts[0], root_name_)) {
      return Fail("a section outside " + std::string(root_name_));
    }
    HiveKey* key = root_;
    // Part 0 is the root itself, so a section naming only the root selects root_. Missing parents
    // are created on the way, and a repeated section goes on filling the same key.
    for (size_t i = 1; i < parts.size(); ++i) {
      if (!IsValidKeyName(parts[i])) return Fail("an empty or invalid key name");
      key = key->FindOrAdd(parts[i]);
    }
    current_ = key;
    return true;
  }

  // Reads a quoted text at `*p` (on the opening quote) into `*out`.
  bool ParseQuoted(std::string_view l, size_t* p, std::string* out) {
    out->clear();
    // On success `*p` ends just past the closing quote; on failure it is unchanged. For "a\"b"
    // with its quotes, the text is a"b and `*p` moves from 0 to 6.
    size_t i = *p + 1;
    for (;;) {
      if (i >= l.size()) return Fail("a text without its closing quote");
      char c = l[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= l.size() || (l[i + 1] != '\\' && l[i + 1] != '"')) {
          return Fail("an unknown escape in a text");
        }
        // Steps over the backslash and takes the escaped character here, so an escaped quote never
        // reaches the test that ends the text.
        c = l[++i];
      } else if (IsControl(static_cast<unsigned char>(c))) {
        return Fail("a control character in a text");
      }
      out->push_back(c);
      ++i;
    }
    *p = i + 1;
    return true;
  }

  bool ParseHexList(std::string_view s, std::string* out) {
    out->clear();
    s = TrimLeft(TrimRight(s));
    // An empty list is valid and stands for a value of zero bytes.
    if (s.empty()) return true;
    size_t i = 0;
    for (;;) {
      s = TrimLeft(s.substr(i));
      if (s.size() < 2 || HexDigit(s[0]) < 0 || HexDigit(s[1]) < 0) {
        return Fail("a byte that is not two hex digits");
      }
      out->push_back(static_cast<char>(HexDigit(s[0]) * 16 + HexDigit(s[1])));
      s = TrimLeft(s.substr(2));
      if (s.empty()) return true;
      if (s[0] != ',') return Fail("bytes not separated by commas");
      // Makes the next pass skip the comma. After a trailing comma nothing is left, and the
      // two-digit test fails.
      i = 1;
    }
  }

  bool ParseValue(std::string_view l) {
    // Values need a section before them; until one is parsed there is no key to hold them.
    if (current_ == nullptr) return Fail("a value before the first section");
    HiveValue v;
    size_t p = 0;
    if (l[0] == '@') {
      // Leaves the name empty, so @= and ""= address the same value.
      p = 1;
    } else if (!ParseQuoted(l, &p, &v.name)) {
      return false;
    }
    // The '=' must follow the name directly, with no blanks around it, since the forms below are
    // matched from the very next character.
    if (p >= l.size() || l[p] != '=') return Fail("a value name without '='");
    std::string_view data = l.substr(p + 1);
    if (!data.empty() && data[0] == '"') {
      size_t q = 0;
      std::string text;
      if (!ParseQuoted(data, &q, &text)) return false;
      if (!TrimLeft(data.substr(q)).empty()) return Fail("text after a string");
      v.type = kRegTypeSz;
      v.data = text;
      // Restores the terminating zero that the quoted form leaves out.
      v.data.push_back('\0');
    } else if (data.substr(0, 6) == "dword:") {
      std::string_view digits = data.substr(6);
      if (digits.size() != 8) return Fail("a dword without eight hex digits");
      uint32_t d = 0;
      for (char c : digits) {
        int h = HexDigit(c);
        if (h < 0) return Fail("a dword without eight hex digits");
        d = d * 16 + static_cast<uint32_t>(h);
      }
      v.type = kRegTypeDword;
      // Stores the low byte first whatever the host's byte order: dword:00000102 becomes 02 01 00
      // 00.
      for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((d >> (8 * i)) & 0xFF));
    } else if (data.substr(0, 4) == "hex:") {
      v.type = kRegTypeBinary;
      if (!ParseHexList(data.substr(4), &v.data)) return false;
    } else if (data.substr(0, 4) == "hex(") {
      size_t close = data.find("):");
      // The digits start at index 4, so close == 4 means there are none and close > 12 means more
      // than eight.
      if (close == std::string_view::npos || close == 4 || close > 12) {
        return Fail("a hex type without its closing '):'");
      }
      uint64_t type = 0;
      for (char c : data.substr(4, close - 4)) {
        int h = HexDigit(c);
        if (h < 0) return Fail("a hex type that is not hexadecimal");
        type = type * 16 + static_cast<uint64_t>(h);
      }
      if (type > 0xFFFFFFFFu) return Fail("a hex type out of range");
      v.type = static_cast<uint32_t>(type);
      if (!ParseHexList(data.substr(close + 2), &v.data)) return false;
    } else {
      return Fail("a value of unknown form");
    }
    if (!IsValidValueName(v.name)) return Fail("an invalid value name");
    // Folded before v is moved from. A later line with the same folded name replaces the earlier
    // value, spelling included: "Port" followed by "PORT" leaves one value named PORT.
    std::string folded = FoldName(v.name);
    current_->values[folded] = std::move(v);
    return true;
  }

  std::string_view text_;
  std::string_view root_name_;
  HiveKey* root_;
  std::string* error_;
  HiveKey* current_ = nullptr;
  size_t pos_ = 0;
  int line_no_ = 0;
};

}  // namespace

std::string FoldName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

bool IsValidValueName(std::string_view name) {
  for (char c : name) {
    if (IsControl(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsValidKeyName(std::string_view name) {
  // A backslash would split the name into two keys when its section line is read back; value names
  // are quoted and may hold one.
  return !name.empty() && name.find('\\') == std::string_view::npos && IsValidValueName(name);
}

HiveKey* HiveKey::Find(std::string_view name) const {
  auto it = subkeys.find(FoldName(name));
  return it == subkeys.end() ? nullptr : it->second.get();
}

HiveKey* HiveKey::FindOrAdd(std::string_view name) {
  // Indexing inserts an empty slot for a new name, filled at once. The first spelling is kept on
  // later calls. Keys live on the heap, so the returned pointer stays valid while siblings are
  // added.
  std::unique_ptr<HiveKey>& slot = subkeys[FoldName(name)];
  if (!slot) {
    slot = std::make_unique<HiveKey>();
    slot->name = std::string(name);
  }
  return slot.get();
}

bool HiveKey::operator==(const HiveKey& other) const {
  if (name != other.name || values.size() != other.values.size() ||
      subkeys.size() != other.subkeys.size()) {
    return false;
  }
  // The sizes are equal by now, so b cannot run past its end, and both maps sort by folded name,
  // so equal trees match pair by pair. Names are also compared as written, so a difference in case
  // makes keys unequal.
  for (auto a = values.begin(), b = other.values.begin(); a != values.end(); ++a, ++b) {
    if (a->first != b->first || a->second.name != b->second.name ||
        a->second.type != b->second.type || a->second.data != b->second.data) {
      return false;
    }
  }
  for (auto a = subkeys.begin(), b = other.subkeys.begin(); a != subkeys.end(); ++a, ++b) {
    if (a->first != b->first || !(*a->second == *b->second)) return false;
  }
  return true;
}

bool ParseHive(std::string_view text, std::string_view root_name, HiveKey* root,
               std::string* error) {
  return Parser(text, root_name, root, error).Run();
}

std::string FormatHive(const HiveKey& root, std::string_view root_name) {
  std::string out = std::string(kHiveHeader) + "\n\n";
  // The section paths start with root_name; root.name is not used. Names are written unchecked, so
  // they must meet IsValidKeyName and IsValidValueName for the text to read back.
  FormatKey(root, std::string(root_name), true, &out);
  return out;
}

}  // namespace nb
