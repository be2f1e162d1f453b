#include "nbcapi/platform/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "nbcapi/platform/win32_support.h"

namespace nb::platform {

using win32::ErrnoFromError;
using win32::ErrorFromErrno;
using win32::Narrow;
using win32::WidePath;

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string SystemErrorText(int error) {
  DWORD code = ErrorFromErrno(error);
  if (code == 0) return std::strerror(error);
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return std::strerror(error);
  std::wstring wide(text, n);
  ::LocalFree(text);
  // The system's texts end with a line break.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
    wide.pop_back();
  }
  return Narrow(wide);
}

std::FILE* OpenForWritingNoTruncate(const std::string& path, int* error) {
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = ErrnoFromError(::GetLastError());
    return nullptr;
  }
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *error = EMFILE;
    ::CloseHandle(h);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "wb");  // never truncates: the handle is open already
  if (file == nullptr) {
    *error = errno;
    ::_close(fd);
  }
  return file;
}

namespace {

DWORD Attributes(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(WidePath(path).c_str());
}

PathKind KindOfAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return PathKind::kFile;
}

}  // namespace

PathKind KindOf(const std::string& path) { return KindOfAttributes(Attributes(path)); }

bool EntryExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool DirectoryIdentity(const std::string& path, unsigned long long* device,
                       unsigned long long* inode) {
  if (KindOf(path) != PathKind::kDirectory) return false;
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return false;
  *device = info.dwVolumeSerialNumber;
  *inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

int MakeDirectory(const std::string& path) {
  if (::CreateDirectoryW(WidePath(path).c_str(), nullptr)) return 0;
  return ErrnoFromError(::GetLastError());
}

bool ListDirectory(const std::string& directory, std::vector<DirEntry>* entries) {
  entries->clear();
  std::wstring pattern = WidePath(directory);
  if (pattern.empty() || pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::string name = Narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    entries->push_back({std::move(name), KindOfAttributes(found.dwFileAttributes)});
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return true;
}

bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string* contents) {
  contents->clear();
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[8192];
  bool ok = true;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (contents->size() + n > max_bytes) {
      ok = false;
      break;
    }
    contents->append(buf, n);
  }
  ::CloseHandle(h);
  if (!ok) contents->clear();
  return ok;
}

}  // namespace nb::platform
