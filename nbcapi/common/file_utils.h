// Small file and path helpers. Paths are UTF-8 bytes; the separator is the
// platform's ('/' on Linux, '\\' on Windows, where '/' counts as one too):
// "'/'" below means that separator.
// An empty folder is an error, never the root: no helper makes a path at "/"
// out of an empty folder. Callable from any thread.
#pragma once

#include <string>

namespace nb {

// True when `path` names an existing entry: a file, a directory, anything
// (a dangling symbolic link too). False for an empty path.
bool FileExists(const std::string& path);

// True when `path` is a directory, and also when nothing of that name exists
// (callers rely on a missing path counting as a folder). False for a file.
bool IsDirectory(const std::string& path);

// Creates every directory named by a prefix of `path` that ends just before a
// '/', from left to right (the root itself is skipped; runs of '/' count as
// one). The part after the last '/' is not created, so "a/b/file.txt" creates
// "a" and "a/b". Failures are ignored; the result is always true.
bool CreateDirectories(const std::string& path);

// The path of `name` directly in `directory`; if it is not there, the first
// match found depth-first in the subdirectories (in the order the system lists
// them; a directory reached twice through links is searched once). Empty when
// nothing is found, and for an empty directory or name.
std::string FindFile(const std::string& directory, const std::string& name);

// The special folders the library asks for, with their Windows numbers.
enum SpecialFolderId : int {
  kFolderPersonal = 0x05,       // documents: $HOME
  kFolderAppData = 0x1A,        // per-user settings: $XDG_CONFIG_HOME or ~/.config
  kFolderCommonAppData = 0x23,  // data: $XDG_DATA_HOME or ~/.local/share
};  // (platform/folders.h: where each is on Linux and on Windows)
// The folder's path (no trailing '/'), created when missing; at most
// kMaxSpecialFolderPath bytes. Empty for an unknown id, when HOME is needed
// and not set to an absolute path, or when the path is too long. A relative
// XDG variable is ignored, as the XDG rules say.
inline constexpr size_t kMaxSpecialFolderPath = 260;
std::string SpecialFolder(int id);

// `directory` + '/' + `name`, with no '/' added when `directory` ends with
// one or `name` begins with one; an empty `name` gives `directory` unchanged.
// An empty `directory` with a non-empty `name` gives an empty text.
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace nb
