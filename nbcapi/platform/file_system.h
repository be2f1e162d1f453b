// The file-system calls of the common services: stat, mkdir, directory
// listing, an open that creates without truncating, the system's text for an
// error. Paths are UTF-8 (on Windows made UTF-16 at every call); the
// separator is PathSeparator(): '/' on Linux, '\' on Windows (where '/' is
// accepted too).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace nb::platform {

// The separator of path components that the library writes.
char PathSeparator();
// True for a character that separates path components here.
bool IsPathSeparator(char c);

// The system's own text (UTF-8, in the user's language where the system has
// one) for an errno value such as the file calls report.
std::string SystemErrorText(int error);

// Opens `path` for writing, creating it when it is missing and keeping its
// contents when it exists; positioned at offset 0, binary (no line-end
// translation). A new file is readable by
// the user only (0600): the debug log holds telephone numbers.
// Returns the stream (the caller closes it with fclose), or null with the errno
// in `*error`. The descriptor is close-on-exec. A FIFO without a reader fails
// at once (ENXIO) rather than blocking.
std::FILE* OpenForWritingNoTruncate(const std::string& path, int* error);

enum class PathKind { kMissing, kFile, kDirectory, kOther };
// What `path` names, following symbolic links. An empty path is kMissing.
PathKind KindOf(const std::string& path);

// True when a directory entry of that name exists, a dangling symbolic link
// included. An empty path has none.
bool EntryExists(const std::string& path);

// The device and inode (volume and file index) of the directory `path` (links followed), to tell
// whether a walk has been there before. False when it is no directory.
bool DirectoryIdentity(const std::string& path, unsigned long long* device,
                       unsigned long long* inode);

// Creates one directory (mode 0777 less the umask). Returns 0, or the errno
// (EEXIST when something of that name exists already).
int MakeDirectory(const std::string& path);

struct DirEntry {
  std::string name;
  PathKind kind;
};
// The entries of `directory` in the order the system returns them, "." and
// ".." left out. Fails (false, `*entries` empty) when it cannot be read.
bool ListDirectory(const std::string& directory, std::vector<DirEntry>* entries);

// Reads a whole file of at most `max_bytes` bytes. False when it cannot be
// opened or read, or is larger.
bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string* contents);

}  // namespace nb::platform
