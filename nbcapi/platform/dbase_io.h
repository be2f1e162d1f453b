// File helpers shared by the table and index files: whole reads and writes at
// an offset, retried on EINTR and short counts.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace nb::dbase {

// True when exactly `size` bytes were read (false on error or end of file).
bool PreadAll(int fd, void* buf, size_t size, off_t offset);
// True when all `size` bytes were written.
bool PwriteAll(int fd, const void* buf, size_t size, off_t offset);
// rename(2) and ftruncate(2); true on success.
bool RenameFile(const char* from, const char* to);
bool TruncateFile(int fd, off_t size);

// For fault sweeps in tests: the n-th write from now (PwriteAll, RenameFile
// and TruncateFile count) fails, once; 0 switches this off. The second call
// tells whether the fault has been injected since it was armed.
void FailNthWriteForTesting(int n);
bool WriteFaultInjectedForTesting();

// File size, or -1.
int64_t FileSize(int fd);

// Advisory locks on one byte far beyond any data, held per open file
// description (so two handles in one process exclude each other, and closing
// one never drops the other's lock).
enum class LockKind { kRead, kWrite, kNone };
// Non-blocking; true when taken.
bool TryLockByte(int fd, off_t byte, LockKind kind);
// Waits; true when taken.
bool LockByte(int fd, off_t byte, LockKind kind);
void UnlockByte(int fd, off_t byte);

inline constexpr off_t kModeLockByte = 0x7FFFFFF0;
inline constexpr off_t kUpdateLockByte = 0x7FFFFFF1;

}  // namespace nb::dbase
