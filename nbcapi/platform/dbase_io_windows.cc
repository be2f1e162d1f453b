#include "nbcapi/platform/dbase_io.h"

#include <windows.h>

#include <atomic>

#include "nbcapi/platform/win32_support.h"

namespace nb::dbase {

namespace {

using platform::win32::WidePath;

std::atomic<unsigned> g_unique{0};

// The fault seam (dbase_io.cc), failing like the system.
bool InjectFault() {
  if (!InjectWriteFault()) return false;
  ::SetLastError(ERROR_GEN_FAILURE);
  return true;
}

HANDLE H(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Other handles may read, write, and rename or replace the file (a pack
// renames a new table over one others hold open).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED At(int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return o;
}

bool Identify(HANDLE h, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity->size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                        info.nFileSizeLow);
  identity->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                      ::GetFileType(h) == FILE_TYPE_DISK;
  return true;
}

}  // namespace

OpenResult OpenFile(const std::string& path, FileAccess access, FileCreation creation,
                    FileHandle* file) {
  *file = kNoFile;
  DWORD rights = GENERIC_READ | (access == FileAccess::kReadWrite ? GENERIC_WRITE : 0);
  DWORD disposition = creation == FileCreation::kNew      ? CREATE_NEW
                      : creation == FileCreation::kAlways ? OPEN_ALWAYS
                                                          : OPEN_EXISTING;
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), rights, kShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = ::GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return OpenResult::kMissing;
    if (e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT) return OpenResult::kDenied;
    return OpenResult::kFailed;
  }
  *file = reinterpret_cast<FileHandle>(h);
  return OpenResult::kOpened;
}

bool CloseFile(FileHandle file) { return file == kNoFile || ::CloseHandle(H(file)) != 0; }

bool IdentifyFile(FileHandle file, FileIdentity* identity) { return Identify(H(file), identity); }

bool IdentifyPath(const std::string& path, FileIdentity* identity) {
  // No access asked: this open never conflicts with the handles of others.
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = Identify(h, identity);
  ::CloseHandle(h);
  return ok;
}

FileHandle CreateUniqueFile(const std::string& prefix, std::string* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(g_unique++) + ".tmp";
    FileHandle file;
    OpenResult r = OpenFile(name, FileAccess::kReadWrite, FileCreation::kNew, &file);
    if (r == OpenResult::kOpened) {
      *path = name;
      return file;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return kNoFile;
  }
  return kNoFile;
}

// Windows files carry their folder's permissions; nothing to copy.
void CopyPermissions(FileHandle, FileHandle) {}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()) != 0; }

bool RenameOpenFile(FileHandle* file, const std::string& from, const std::string& to) {
  if (InjectFault()) return false;
  // ReplaceFileW refuses a replacement that is open anywhere; other handles
  // keep the old file `to` open meanwhile.
  CloseFile(*file);
  *file = kNoFile;
  bool moved = platform::win32::MoveIntoPlace(WidePath(from), WidePath(to)) == 0;
  OpenFile(moved ? to : from, FileAccess::kReadWrite, FileCreation::kExisting, file);
  return moved && *file != kNoFile;
}

bool TruncateFile(FileHandle file, int64_t size) {
  if (InjectFault()) return false;
  LARGE_INTEGER at;
  at.QuadPart = size;
  return ::SetFilePointerEx(H(file), at, nullptr, FILE_BEGIN) && ::SetEndOfFile(H(file));
}

bool PreadAll(FileHandle file, void* buf, size_t size, int64_t offset) {
  auto* p = static_cast<uint8_t*>(buf);
  while (size > 0) {
    OVERLAPPED o = At(offset);
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!::ReadFile(H(file), p, chunk, &n, &o) || n == 0) return false;
    p += n;
    size -= n;
    offset += n;
  }
  return true;
}

bool PwriteAll(FileHandle file, const void* buf, size_t size, int64_t offset) {
  if (InjectFault()) return false;
  auto* p = static_cast<const uint8_t*>(buf);
  while (size > 0) {
    OVERLAPPED o = At(offset);
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!::WriteFile(H(file), p, chunk, &n, &o) || n == 0) return false;
    p += n;
    size -= n;
    offset += n;
  }
  return true;
}

int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(H(file), &size)) return -1;
  return size.QuadPart;
}

namespace {

bool Lock(FileHandle file, int64_t byte, LockKind kind, bool wait) {
  if (kind == LockKind::kNone) return true;
  DWORD flags = (kind == LockKind::kWrite ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  OVERLAPPED o = At(byte);
  // Our handles are synchronous: a waiting lock returns once it is granted.
  return ::LockFileEx(H(file), flags, 0, 1, 0, &o) != 0;
}

}  // namespace

bool TryLockByte(FileHandle file, int64_t byte, LockKind kind) {
  return Lock(file, byte, kind, false);
}

bool LockByte(FileHandle file, int64_t byte, LockKind kind) { return Lock(file, byte, kind, true); }

void UnlockByte(FileHandle file, int64_t byte) {
  OVERLAPPED o = At(byte);
  ::UnlockFileEx(H(file), 0, 1, 0, &o);
}

}  // namespace nb::dbase
