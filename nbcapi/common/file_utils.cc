/*
 * Builds, searches and creates paths on top of the platform's file system calls. SpecialFolder
 * combines the other helpers: it takes a base from the environment, joins the subfolder, creates
 * the result and checks it. FindFile walks a directory tree recursively with one shared set of
 * visited directories. Lookups report failure as an empty string, without a reason.
 */
#include "nbcapi/common/file_utils.h"

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "nbcapi/platform/file_system.h"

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
    // "/a//b/c" creates "/a" and "/a/b": the leading '/' finds an empty prefix, the second '/' of
    // the run is skipped, and "c" has no '/' after it.
    if (c == '/') {
      if (!prefix.empty() && prefix.back() == '/') continue;  // a run of '/'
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

// A relative value is treated like an unset variable, which lets the callers fall back to HOME or
// fail.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && v[0] == '/') ? std::string(v) : std::string();
}

}  // namespace

std::string FindFile(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.empty()) return {};
  std::set<DirId> seen;
  return FindIn(directory, name, &seen);
}

std::string SpecialFolder(int id) {
  std::string path;
  std::string home = AbsoluteEnv("HOME");
  switch (id) {
    case kFolderPersonal:
      path = home;
      break;
    case kFolderAppData:
      path = AbsoluteEnv("XDG_CONFIG_HOME");
      if (path.empty() && !home.empty()) path = JoinPath(home, ".config");
      break;
    case kFolderCommonAppData:
      path = AbsoluteEnv("XDG_DATA_HOME");
      if (path.empty() && !home.empty()) path = JoinPath(home, ".local/share");
      break;
    default:
      return {};
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The trimming above leaves a lone "/" in place, so HOME=/ is refused here as the personal
  // folder.
  if (path.empty() || path == "/" || path.size() > kMaxSpecialFolderPath) return {};
  // The added '/' makes CreateDirectories create the last component too. Since it ignores
  // failures, the kind is checked afterwards.
  CreateDirectories(path + "/");
  return platform::KindOf(path) == platform::PathKind::kDirectory ? path : std::string();
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  // Tested before the directory, so two empty arguments give an empty text. An empty directory
  // must not reach the last line, where "x" would become "/x".
  if (name.empty()) return directory;
  if (directory.empty()) return {};
  if (directory.back() == '/' || name.front() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace nb
