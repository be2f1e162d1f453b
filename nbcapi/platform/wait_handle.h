// The platform's waitable object, as the platform layer passes it around:
// a file descriptor on Linux, a kernel object HANDLE on Windows (without
// <windows.h> in every file that includes this one).
#pragma once

namespace nb {

#ifdef _WIN32
using WaitHandle = void*;
inline const WaitHandle kNoWaitHandle = nullptr;
#else
using WaitHandle = int;
inline constexpr WaitHandle kNoWaitHandle = -1;
#endif

}  // namespace nb
