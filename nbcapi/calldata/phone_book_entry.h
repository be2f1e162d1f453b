// One name with one number, as the phone book's files exchange them (CSV and
// vCard, phone_book_csv.h and phone_book_vcard.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nb {

struct PhoneBookEntry {
  std::string name;    // UTF-8, one line, no blanks at either end
  std::string number;  // as written, one line, no blanks at either end
  bool operator==(const PhoneBookEntry& o) const { return name == o.name && number == o.number; }
};

// A text as an entry holds it: every run of control characters (line breaks,
// tabs) becomes one blank, and blanks at either end go. The readers apply it,
// so a file read and written again reads back the same.
std::string CleanPhoneBookText(std::string_view text);

// ASCII letters in lower case, every other byte as it is (for names of
// columns, properties and formats).
std::string AsciiLower(std::string_view text);

// `text` without a leading UTF-8 byte order mark.
std::string_view WithoutBom(std::string_view text);

}  // namespace nb
