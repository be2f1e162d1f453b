// The phone book as CSV (RFC 4180, UTF-8): a header line naming the columns,
// then one line per entry.
//
//   Name,Number
//   "Meier, Hans",0301234567
//   "Der ""Chef""",+49 30 555
//
// Reading takes the first column named "Name" (or "Display Name", "Full
// Name") and the first named "Number" (or "Phone", "Telephone", "Phone
// Number", "Phone 1 - Value", "Telefon", "Nummer"), matched without regard to
// case, so files of address books with more columns read too. Fields may be
// quoted, with commas, doubled quotes and line breaks inside; lines end in
// CR LF, LF or CR; a byte order mark is skipped; a header without a comma but
// with semicolons makes the semicolon the separator (as some spreadsheets
// write). Blank lines give nothing; every other line gives one entry (which
// may have an empty name or number). Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/calldata/phone_book_entry.h"

namespace nb {

// False, with the reason in *error, when the header names no name or no
// number column, or a quoted field is not closed; *entries then holds nothing.
bool ReadPhoneBookCsv(std::string_view text, std::vector<PhoneBookEntry>* entries,
                      std::string* error);

// The header "Name,Number" and one line per entry, each ending in CR LF;
// fields with a comma, quote, line break or outer blank are quoted.
std::string WritePhoneBookCsv(const std::vector<PhoneBookEntry>& entries);

}  // namespace nb
