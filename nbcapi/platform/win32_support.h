// Helpers of the Windows twins only: the library's UTF-8 to the UTF-16 of the
// wide-character calls and back, the system's error codes as the errno values
// the interfaces report, and the crash-safe rename of our files.
#pragma once

#include <string>
#include <string_view>

namespace nb::platform::win32 {

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);
// A path for the file calls: UTF-16, '/' read as '\'.
std::wstring WidePath(std::string_view utf8);

// The errno value for a GetLastError() code (EIO for one without a match),
// and back: the system's code for an errno value (0 for none).
int ErrnoFromError(unsigned long error);
unsigned long ErrorFromErrno(int error);

// Renames the file `replacement` over `target` (ReplaceFileW; MoveFileExW
// for a new target), also while other handles of ours read the target: they
// keep the old file. On failure the target is as it was. 0 or the errno.
// (file_io_windows.cc)
int MoveIntoPlace(const std::wstring& replacement, const std::wstring& target);

}  // namespace nb::platform::win32
