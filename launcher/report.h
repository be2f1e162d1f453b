// What konfigstart has to tell the user: a line on standard error and in its
// log, $XDG_STATE_HOME/nbcapi/konfigstart.log (default
// ~/.local/state/nbcapi/konfigstart.log). Started from a desktop entry,
// konfigstart has no terminal, and standard error may go nowhere; the log is
// where such a start can be looked into afterwards.
#pragma once

#include <string>

namespace konfigstart {

// The log's path; empty without XDG_STATE_HOME and HOME.
std::string LogFile();

// Writes "konfigstart: <text>" to standard error, and the text with the time
// to the log. The log is kept small: one that has grown past 64 KiB starts
// anew. A log that cannot be written (no home, a folder or FIFO in its place)
// is skipped; standard error always gets the line.
void Report(const std::string& text);

}  // namespace konfigstart
