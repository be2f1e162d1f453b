#include "nbcapi/common/message_catalog.h"

#include <cstdlib>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/platform/binary_location.h"
#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/mutex.h"

namespace nb {
namespace {

constexpr size_t kMaxCatalogBytes = 1 << 20;
constexpr int kMaxNumberDigits = 9;  // keeps every number and number + 1000 in an int

bool ValidUtf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t c = NextUtf8(s, &pos);
    // U+FFFD written out is three bytes; a malformed byte decodes to it in one.
    if (c == 0xFFFD && pos - start != 3) return false;
  }
  return true;
}

// Resolves the escapes of one text; false on an unknown or unfinished escape.
bool Unescape(std::string_view raw, std::string* out, std::string* why) {
  out->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // Steps onto the escaped character, which must exist before the switch reads it. On failure
    // *out keeps the part resolved so far, and the caller discards it.
    if (++i == raw.size()) {
      *why = "backslash at the end of the text";
      return false;
    }
    switch (raw[i]) {
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case 'r': out->push_back('\r'); break;
      case '\\': out->push_back('\\'); break;
      default:
        *why = std::string("unknown escape \\") + raw[i];
        return false;
    }
  }
  return true;
}

// Set by tests while no other thread of theirs looks up messages.
std::string g_test_folder;

}  // namespace

MessageCatalog ParseMessageCatalog(std::string_view contents, std::vector<std::string>* errors) {
  MessageCatalog catalog;
  // Left in place, the mark would become part of the first line, whose number or '#' would then
  // not be recognised.
  if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
  size_t line_number = 0;
  while (!contents.empty()) {
    // Counted before blank lines and comments are skipped, so the number in an error matches the
    // line in the file.
    ++line_number;
    size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    std::string why;
    // Only the first tab separates; a further raw tab belongs to the text and is kept.
    size_t tab = line.find('\t');
    std::string_view digits = line.substr(0, tab);
    int number = 0;
    std::string text;
    // The checks run in order and the first failure sets why. The digits are tested before the
    // conversion below, so at most nine reach it and number cannot overflow.
    if (tab == std::string_view::npos) {
      why = "no tab between number and text";
    } else if (digits.empty() || digits.size() > kMaxNumberDigits ||
               digits.find_first_not_of("0123456789") != std::string_view::npos) {
      why = "the number is not 1 to 9 decimal digits";
    } else if (!ValidUtf8(line)) {
      why = "the text is not UTF-8";
    } else if (Unescape(line.substr(tab + 1), &text, &why)) {
      // Leading zeros do not matter: "007" and "7" both give 7, and the second counts as a
      // duplicate.
      for (char d : digits) number = number * 10 + (d - '0');
      if (text.empty()) {
        why = "empty text";
      } else if (catalog.count(number) != 0) {
        why = "number " + std::string(digits) + " given twice";
      } else {
        catalog.emplace(number, std::move(text));
      }
    }
    if (!why.empty() && errors != nullptr) {
      errors->push_back("line " + std::to_string(line_number) + ": " + why);
    }
  }
  return catalog;
}

// Entries come out in ascending number order, as the map holds them.
std::string FormatMessageCatalog(const MessageCatalog& catalog) {
  std::string out;
  for (const auto& [number, text] : catalog) {
    out += std::to_string(number);
    out.push_back('\t');
    for (char c : text) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
      }
    }
    out.push_back('\n');
  }
  return out;
}

MessageLanguage LanguageOfLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable with a value decides alone: with LC_ALL=C the result is English even if
    // LANG is de_DE.UTF-8.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return (value[0] == 'd' && value[1] == 'e') ? MessageLanguage::kGerman
                                                : MessageLanguage::kEnglish;
  }
  return MessageLanguage::kEnglish;
}

const char* CatalogFileName(MessageLanguage language) {
  return language == MessageLanguage::kGerman ? "messages.de.txt" : "messages.en.txt";
}

std::vector<std::string> CatalogFolders() {
  if (!g_test_folder.empty()) return {g_test_folder};
  std::vector<std::string> folders;
  std::string own = platform::DirectoryOfBinaryContaining(
      reinterpret_cast<const void*>(&ParseMessageCatalog));
  if (!own.empty()) {
    folders.push_back(own);                             // beside it (Windows: NbCapi.dll
                                                        // in the configurator's folder)
    folders.push_back(own + "/../share/nbcapi");        // bin/
    folders.push_back(own + "/../../share/nbcapi");     // lib/<multiarch>/
    folders.push_back(own + "/../../../share/nbcapi");  // lib/<multiarch>/jni/
  }
#ifdef NB_BUILD_SHARE_DIR
  folders.push_back(NB_BUILD_SHARE_DIR);
#endif
#ifdef NB_INSTALL_SHARE_DIR
  folders.push_back(NB_INSTALL_SHARE_DIR);
#endif
  return folders;
}

bool LoadMessageCatalog(MessageLanguage language, MessageCatalog* catalog, std::string* path,
                        std::vector<std::string>* errors) {
  // Cleared up front, so a failed search leaves an empty catalog; *path is then not written.
  catalog->clear();
  for (const std::string& folder : CatalogFolders()) {
    std::string file = folder + "/" + CatalogFileName(language);
    if (platform::KindOf(file) != platform::PathKind::kFile) continue;
    std::string contents;
    // An unreadable or oversized file does not end the search. One that can be read does, even if
    // all its lines are bad; catalogs from several folders are not merged.
    if (!platform::ReadWholeFile(file, kMaxCatalogBytes, &contents)) {
      if (errors != nullptr) errors->push_back(file + ": cannot be read or is too large");
      continue;
    }
    *path = file;
    *catalog = ParseMessageCatalog(contents, errors);
    return true;
  }
  return false;
}

namespace internal {
void ResetMessageTexts();
void SetCatalogFolderForTesting(const std::string& folder) {
  // The folder changes before the reset, so that texts loaded after it come from the new place.
  g_test_folder = folder;
  ResetMessageTexts();
}
}  // namespace internal

}  // namespace nb
