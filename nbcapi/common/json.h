// A small JSON value with a writer and a reader, for the tools' output, the
// simulator's control replies and its state file.
//
// Numbers without a fraction or an exponent that fit 64 bits are kept as
// integers, all others as doubles. Object members keep the order in which
// they were set (so printed records read in their device order); setting an
// existing key replaces its value in place. Texts are UTF-8.
//
// Thread rules: a Json is a plain value; distinct values may be used from
// distinct threads, one value from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nb {

class Json {
 public:
  enum class Type { kNull, kBool, kInt, kDouble, kString, kArray, kObject };

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool b) : type_(Type::kBool), int_(b ? 1 : 0) {}
  Json(int v) : type_(Type::kInt), int_(v) {}
  Json(unsigned v) : type_(Type::kInt), int_(v) {}
  Json(long v) : type_(Type::kInt), int_(v) {}
  Json(unsigned long v) : type_(Type::kInt), int_(static_cast<int64_t>(v)) {}
  Json(long long v) : type_(Type::kInt), int_(v) {}
  Json(unsigned long long v) : type_(Type::kInt), int_(static_cast<int64_t>(v)) {}
  Json(double v) : type_(Type::kDouble), double_(v) {}
  Json(const char* s) : type_(Type::kString), string_(s) {}
  Json(std::string s) : type_(Type::kString), string_(std::move(s)) {}
  Json(std::string_view s) : type_(Type::kString), string_(s) {}

  static Json Array() { return Json(Type::kArray); }
  static Json Object() { return Json(Type::kObject); }
  // An array of the given values.
  template <typename T>
  static Json ArrayOf(const std::vector<T>& values) {
    Json a = Array();
    for (const auto& v : values) a.Push(Json(v));
    return a;
  }

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsBool() const { return type_ == Type::kBool; }
  bool IsInt() const { return type_ == Type::kInt; }
  bool IsNumber() const { return type_ == Type::kInt || type_ == Type::kDouble; }
  bool IsString() const { return type_ == Type::kString; }
  bool IsArray() const { return type_ == Type::kArray; }
  bool IsObject() const { return type_ == Type::kObject; }

  // Accessors of the wrong type return false, 0, 0.0 or an empty text.
  bool AsBool() const { return type_ == Type::kBool && int_ != 0; }
  int64_t AsInt() const;      // a double is truncated
  double AsDouble() const;    // an integer is converted
  const std::string& AsString() const;

  // Arrays (size() is also the member count of an object, 0 for scalars).
  size_t size() const;
  // Element i of an array; a null value when out of range or not an array.
  const Json& operator[](size_t i) const;
  const Json& operator[](int i) const {
    return i < 0 ? (*this)[static_cast<size_t>(-1)] : (*this)[static_cast<size_t>(i)];
  }
  const std::vector<Json>& Items() const { return items_; }
  // Appends to an array (a null value becomes an empty array first).
  Json& Push(Json value);

  // Objects. Set turns a null value into an empty object first and returns
  // *this, so calls chain. Find returns nullptr for a missing key or a value
  // that is not an object.
  Json& Set(std::string_view key, Json value);
  const Json* Find(std::string_view key) const;
  // The member's value, or a null value when missing.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  const std::vector<std::pair<std::string, Json>>& Members() const { return members_; }

  // Compact JSON on one line (no line breaks, so a reply is one line). Bytes
  // that are not UTF-8 are written as U+FFFD; NaN and infinities as null.
  std::string Dump() const;
  // Indented form for people, two blanks per level, ending without newline.
  std::string Pretty() const;

  // Parses exactly one JSON text (blanks around it allowed). On failure
  // returns false, leaves *out unchanged and sets *error to a message with
  // the byte offset. Nesting deeper than kMaxDepth is refused, as are
  // invalid UTF-8, lone surrogates and numbers that do not fit a double.
  static constexpr int kMaxDepth = 64;
  static bool Parse(std::string_view text, Json* out, std::string* error);

  bool operator==(const Json& other) const;
  bool operator!=(const Json& other) const { return !(*this == other); }

 private:
  explicit Json(Type t) : type_(t) {}
  void Write(std::string* out, int indent, int level) const;

  Type type_ = Type::kNull;
  int64_t int_ = 0;
  double double_ = 0.0;
  std::string string_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace nb
