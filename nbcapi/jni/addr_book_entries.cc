#include "nbcapi/jni/addr_book_entries.h"

#include <memory>

#include "nbcapi/calldata/phone_book_transfer.h"
#include "nbcapi/common/debug_log.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/system_facts.h"

namespace nb {

int AddrOpen(const std::string& path) {
  NbLog("Java_NbCapi_AddrOpen()");
  LibraryState& library = Library();
  library.SetAddrBook(std::make_unique<CAddrBook>());
  return library.addr_book()->Open(path) ? 0 : -1;
}

int AddrGetNameTelefon(int32_t max, int64_t room,
                       std::vector<std::pair<std::string, std::string>>* pairs) {
  NbLog("Java_NbCapi_AddrGetNameTelefon()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  CAddrRecord record;
  if (book->First(&record) == 0) return -3;
  // Tested after the book, so an empty book gives -3 even for a negative max.
  if (max < 0) return 0;
  // The loop stops only once the count exceeds max: max + 1 pairs at most.
  if (room < 2 * (static_cast<int64_t>(max) + 1)) return -4;
  // First has already filled the record, so the loop stores before calling Next. With max 1, a
  // size of 1 goes on and a size of 2 stops.
  pairs->clear();
  do {
    pairs->emplace_back(record.display_name, record.telephone);
  } while (static_cast<int64_t>(pairs->size()) <= max && book->Next(&record) != 0);
  return static_cast<int>(pairs->size());
}

int AddrAddNameTelefon(const std::string& name, const std::string& number) {
  NbLog("Java_NbCapi_AddrAddNameTelefon()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  if (name.empty()) return -3;
  if (number.empty()) return -4;
  CAddrRecord record;
  record.display_name = name;
  record.telephone = number;
  return book->Add(record);
}

int AddrSetNameTelefon(const std::string& old_name, const std::string& name,
                       const std::string& number) {
  NbLog("Java_NbCapi_AddrSetNameTelefon()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  if (old_name.empty() || name.empty()) return -3;
  if (number.empty()) return -4;
  return book->Change(old_name, name, number);
}

int AddrDelNameTelefon(const std::string& name) {
  NbLog("Java_NbCapi_AddrDelNameTelefon()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  if (name.empty()) return -3;
  return book->Remove(name);
}

namespace {

// The caller's country calling code: the library's once InitPort ran, else the locale's.
std::string CountryCode() {
  CSystemEnvironment* environment = Library().environment();
  if (environment != nullptr) return environment->CountryCodeText();
  return platform::LocaleCountryCallingCode();
}

// The format named, or the path's; false when neither tells one.
bool FormatFor(const std::string& path, const std::string& name, PhoneBookFormat* format) {
  return name.empty() ? PhoneBookFormatOfPath(path, format) : ParsePhoneBookFormat(name, format);
}

}  // namespace

int AddrFindName(const std::string& number, std::string* name) {
  NbLog("Java_NbCapi_AddrFindName()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  if (number.empty()) return -3;
  return FindNameByNumber(book, number, CountryCode(), name) ? 0 : 1;
}

int AddrImport(const std::string& path, const std::string& format, std::vector<int32_t>* counts,
               std::vector<std::string>* duplicates) {
  NbLog("Java_NbCapi_AddrImport()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  PhoneBookFormat f;
  if (!FormatFor(path, format, &f)) return -4;
  PhoneBookImport result;
  std::string error;
  int rc = ImportPhoneBookFile(book, path, f, &result, &error);
  if (rc != kPhoneBookOk) NbLog("Adressbuch: %s: %s", path.c_str(), error.c_str());
  *counts = {result.added, result.cut, result.skipped,
             static_cast<int32_t>(result.duplicates.size())};
  duplicates->clear();
  for (const PhoneBookDuplicate& d : result.duplicates) {
    duplicates->insert(duplicates->end(),
                       {d.name, d.number, d.kept_number, d.in_book ? "book" : "file"});
  }
  return rc;
}

int AddrExport(const std::string& path, const std::string& format) {
  NbLog("Java_NbCapi_AddrExport()");
  CAddrBook* book = Library().addr_book();
  if (book == nullptr) return -1;
  if (!book->is_open()) return -2;
  PhoneBookFormat f;
  if (!FormatFor(path, format, &f)) return -4;
  int count = 0;
  std::string error;
  int rc = ExportPhoneBookFile(book, path, f, &count, &error);
  if (rc != kPhoneBookOk) {
    NbLog("Adressbuch: %s: %s", path.c_str(), error.c_str());
    return rc;
  }
  return count;
}

}  // namespace nb
