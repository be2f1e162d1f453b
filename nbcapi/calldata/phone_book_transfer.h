// Moving the address book's names and telephone numbers to and from the
// phone book files (phone_book_csv.h, phone_book_vcard.h), and finding a
// caller's name by number.
//
// Import rules: texts are cut as the table stores them, the name to the 40
// bytes of "BEZCHNG" in CP850 (counted as cut), the number never: an entry
// whose number is longer than the 64 bytes of "TELEFON", or that lacks a
// name or a number, is skipped (counted). A duplicate is an entry whose name,
// as stored, is already in the book or came earlier in the same file: it is
// not imported, the book keeps what it has, and it is reported with both
// numbers. Threads: as CAddrBook.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/phone_book_entry.h"

namespace nb {

enum class PhoneBookFormat { kCsv, kVcard };

// "csv", "vcard" or "vcf" (any case).
bool ParsePhoneBookFormat(std::string_view name, PhoneBookFormat* format);
// By the file name's extension: ".csv"; ".vcf" or ".vcard".
bool PhoneBookFormatOfPath(const std::string& path, PhoneBookFormat* format);

bool ReadPhoneBook(PhoneBookFormat format, std::string_view text,
                   std::vector<PhoneBookEntry>* entries, std::string* error);
std::string WritePhoneBook(PhoneBookFormat format, const std::vector<PhoneBookEntry>& entries);

struct PhoneBookDuplicate {
  std::string name;         // as it would have been stored
  std::string number;       // the one not imported
  std::string kept_number;  // the one the book (or the file's earlier entry) has
  bool in_book = false;     // false: twice in the file
};

struct PhoneBookImport {
  int added = 0;
  int cut = 0;      // names cut to the column's length (and added or reported)
  int skipped = 0;  // no name, no number, or a number longer than the column
  std::vector<PhoneBookDuplicate> duplicates;
};

// Adds `entries` to the open `book` by the rules above. False when the book
// is not open or refused an append (the entries before it stay added;
// *result counts them).
bool ImportIntoAddrBook(CAddrBook* book, const std::vector<PhoneBookEntry>& entries,
                        PhoneBookImport* result);

// Results of the file operations below; the values are those of the
// library's entry points.
enum PhoneBookFileResult : int {
  kPhoneBookOk = 0,
  kPhoneBookNotOpen = -2,     // the address book is not open
  kPhoneBookNoFile = -3,      // the file cannot be read / written
  kPhoneBookMalformed = -5,   // the file is no phone book of that format
  kPhoneBookRefused = -7,     // the table refused an append
};

// Reads the file at `path` in `format` and imports it into `book`. *error
// says why for a failure (the errno's text, the reader's reason).
int ImportPhoneBookFile(CAddrBook* book, const std::string& path, PhoneBookFormat format,
                        PhoneBookImport* result, std::string* error);
// Writes every contact of `book` into the file at `path` in `format`
// (replaced as a whole; a new file is readable by the user only). *count
// tells how many.
int ExportPhoneBookFile(CAddrBook* book, const std::string& path, PhoneBookFormat format,
                        int* count, std::string* error);

// Every contact's display name and telephone number, in name order.
std::vector<PhoneBookEntry> AddrBookEntries(CAddrBook* book);

// True when two telephone numbers name the same line: compared by their
// digits, with "+" read as "00" and, given the caller's country calling code
// ("49"), "0049..." read as the national "0...".
bool SameTelephoneNumber(std::string_view a, std::string_view b, std::string_view country_code);

// The display name of the first contact (in name order) whose telephone,
// mobile or fax number is `number`; false when none is.
bool FindNameByNumber(CAddrBook* book, std::string_view number, std::string_view country_code,
                      std::string* name);

}  // namespace nb
