// The message catalogs: one UTF-8 text file per language, installed in
// <prefix>/share/nbcapi/ as messages.de.txt and messages.en.txt.
//
// Format, one entry per line:
//   # comment            (lines starting with '#', and blank lines, are skipped)
//   10003<TAB>text       (decimal number, one tab, the text)
// Escapes in the text: \n line break, \t tab, \r carriage return and \\ for
// a backslash. A CR before the line end is ignored, a UTF-8 byte-order mark
// at the start too. A line that does not follow the format (no tab, bad number, unknown escape, malformed
// UTF-8, empty text, a number given twice) is reported and left out; the
// rest of the file still counts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

using MessageCatalog = std::map<int, std::string>;

// Parses catalog text. Each line left out adds "line N: why" to `errors`
// (when given); for a number given twice the first text stays.
MessageCatalog ParseMessageCatalog(std::string_view contents,
                                   std::vector<std::string>* errors = nullptr);

// Writes a catalog in the same format (escaping line breaks, tabs and
// carriage returns and backslashes), so that ParseMessageCatalog reads it
// back unchanged. Texts must be non-empty valid UTF-8 and numbers 0 to
// 999999999 for that.
std::string FormatMessageCatalog(const MessageCatalog& catalog);

enum class MessageLanguage { kGerman, kEnglish };

// German when the locale for messages (LC_ALL, else LC_MESSAGES, else LANG:
// the first that is set and not empty) starts with "de", else English.
MessageLanguage LanguageOfLocale();

// "messages.de.txt" or "messages.en.txt".
const char* CatalogFileName(MessageLanguage language);

// The folders searched for the catalogs, in order: the folder of the binary
// that holds this code (NbCapi.dll beside the configurator on Windows), its
// ../share/nbcapi (a program in bin/), ../../share/nbcapi and
// ../../../share/nbcapi (the library in lib/<multiarch>/ or in
// lib/<multiarch>/jni/), the build tree's share folder, the install folder.
// A folder set for testing replaces them all.
std::vector<std::string> CatalogFolders();

// Reads and parses the catalog of `language` from the first folder that has
// it. False (empty catalog) when none has; `*path` names the file read.
// Parse errors go to `errors`.
bool LoadMessageCatalog(MessageLanguage language, MessageCatalog* catalog, std::string* path,
                        std::vector<std::string>* errors);

namespace internal {
// Tests only: search `folder` alone ("" restores the normal search) and drop
// the catalog loaded for MessageText, so the next call loads it again (after
// the locale variables changed, too).
void SetCatalogFolderForTesting(const std::string& folder);
}  // namespace internal

}  // namespace nb
