/*
 * Turns JSON text into a tree of Json values and such a tree back into text. Parse runs a
 * recursive-descent Parser whose methods share one read position, pos_; on a mismatch Fail records
 * the message and offset, and false travels up through the callers. A Json holds a type tag beside
 * its storage, and the look-ups test that tag and answer with a shared null or empty value instead
 * of failing. Dump and Pretty both go through the recursive Write and differ only in the indent
 * they pass.
 */
#include "nbcapi/common/json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "nbcapi/common/text_codec.h"

namespace nb {
namespace {

// Look-ups return references, so a miss needs an object that outlives the call; this one static
// null serves them all and is const so that no caller can alter it.
const Json& NullValue() {
  static const Json null_value;
  return null_value;
}

const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}

void WriteString(std::string* out, std::string_view s) {
  out->push_back('"');
  size_t pos = 0;
  while (pos < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
      ++pos;
      switch (c) {
        case '"': out->append("\\\""); break;
        case '\\': out->append("\\\\"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        case '\b': out->append("\\b"); break;
        case '\f': out->append("\\f"); break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out->append(buf);
          } else {
            out->push_back(static_cast<char>(c));
          }
      }
      continue;
    }
    // Multi-byte: copy a well-formed sequence, replace a malformed byte.
    size_t start = pos;
    char32_t cp = NextUtf8(s, &pos);
    // A genuine U+FFFD in the input takes three bytes, so getting it after an advance of one byte
    // marks a malformed byte. Testing the code point alone would not tell the two apart.
    if (cp == U'\uFFFD' && pos == start + 1) {
      AppendUtf8(out, U'\uFFFD');
    } else {
      out->append(s.substr(start, pos - start));
    }
  }
  out->push_back('"');
}

void WriteDouble(std::string* out, double d) {
  // JSON has no notation for NaN or infinity, so the value loses its type here and reads back as
  // null.
  if (!std::isfinite(d)) {
    out->append("null");
    return;
  }
  char buf[32];
  // 17 significant digits are enough to tell any two doubles apart. 3.0 prints as "3" and gets
  // ".0" below, since ParseNumber would otherwise make it an integer; 1e+20 already has its
  // exponent.
  std::snprintf(buf, sizeof buf, "%.17g", d);
  std::string text(buf);
  // Keep it recognisable as a double when read back.
  if (text.find_first_of(".eE") == std::string::npos) text.append(".0");
  out->append(text);
}

class Parser {
 public:
  Parser(std::string_view text, std::string* error) : text_(text), error_(error) {}

  bool ParseDocument(Json* out) {
    SkipBlanks();
    if (!ParseValue(out, 0)) return false;
    SkipBlanks();
    if (pos_ != text_.size()) return Fail("unexpected text after the value");
    return true;
  }

 private:
  // The result is false in every case, so callers can write "return Fail(...)". The offset is the
  // current pos_, which is why some callers move pos_ back first. A null error_ drops the message.
  bool Fail(const std::string& what) {
    if (error_ != nullptr) *error_ = what + " at offset " + std::to_string(pos_);
    return false;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
            text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("invalid literal");
    pos_ += word.size();
    return true;
  }

  bool ParseValue(Json* out, int depth) {
    // The outermost value has depth 0 and each array or object adds one, which bounds the
    // recursion. With a limit of 64, 65 nested brackets still pass if the innermost pair is empty;
    // a value inside it would have depth 65 and is refused.
    if (depth > Json::kMaxDepth) return Fail("nesting too deep");
    if (pos_ >= text_.size()) return Fail("unexpected end of text");
    char c = text_[pos_];
    switch (c) {
      case 'n':
        if (!Literal("null")) return false;
        *out = Json();
        return true;
      case 't':
        if (!Literal("true")) return false;
        *out = Json(true);
        return true;
      case 'f':
        if (!Literal("false")) return false;
        *out = Json(false);
        return true;
      case '"': {
        std::string s;
        if (!ParseString(&s)) return false;
        *out = Json(std::move(s));
        return true;
      }
      case '[':
        return ParseArray(out, depth);
      case '{':
        return ParseObject(out, depth);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(out);
        return Fail("unexpected character");
    }
  }

