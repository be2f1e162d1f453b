#include "nbcapi/platform/file_io.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/win32_support.h"

namespace nb {
namespace {

using platform::win32::ErrnoFromError;
using platform::win32::WidePath;

using file_io_internal::InjectFault;
using file_io_internal::ReadsDenied;
using file_io_internal::WritesDenied;
using platform::IsPathSeparator;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastErrno() { return ErrnoFromError(::GetLastError()); }

int WriteAll(HANDLE h, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    if (InjectFault()) return EIO;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 64 * 1024));
    DWORD n = 0;
    if (!::WriteFile(h, data.data() + done, chunk, &n, nullptr)) return LastErrno();
    done += n;
  }
  return 0;
}

DWORD Attributes(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(WidePath(path).c_str());
}

}  // namespace

namespace platform::win32 {

int MoveIntoPlace(const std::wstring& replacement, const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  // ReplaceFileW moves the old file aside (to `backup`, removed afterwards)
  // before it renames the new one into place, so the replacement succeeds
  // while other handles (opened with FILE_SHARE_DELETE) still read the old
  // file; a plain rename over an open file is refused. A missing target
  // takes a plain move.
  // A folder is never replaced by a file (ReplaceFileW would move it aside).
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return EISDIR;
  }
  std::wstring backup = target + L".old-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++);
  if (::ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    ::DeleteFileW(backup.c_str());  // gone once the last reader closes it
    return 0;
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    // The old file is under the backup name and the new one could not
    // follow: put the old one back.
    ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    return ErrnoFromError(error);
  }
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return ErrnoFromError(error);
  }
  if (::MoveFileExW(replacement.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return LastErrno();
}

}  // namespace platform::win32

std::string DirName(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  if (sep == std::string::npos) return ".";
  // "C:\" and "\" keep their separator: they are the root.
  if (sep == 0 || (sep == 2 && path[1] == ':')) return path.substr(0, sep + 1);
  return path.substr(0, sep);
}

int ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  if (ReadsDenied(path)) return EACCES;
  DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return EISDIR;
  }
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  LARGE_INTEGER size;
  int kind_error = ::GetFileType(h) != FILE_TYPE_DISK        ? EINVAL
                   : !::GetFileSizeEx(h, &size)              ? LastErrno()
                   : size.QuadPart > static_cast<LONGLONG>(kMaxWholeFile) ? EFBIG
                                                                          : 0;
  if (kind_error != 0) {
    ::CloseHandle(h);
    return kind_error;
  }
  char buf[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      int err = LastErrno();
      ::CloseHandle(h);
      out->clear();
      return err;
    }
    if (n == 0) break;
    if (out->size() + n > kMaxWholeFile) {  // grew meanwhile
      ::CloseHandle(h);
      out->clear();
      return EFBIG;
    }
    out->append(buf, n);
  }
  ::CloseHandle(h);
  return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view data, FileMode /*mode*/) {
  static std::atomic<unsigned> counter{0};
  if (InjectFault()) return EIO;
  std::wstring tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    tmp = WidePath(path + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   std::to_string(counter++));
    h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return LastErrno();
  }
  if (h == INVALID_HANDLE_VALUE) return EEXIST;
  int err = WriteAll(h, data);
  if (!::CloseHandle(h) && err == 0) err = LastErrno();
  if (err == 0 && InjectFault()) err = EIO;
  if (err == 0) err = platform::win32::MoveIntoPlace(tmp, WidePath(path));
  if (err != 0) ::DeleteFileW(tmp.c_str());
  return err;
}

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsWritablePath(const std::string& path) {
  if (WritesDenied(path)) return false;
  DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  // The nearest existing folder must take a new file: try one.
  std::string dir = DirName(path);
  while (Attributes(dir) == INVALID_FILE_ATTRIBUTES) {
    std::string up = DirName(dir);
    if (up == dir) return false;
    dir = up;
  }
  std::wstring probe = WidePath(dir + "\\.nbcapi-probe-" + std::to_string(::GetCurrentProcessId()));
  HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
  ::CloseHandle(h);
  return true;
}

int MakeDirectories(const std::string& dir, FileMode /*mode*/) {
  if (dir.empty()) return EINVAL;
  for (size_t pos = 0; pos <= dir.size(); ++pos) {
    if (pos < dir.size() && !IsPathSeparator(dir[pos])) continue;
    std::string partial = dir.substr(0, pos);
    // Skip the root ("", "C:") and doubled separators.
    if (partial.empty() || IsPathSeparator(partial.back()) ||
        (partial.size() == 2 && partial[1] == ':')) {
      continue;
    }
    if (!::CreateDirectoryW(WidePath(partial).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      DWORD attributes = Attributes(partial);
      if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
    }
  }
  DWORD attributes = Attributes(dir);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

FileLock::FileLock(const std::string& lock_path, FileMode /*mode*/) {
  HANDLE h = ::CreateFileW(WidePath(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error_ = LastErrno();
    return;
  }
  OVERLAPPED at{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    error_ = LastErrno();
    ::CloseHandle(h);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
}

FileLock::~FileLock() {
  // Closing the handle releases the lock.
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace nb
