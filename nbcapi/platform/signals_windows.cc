#include "nbcapi/platform/signals.h"

namespace nb {

// Windows has no SIGPIPE: a write to a closed socket or pipe returns an error.
void IgnoreSigpipeIfDefault() {}

}  // namespace nb
