#include "tools/address_book_file.h"

#include <cstdio>
#include <cstdlib>

#include "nbcapi/platform/file_io.h"

namespace nb::tool {
namespace {

constexpr const char* kModels[] = {"Datis K200 DSL", "Merak Quattro", "Merak Duo SE"};

std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data != '\0') return data;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.local/share" : std::string();
}

}  // namespace

std::string TakeAddressBook(std::vector<std::string>* words, bool create) {
  for (size_t i = 0; i < words->size(); ++i) {
    if ((*words)[i] != "--book") continue;
    if (i + 1 >= words->size() || (*words)[i + 1].empty()) {
      std::fprintf(stderr, "nbctl: --book takes a file\n");
      return "";
    }
    std::string book = (*words)[i + 1];
    words->erase(words->begin() + i, words->begin() + i + 2);
    return book;
  }
  std::string data = DataHome();
  if (data.empty()) {
    std::fprintf(stderr, "nbctl: no data folder (HOME): name the address book with --book\n");
    return "";
  }
  std::vector<std::string> found;
  for (const char* model : kModels) {
    std::string path = data + "/" + model + "/Adressen.dbf";
    if (PathExists(path)) found.push_back(path);
  }
  if (found.size() == 1) return found[0];
  if (found.size() > 1) {
    std::fprintf(stderr, "nbctl: several address books (%s, ...): name one with --book\n",
                 found[0].c_str());
    return "";
  }
  if (!create) {
    std::fprintf(stderr, "nbctl: no address book in %s: name one with --book\n", data.c_str());
    return "";
  }
  std::string dir = data + "/" + kModels[0];
  MakeDirectories(dir, 0700);
  return dir + "/Adressen.dbf";
}

}  // namespace nb::tool
