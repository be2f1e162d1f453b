#include "launcher/library_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace konfigstart {
namespace {

constexpr char kVariable[] = "LD_LIBRARY_PATH=";

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

void Append(std::string* list, const std::string& folder, std::vector<std::string>* left_out) {
  if (folder.empty()) return;
  if (folder[0] != '/' || folder.find(':') != std::string::npos) {
    left_out->push_back(folder);
    return;
  }
  if (!list->empty()) list->push_back(':');
  *list += folder;
}

}  // namespace

std::string OwnLibraryFolder() {
  char exe[4096];
  // readlink writes no terminating zero, so one byte stays free for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  std::string folder = Parent(Parent(exe)) + "/" + NB_INSTALL_JNI_DIR;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return folder;
}

std::string LibrarySearchPath(const std::string& first, const std::string& second,
                              const char* inherited, std::vector<std::string>* left_out) {
  std::string list;
  Append(&list, first, left_out);
  Append(&list, second, left_out);
  if (inherited != nullptr && *inherited != '\0') {
    if (!list.empty()) list.push_back(':');
    list += inherited;
  }
  return list;
}

ChildEnvironment::ChildEnvironment(const std::string& library_path) {
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, kVariable, sizeof kVariable - 1) != 0) entries_.push_back(*e);
  }
  if (!library_path.empty()) entries_.push_back(kVariable + library_path);
  // Pointers are taken only once entries_ is complete: growing the vector moves its strings and
  // would leave earlier pointers dangling.
  for (std::string& e : entries_) pointers_.push_back(e.data());
  pointers_.push_back(nullptr);
}

}  // namespace konfigstart
