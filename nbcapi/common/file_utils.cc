#include "nbcapi/common/file_utils.h"

#include <set>
#include <utility>
#include <vector>

#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/folders.h"

namespace nb {

bool FileExists(const std::string& path) { return platform::EntryExists(path); }

bool IsDirectory(const std::string& path) {
  platform::PathKind kind = platform::KindOf(path);
  return kind == platform::PathKind::kDirectory || kind == platform::PathKind::kMissing;
}

bool CreateDirectories(const std::string& path) {
  std::string prefix;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (platform::IsPathSeparator(c)) {
      // A run of separators counts as one.
      if (!prefix.empty() && platform::IsPathSeparator(prefix.back())) continue;
      if (!prefix.empty()) platform::MakeDirectory(prefix);
    }
    prefix.push_back(c);
  }
  return true;
}

namespace {

using DirId = std::pair<unsigned long long, unsigned long long>;

std::string FindIn(const std::string& directory, const std::string& name, std::set<DirId>* seen) {
  DirId id;
  if (!platform::DirectoryIdentity(directory, &id.first, &id.second)) return {};
  // Keyed by identity and not by path, so a link back to a parent directory ends here instead of
  // recursing without end.
  if (!seen->insert(id).second) return {};
  std::string here = JoinPath(directory, name);
  // Any kind of entry counts as a match, a directory called `name` included.
  if (FileExists(here)) return here;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(directory, &entries)) return {};
  for (const platform::DirEntry& e : entries) {
    if (e.kind != platform::PathKind::kDirectory) continue;
    std::string found = FindIn(JoinPath(directory, e.name), name, seen);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

std::string FindFile(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.empty()) return {};
  std::set<DirId> seen;
  return FindIn(directory, name, &seen);
}

std::string SpecialFolder(int id) {
  std::string path = platform::SpecialFolderPath(id);
  while (path.size() > 1 && platform::IsPathSeparator(path.back())) path.pop_back();
  // Never the root of the file system ("/", "C:").
  if (path.empty() || platform::IsPathSeparator(path.back()) ||
      (path.size() == 2 && path[1] == ':') || path.size() > kMaxSpecialFolderPath) {
    return {};
  }
  CreateDirectories(path + platform::PathSeparator());
  return platform::KindOf(path) == platform::PathKind::kDirectory ? path : std::string();
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (name.empty()) return directory;
  if (directory.empty()) return {};
  if (platform::IsPathSeparator(directory.back()) || platform::IsPathSeparator(name.front())) {
    return directory + name;
  }
  return directory + platform::PathSeparator() + name;
}

}  // namespace nb
