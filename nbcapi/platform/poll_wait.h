// poll() bounded by a Deadline of the project's clock.
#pragma once

#include <poll.h>

#include "nbcapi/platform/clock.h"

namespace nb {

// Polls `fds` until one is ready or `deadline` expires (an infinite deadline
// waits without limit). Retries on EINTR with the time left. Returns the
// number of ready descriptors, 0 on time-out, -1 on a poll error (errno set).
int PollUntil(pollfd* fds, nfds_t count, const Deadline& deadline);

}  // namespace nb
