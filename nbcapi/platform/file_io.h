// Whole-file reads and crash-safe replacement of small files, with a fault
// seam for tests.
//
// Every call that changes the file system (making the temporary file, each
// write into it, the rename over the target) passes one fault point. A test
// arms the seam to fail the n-th such call with EIO, once or from then on, and
// sweeps n until a run passes without a fault: the target must then hold either
// its old or its new content.
//
// All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nb {

// The largest file ReadWholeFile reads.
inline constexpr size_t kMaxWholeFile = 64u << 20;

// Reads the whole regular file into `*out`. Returns 0, or the errno of the
// failure (ENOENT when the file does not exist, EISDIR for a folder, EINVAL
// for anything else that is not a regular file, EFBIG beyond kMaxWholeFile);
// `*out` is empty on failure. A FIFO or a device never blocks the open or
// fills the memory: the paths come from settings and from the user.
int ReadWholeFile(const std::string& path, std::string* out);

// Permission bits of a new file, as on Linux (0600, 0644). Windows files take
// their folder's permissions and ignore them.
using FileMode = uint32_t;

// The permissions of the file replaced, or for a new file 0666 less the umask.
inline constexpr FileMode kKeepFileMode = static_cast<FileMode>(-1);
// The permissions of the file replaced, or for a new file 0600: what the
// library creates for the user (settings, tables, LCR files, music on hold)
// is readable by the user only, while a file the user has opened to others
// stays so.
inline constexpr FileMode kKeepModeElsePrivate = static_cast<FileMode>(-2);

// Writes `data` into a new temporary file in the folder of `path` with the
// permissions `mode` (or kKeepFileMode), then renames it over `path`. Returns 0 or the errno of
// the first failed step; on failure `path` is untouched and the temporary file
// is removed. No fsync: this survives a crashed process, not a power loss.
//
// On Windows the rename is ReplaceFileW (MoveFileExW for a new file), so the
// file may be replaced while another handle of ours reads it.
int ReplaceFileAtomically(const std::string& path, std::string_view data, FileMode mode);

// True when something exists at `path` (a directory counts).
bool PathExists(const std::string& path);

// True when `path` may be replaced by this process: the file is writable (or
// missing) and its nearest existing folder is writable.
bool IsWritablePath(const std::string& path);

// Creates `dir` and its missing parents with `mode`. Returns 0 or the errno.
int MakeDirectories(const std::string& dir, FileMode mode);

// The folder part of a path ("." when it has none); on Windows both '\\' and
// '/' separate.
std::string DirName(const std::string& path);

// An exclusive lock on a lock file (flock on Linux, LockFileEx on Windows),
// held for the lifetime of the object. The lock file is created when missing.
class FileLock {
 public:
  explicit FileLock(const std::string& lock_path, FileMode mode = 0600);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // 0 when the lock is held, otherwise the errno.
  int error() const { return error_; }

 private:
  intptr_t handle_ = -1;  // the system's handle; -1 for none
  int error_ = 0;
};

// Test seam. Arms the fault point: the `nth` call from now (1 = the next one)
// fails with EIO, and with `persistent` every later one as well. 0 disarms.
void SetFileFaultForTesting(int nth, bool persistent);
// How many calls have failed by injection since the seam was last armed.
int FileFaultsInjectedForTesting();
// Test seam: IsWritablePath reports false for `path` and everything below it
// (tests run as root, for whom every file is writable). Empty clears.
void DenyWritesForTesting(const std::string& path);
// Test seam: ReadWholeFile fails with EACCES for `path` and everything below
// it, as for a file the user may not read. Empty clears.
void DenyReadsForTesting(const std::string& path);

namespace file_io_internal {
// The seams above, as the twins pass them (file_io.cc). InjectFault: the
// fault point every mutating call passes; true: fail this call.
bool InjectFault();
bool WritesDenied(const std::string& path);
bool ReadsDenied(const std::string& path);
}  // namespace file_io_internal

}  // namespace nb