  bool ParseArray(Json* out, int depth) {
    ++pos_;  // '['
    Json array = Json::Array();
    SkipBlanks();
    // An empty array is recognised only here, before the first item. After a comma the loop goes
    // straight to ParseValue, so "[1,]" fails at the bracket with "unexpected character".
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      *out = std::move(array);
      return true;
    }
    for (;;) {
      SkipBlanks();
      Json item;
      if (!ParseValue(&item, depth + 1)) return false;
      array.Push(std::move(item));
      SkipBlanks();
      if (pos_ >= text_.size()) return Fail("unterminated array");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        *out = std::move(array);
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  bool ParseObject(Json* out, int depth) {
    ++pos_;  // '{'
    Json object = Json::Object();
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      *out = std::move(object);
      return true;
    }
    for (;;) {
      SkipBlanks();
      // A name is required on every round, so a comma before the closing brace, as in {"a":1,}, is
      // refused here.
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a member name");
      std::string key;
      if (!ParseString(&key)) return false;
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected ':'");
      ++pos_;
      SkipBlanks();
      Json value;
      if (!ParseValue(&value, depth + 1)) return false;
      // Set replaces the value of a repeated name in place: {"a":1,"b":2,"a":3} ends as a=3, b=2,
      // with a still first.
      object.Set(key, std::move(value));
      SkipBlanks();
      if (pos_ >= text_.size()) return Fail("unterminated object");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        *out = std::move(object);
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  // Reads four hex digits at pos_, most significant first, so "00e9" gives 0xE9. pos_ moves only
  // on success, so an error reports the offset of the first of the four.
  bool Hex4(uint32_t* value) {
    if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_ + i];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return Fail("bad hex digit in \\u escape");
      }
    }
    pos_ += 4;
    *value = v;
    return true;
  }

  // Appends the decoded text to *out, which the callers pass in empty. pos_ must be on the opening
  // quote and ends just past the closing one.
  bool ParseString(std::string* out) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= text_.size()) return Fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in string");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) return Fail("unterminated escape");
        char e = text_[pos_++];
        switch (e) {
          case '"': out->push_back('"'); break;
          case '\\': out->push_back('\\'); break;
          case '/': out->push_back('/'); break;
          case 'b': out->push_back('\b'); break;
          case 'f': out->push_back('\f'); break;
          case 'n': out->push_back('\n'); break;
          case 'r': out->push_back('\r'); break;
          case 't': out->push_back('\t'); break;
          case 'u': {
            uint32_t cp = 0;
            if (!Hex4(&cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              uint32_t low = 0;
              if (text_.substr(pos_, 2) != "\\u") return Fail("lone high surrogate");
              pos_ += 2;
              if (!Hex4(&low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(out, static_cast<char32_t>(cp));
            break;
          }
          default:
            // pos_ is already past the escape character; stepping back makes the offset point at
            // it.
            --pos_;
            return Fail("unknown escape");
        }
        continue;
      }
      if (c < 0x80) {
        out->push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      size_t start = pos_;
      char32_t cp = NextUtf8(text_, &pos_);
      if (cp == U'\uFFFD' && pos_ == start + 1) {
        pos_ = start;
        return Fail("invalid UTF-8 in string");
      }
      out->append(text_.substr(start, pos_ - start));
    }
  }

  bool ParseNumber(Json* out) {
    size_t start = pos_;
    bool integral = true;
    if (text_[pos_] == '-') ++pos_;
    if (pos_ >= text_.size() || !IsDigit(text_[pos_])) return Fail("bad number");
    // A leading zero ends the integer part, so "01" is read as 0 and the 1 left over makes the
    // caller fail on unexpected text.
    if (text_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      if (pos_ >= text_.size() || !IsDigit(text_[pos_])) return Fail("bad number");
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ >= text_.size() || !IsDigit(text_[pos_])) return Fail("bad number");
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    std::string number(text_.substr(start, pos_ - start));
    if (integral) {
      // strtoll reports overflow only by setting errno, so it must be cleared first.
      // 9223372036854775807 stays an integer; 9223372036854775808 overflows and falls through to
      // become a double.
      errno = 0;
      char* end = nullptr;
      long long v = std::strtoll(number.c_str(), &end, 10);
      if (errno == 0 && end != nullptr && *end == '\0') {
        *out = Json(v);
        return true;
      }
    }
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(number.c_str(), &end);
    // ERANGE can also mean a result too small to represent, so only an infinite one is refused:
    // 1e400 fails, while 1e-400 is accepted as zero or nearly so.
    if (errno == ERANGE && std::isinf(d)) {
      pos_ = start;
      return Fail("number out of range");
    }
    *out = Json(d);
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::string* error_;
  size_t pos_ = 0;
};

}  // namespace

int64_t Json::AsInt() const {
  if (type_ == Type::kInt) return int_;
  if (type_ == Type::kDouble) {
    // Only NaN differs from itself. It and the large values are caught before the cast, because
    // converting a double outside the int64_t range is undefined. The limits lie slightly below
    // 2^63, about 9.223e18, so values from 9.2e18 up already give the maximum.
    if (!(double_ == double_)) return 0;
    if (double_ >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (double_ <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(double_);
  }
  return 0;
}

double Json::AsDouble() const {
  if (type_ == Type::kDouble) return double_;
  if (type_ == Type::kInt) return static_cast<double>(int_);
  return 0.0;
}

const std::string& Json::AsString() const {
  return type_ == Type::kString ? string_ : EmptyString();
}

size_t Json::size() const {
  if (type_ == Type::kArray) return items_.size();
  if (type_ == Type::kObject) return members_.size();
  return 0;
}

// A miss gives the shared null, on which further look-ups miss in turn, so a chain such as
// v["a"][0]["b"] needs no checks in between.
const Json& Json::operator[](size_t i) const {
  if (type_ != Type::kArray || i >= items_.size()) return NullValue();
  return items_[i];
}

// On anything but null or an array the value is dropped without notice. The array itself is
// returned, not the new item, so chained calls append side by side.
Json& Json::Push(Json value) {
  if (type_ == Type::kNull) type_ = Type::kArray;
  if (type_ == Type::kArray) items_.push_back(std::move(value));
  return *this;
}

Json& Json::Set(std::string_view key, Json value) {
  if (type_ == Type::kNull) type_ = Type::kObject;
  if (type_ != Type::kObject) return *this;
  // The linear search keeps names unique and leaves a replaced member in its old place; the cost
  // of building an object grows with the square of its member count.
  for (auto& member : members_) {
    if (member.first == key) {
      member.second = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(std::string(key), std::move(value));
  return *this;
}

const Json* Json::Find(std::string_view key) const {
  if (type_ != Type::kObject) return nullptr;
  for (const auto& member : members_) {
    // The pointer leads into members_, so a later Set that adds a member to this object may leave
    // it dangling.
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

const Json& Json::operator[](std::string_view key) const {
  const Json* v = Find(key);
  return v != nullptr ? *v : NullValue();
}

void Json::Write(std::string* out, int indent, int level) const {
  // Does nothing in the compact form, so the array and object cases below can call it without
  // testing indent themselves.
  auto newline = [&](int lvl) {
    if (indent <= 0) return;
    out->push_back('\n');
    out->append(static_cast<size_t>(indent * lvl), ' ');
  };
  switch (type_) {
    case Type::kNull:
      out->append("null");
      break;
    case Type::kBool:
      out->append(int_ != 0 ? "true" : "false");
      break;
    case Type::kInt:
      out->append(std::to_string(int_));
      break;
    case Type::kDouble:
      WriteDouble(out, double_);
      break;
    case Type::kString:
      WriteString(out, string_);
      break;
    case Type::kArray: {
      out->push_back('[');
      // Arrays of scalars stay on one line in the indented form too.
      bool nested = false;
      // One array or object among the items puts every item on its own line. Pretty thus gives [1,
      // 2] for plain numbers but breaks the lines of [1, [2]]. The blank after the comma is left
      // out there, as it would trail at the line end.
      for (const auto& item : items_) nested = nested || item.IsArray() || item.IsObject();
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out->append(indent > 0 && !nested ? ", " : ",");
        if (nested) newline(level + 1);
        items_[i].Write(out, indent, level + 1);
      }
      if (nested && !items_.empty()) newline(level);
      out->push_back(']');
      break;
    }
    case Type::kObject:
      out->push_back('{');
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) out->push_back(',');
        newline(level + 1);
        WriteString(out, members_[i].first);
        out->append(indent > 0 ? ": " : ":");
        members_[i].second.Write(out, indent, level + 1);
      }
      if (!members_.empty()) newline(level);
      out->push_back('}');
      break;
  }
}

std::string Json::Dump() const {
  std::string out;
  Write(&out, 0, 0);
  return out;
}

std::string Json::Pretty() const {
  std::string out;
  Write(&out, 2, 0);
  return out;
}

bool Json::Parse(std::string_view text, Json* out, std::string* error) {
  // Parsing into a local value is what leaves *out untouched when the text turns out bad halfway
  // through.
  Json value;
  Parser parser(text, error);
  if (!parser.ParseDocument(&value)) return false;
  *out = std::move(value);
  return true;
}

bool Json::operator==(const Json& other) const {
  // Numbers compare across types, so 1 equals 1.0. Two integers are compared as such, because as
  // doubles 9007199254740993 and 9007199254740992 would be the same.
  if (IsNumber() && other.IsNumber()) {
    if (type_ == Type::kInt && other.type_ == Type::kInt) return int_ == other.int_;
    return AsDouble() == other.AsDouble();
  }
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::kNull: return true;
    case Type::kBool: return int_ == other.int_;
    case Type::kString: return string_ == other.string_;
    case Type::kArray: return items_ == other.items_;
    // Members are compared in order, so {"a":1,"b":2} and {"b":2,"a":1} are not equal.
    case Type::kObject: return members_ == other.members_;
    default: return false;
  }
}

}  // namespace nb
