// Waits of the platform layer on its own waitable objects (a file descriptor
// on Linux, a kernel object handle on Windows), bounded by a Deadline of the
// project's clock. For the files of this folder only.
#pragma once

#include <cstddef>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/wait_handle.h"

#ifdef _WIN32
namespace nb {

// Waits until one of `handles` is signalled or `deadline` expires (an
// infinite deadline waits without limit). Returns the index of the first
// signalled handle, -1 on time-out, -2 when the wait itself fails
// (GetLastError tells).
int WaitForAnyUntil(const WaitHandle* handles, size_t count, const Deadline& deadline);

}  // namespace nb
#else
#include <poll.h>

namespace nb {

// Polls `fds` until one is ready or `deadline` expires (an infinite deadline
// waits without limit). Retries on EINTR with the time left. Returns the
// number of ready descriptors, 0 on time-out, -1 on a poll error (errno set).
int PollUntil(pollfd* fds, nfds_t count, const Deadline& deadline);

}  // namespace nb
#endif
