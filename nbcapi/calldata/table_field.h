// The accessor of one column of an open table: texts in UTF-8 here, CP850 in
// the file; numbers as integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nbcapi/platform/dbase_table.h"

namespace nb {

class CTableField {
 public:
  // `scrambled`: the column holds its text scrambled (the address book's
  // password column).
  explicit CTableField(std::string name, bool scrambled = false)
      : name_(std::move(name)), scrambled_(scrambled) {}

  const std::string& name() const { return name_; }
  // Binds to the column of that name in `table` (none when null). True when
  // the table has it.
  bool Bind(dbase::Table* table);
  void Unbind() { field_ = nullptr; }
  bool bound() const { return field_ != nullptr; }

  // The text with trailing blanks removed (leading ones kept), unscrambled,
  // in UTF-8; empty when not bound.
  std::string GetText() const;
  // Writes `utf8` in CP850 (a character it cannot hold becomes '?'), cut to
  // the column's width on a character boundary, scrambled when so marked,
  // left-aligned and blank-padded. Nothing when not bound.
  void SetText(std::string_view utf8);
  // Writes the number right-aligned in the column's width; a number that does
  // not fit is stored as the nearest one that does (999999 in six places).
  void SetNumber(int32_t value);
  // The integer value of a numeric column (0 when not bound or blank).
  int32_t GetInt() const;

 private:
  std::string name_;
  bool scrambled_;
  dbase::Field* field_ = nullptr;
};

// The scrambling of the password column, on CP850 bytes. This is obfuscation,
// not protection: it only keeps the password from being read at a glance in
// the file; anyone with this code reverses it. (The password is never written
// to the debug log either.)
//
// Writing reverses the text and moves each byte from 33 to 255 forward among
// those 223 values by an amount that grows with its position; blanks and
// bytes below 32 stay. Reading applies the inverse. Every byte value 32-255
// inside the text comes back; blanks at the start of a text do not (they end
// up at the end of the stored form, where the field's blank padding is
// trimmed), just as trailing blanks of any text column do not.
std::string ScrambleText(std::string_view oem);
std::string UnscrambleText(std::string_view stored);

}  // namespace nb
