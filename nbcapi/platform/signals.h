// Process-wide signal settings the link needs.
#pragma once

namespace nb {

// Sets SIGPIPE to ignored if it still has its default action, so that a
// write to a closed socket inside a third-party library returns an error
// instead of ending the process. A handler somebody else installed (a JVM has
// its own) is left alone. Any thread.
void IgnoreSigpipeIfDefault();

}  // namespace nb
