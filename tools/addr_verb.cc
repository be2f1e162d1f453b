// nbctl addr import FILE [--format csv|vcard] [--book BOOK.dbf]
// nbctl addr export FILE [--format csv|vcard] [--book BOOK.dbf]
//
// The phone book's names and numbers to and from CSV and vCard files; the
// format by the file's extension unless --format names it.
#include <cstdio>
#include <string>
#include <vector>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/phone_book_transfer.h"
#include "tools/address_book_file.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

const char kUsage[] = "addr import|export FILE [--format csv|vcard] [--book BOOK.dbf]";

// Takes "--format NAME" out of `words`; false for an unknown name.
bool TakeFormat(std::vector<std::string>* words, bool* given, PhoneBookFormat* format) {
  *given = false;
  for (size_t i = 0; i < words->size(); ++i) {
    if ((*words)[i] != "--format") continue;
    if (i + 1 >= words->size() || !ParsePhoneBookFormat((*words)[i + 1], format)) return false;
    words->erase(words->begin() + i, words->begin() + i + 2);
    *given = true;
    return true;
  }
  return true;
}

void PrintImport(const PhoneBookImport& r) {
  std::printf("added %d, names cut %d, skipped %d, duplicates %zu\n", r.added, r.cut, r.skipped,
              r.duplicates.size());
  for (const PhoneBookDuplicate& d : r.duplicates) {
    if (d.in_book) {
      std::printf("duplicate: \"%s\" (%s): in the phone book already, with %s\n", d.name.c_str(),
                  d.number.c_str(), d.kept_number.c_str());
    } else {
      std::printf("duplicate: \"%s\" (%s): earlier in the file, with %s\n", d.name.c_str(),
                  d.number.c_str(), d.kept_number.c_str());
    }
  }
}

int RunAddr(const Args& args) {
  std::vector<std::string> words = args.words;
  bool format_given;
  PhoneBookFormat format = PhoneBookFormat::kCsv;
  if (!TakeFormat(&words, &format_given, &format)) return UsageError("--format takes csv or vcard");
  bool importing = !words.empty() && words[0] == "import";
  if (words.empty() || (!importing && words[0] != "export")) return UsageError(kUsage);
  std::string book_path = TakeAddressBook(&words, !importing);
  if (book_path.empty()) return kExitUsage;
  if (words.size() != 2) return UsageError(kUsage);
  const std::string& file = words[1];
  if (!format_given && !PhoneBookFormatOfPath(file, &format)) {
    return UsageError(file + ": name the format with --format csv|vcard (.csv, .vcf)");
  }
  CAddrBook book;
  if (!book.Open(book_path)) {
    std::fprintf(stderr, "nbctl: %s: the address book cannot be opened\n", book_path.c_str());
    return kExitFailed;
  }
  std::string error;
  if (importing) {
    PhoneBookImport result;
    int rc = ImportPhoneBookFile(&book, file, format, &result, &error);
    if (rc == kPhoneBookOk || rc == kPhoneBookRefused) PrintImport(result);
    if (rc == kPhoneBookOk) return kExitOk;
    std::fprintf(stderr, "nbctl: %s: %s\n", rc == kPhoneBookRefused ? book_path.c_str() : file.c_str(),
                 error.c_str());
    return rc == kPhoneBookRefused ? kExitFailed : kExitUsage;
  }
  int count = 0;
  if (ExportPhoneBookFile(&book, file, format, &count, &error) != kPhoneBookOk) {
    std::fprintf(stderr, "nbctl: %s: %s\n", file.c_str(), error.c_str());
    return kExitFailed;
  }
  std::printf("exported %d\n", count);
  return kExitOk;
}

}  // namespace

NB_NBCTL_VERB(addr, "addr import|export FILE [--format csv|vcard] [--book BOOK.dbf]", RunAddr);

}  // namespace nb::tool
