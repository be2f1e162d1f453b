// File calls of the table and index files: open, close, whole reads and
// writes at an offset (retried on interruptions and short counts), the
// identity of a file, renames, truncation and the byte locks of the engine.
// Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nb::dbase {

// An open file: the system's handle as an integer; kNoFile for none.
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class FileAccess { kRead, kReadWrite };
enum class FileCreation {
  kExisting,  // the file must exist
  kNew,       // the file must not exist (created readable by the user only)
  kAlways,    // opened, or created when missing (readable by the user only)
};
enum class OpenResult { kOpened, kMissing, kDenied, kFailed };

// Opens `path`. Our files are opened so that another handle may read, write,
// rename or replace them meanwhile (a pack renames a new table over one that
// other handles still hold). A FIFO or a device never blocks the open.
OpenResult OpenFile(const std::string& path, FileAccess access, FileCreation creation,
                    FileHandle* file);
// Closes the handle (its locks go with it); true on success.
bool CloseFile(FileHandle file);

// Which file a handle or a name is, and its size: two names of the same file,
// or a handle and a name, have the same identity.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  int64_t size = 0;
  bool regular = false;  // a regular file (not a folder, FIFO or device)
};
bool IdentifyFile(FileHandle file, FileIdentity* identity);
bool IdentifyPath(const std::string& path, FileIdentity* identity);

// Creates and opens (read-write) a new file named `prefix` + a unique suffix;
// `*path` is its name. kNoFile on failure.
FileHandle CreateUniqueFile(const std::string& prefix, std::string* path);
// Gives `to` the permissions of `from` (where the system has any to copy).
void CopyPermissions(FileHandle from, FileHandle to);
// Removes a file; true on success.
bool RemoveFile(const std::string& path);

// True when exactly `size` bytes were read (false on error or end of file).
bool PreadAll(FileHandle file, void* buf, size_t size, int64_t offset);
// True when all `size` bytes were written.
bool PwriteAll(FileHandle file, const void* buf, size_t size, int64_t offset);
// Renames the file `from`, open as `*file`, over `to`, replacing it even
// while other handles hold `to` open; afterwards `*file` is open (read-write)
// on the renamed file. True on success; on failure `*file` may be kNoFile.
// Windows cannot rename a file that is open: there the handle is closed for
// the rename and `*file` is a new handle, without the old one's locks, so
// take them again (taking a lock the handle holds changes nothing on Linux).
bool RenameOpenFile(FileHandle* file, const std::string& from, const std::string& to);
// Cuts or extends the file to `size` bytes; true on success.
bool TruncateFile(FileHandle file, int64_t size);

// For fault sweeps in tests: the n-th write from now (PwriteAll, RenameOpenFile
// and TruncateFile count) fails, once; 0 switches this off. The second call
// tells whether the fault has been injected since it was armed.
void FailNthWriteForTesting(int n);
bool WriteFaultInjectedForTesting();
// The seam as the twins pass it: true when this write is the one to fail.
bool InjectWriteFault();

// File size, or -1.
int64_t FileSize(FileHandle file);

// Locks on one byte far beyond any data, held per handle (so two handles in
// one process exclude each other, and closing one never drops the other's
// lock). A handle holds at most one lock on a byte at a time: unlock before
// taking it again.
enum class LockKind { kRead, kWrite, kNone };
// Non-blocking; true when taken.
bool TryLockByte(FileHandle file, int64_t byte, LockKind kind);
// Waits; true when taken.
bool LockByte(FileHandle file, int64_t byte, LockKind kind);
void UnlockByte(FileHandle file, int64_t byte);

inline constexpr int64_t kModeLockByte = 0x7FFFFFF0;
inline constexpr int64_t kUpdateLockByte = 0x7FFFFFF1;

}  // namespace nb::dbase
