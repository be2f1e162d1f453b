#include "nbcapi/calldata/phone_book_transfer.h"

#include <cstring>
#include <map>

#include "nbcapi/calldata/phone_book_csv.h"
#include "nbcapi/calldata/phone_book_vcard.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/platform/file_io.h"

namespace nb {
namespace {

constexpr size_t kNameBytes = 40;     // "BEZCHNG"
constexpr size_t kNumberBytes = 64;   // "TELEFON"

// The text as the column stores and reads it back: in CP850, cut to the
// width, trailing blanks gone.
std::string AsStored(std::string_view utf8, size_t width) {
  std::string oem = FromUtf8Cut(utf8, CodePage::kOem, width);
  oem.erase(oem.find_last_not_of(' ') + 1);
  return OemToUtf8(oem);
}

// Digits with "+" as "00", the national form for the caller's own country.
std::string Canonical(std::string_view number, std::string_view country_code) {
  std::string digits;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '+' && digits.empty()) {
      digits = "00";
    }
  }
  std::string own = "00" + std::string(country_code);
  if (!country_code.empty() && digits.size() > own.size() && digits.compare(0, own.size(), own) == 0) {
    digits = "0" + digits.substr(own.size());
  }
  return digits;
}

}  // namespace

bool ParsePhoneBookFormat(std::string_view name, PhoneBookFormat* format) {
  std::string n = AsciiLower(name);
  if (n == "csv") {
    *format = PhoneBookFormat::kCsv;
  } else if (n == "vcard" || n == "vcf") {
    *format = PhoneBookFormat::kVcard;
  } else {
    return false;
  }
  return true;
}

bool PhoneBookFormatOfPath(const std::string& path, PhoneBookFormat* format) {
  size_t slash = path.rfind('/');
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = base.rfind('.');
  return dot != std::string::npos && dot > 0 && ParsePhoneBookFormat(base.substr(dot + 1), format);
}

bool ReadPhoneBook(PhoneBookFormat format, std::string_view text,
                   std::vector<PhoneBookEntry>* entries, std::string* error) {
  return format == PhoneBookFormat::kCsv ? ReadPhoneBookCsv(text, entries, error)
                                         : ReadPhoneBookVcard(text, entries, error);
}

std::string WritePhoneBook(PhoneBookFormat format, const std::vector<PhoneBookEntry>& entries) {
  return format == PhoneBookFormat::kCsv ? WritePhoneBookCsv(entries)
                                         : WritePhoneBookVcard(entries);
}

bool ImportIntoAddrBook(CAddrBook* book, const std::vector<PhoneBookEntry>& entries,
                        PhoneBookImport* result) {
  *result = PhoneBookImport();
  if (!book->is_open()) return false;
  // Name as stored -> number, for what the book holds and what came before.
  std::map<std::string, std::string> in_book, in_file;
  for (const PhoneBookEntry& e : AddrBookEntries(book)) in_book[e.name] = e.number;
  for (const PhoneBookEntry& e : entries) {
    std::string number = CleanPhoneBookText(e.number);
    std::string clean_name = CleanPhoneBookText(e.name);
    std::string name = AsStored(clean_name, kNameBytes);
    if (name.empty() || number.empty() || Utf8ToOem(number).size() > kNumberBytes) {
      ++result->skipped;
      continue;
    }
    if (Utf8ToOem(clean_name).size() > kNameBytes) ++result->cut;
    auto book_it = in_book.find(name);
    auto file_it = in_file.find(name);
    if (book_it != in_book.end() || file_it != in_file.end()) {
      bool from_book = book_it != in_book.end();
      result->duplicates.push_back(
          {name, number, from_book ? book_it->second : file_it->second, from_book});
      continue;
    }
    CAddrRecord record;
    record.display_name = name;
    record.telephone = number;
    // kExists here is a deleted record of that name, which Add revived.
    int rc = book->Add(record);
    if (rc != CAddrBook::kAdded && rc != CAddrBook::kExists) return false;
    in_file[name] = number;
    ++result->added;
  }
  return true;
}

int ImportPhoneBookFile(CAddrBook* book, const std::string& path, PhoneBookFormat format,
                        PhoneBookImport* result, std::string* error) {
  *result = PhoneBookImport();
  if (!book->is_open()) return kPhoneBookNotOpen;
  std::string text;
  if (int err = ReadWholeFile(path, &text); err != 0) {
    *error = std::strerror(err);
    return kPhoneBookNoFile;
  }
  std::vector<PhoneBookEntry> entries;
  if (!ReadPhoneBook(format, text, &entries, error)) return kPhoneBookMalformed;
  if (!ImportIntoAddrBook(book, entries, result)) {
    *error = "the address book refused an entry";
    return kPhoneBookRefused;
  }
  return kPhoneBookOk;
}

int ExportPhoneBookFile(CAddrBook* book, const std::string& path, PhoneBookFormat format,
                        int* count, std::string* error) {
  *count = 0;
  if (!book->is_open()) return kPhoneBookNotOpen;
  std::vector<PhoneBookEntry> entries = AddrBookEntries(book);
  if (int err = ReplaceFileAtomically(path, WritePhoneBook(format, entries), kKeepModeElsePrivate);
      err != 0) {
    *error = std::strerror(err);
    return kPhoneBookNoFile;
  }
  *count = static_cast<int>(entries.size());
  return kPhoneBookOk;
}

std::vector<PhoneBookEntry> AddrBookEntries(CAddrBook* book) {
  std::vector<PhoneBookEntry> entries;
  CAddrRecord record;
  for (int n = book->First(&record); n != 0; n = book->Next(&record)) {
    entries.push_back({record.display_name, record.telephone});
  }
  return entries;
}

bool SameTelephoneNumber(std::string_view a, std::string_view b, std::string_view country_code) {
  std::string ca = Canonical(a, country_code), cb = Canonical(b, country_code);
  return !ca.empty() && ca == cb;
}

bool FindNameByNumber(CAddrBook* book, std::string_view number, std::string_view country_code,
                      std::string* name) {
  CAddrRecord record;
  for (int n = book->First(&record); n != 0; n = book->Next(&record)) {
    for (const std::string* candidate : {&record.telephone, &record.mobile, &record.fax}) {
      if (SameTelephoneNumber(number, *candidate, country_code)) {
        *name = record.display_name;
        return true;
      }
    }
  }
  return false;
}

}  // namespace nb
