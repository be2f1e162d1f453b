// Result and error codes of our dBASE engine. The values are the ones the
// callers rely on (the classic engine's): positive results describe where a
// navigation ended, negative ones are errors, also kept in the context's
// error code.
#pragma once

namespace nb::dbase {

enum Code : int {
  kOk = 0,
  kAfter = 2,     // a seek stopped on the next greater key
  kEof = 3,       // no (further) record
  kEntry = 5,     // no record with that number
  kUnique = 20,   // refused: the key exists in a unique tag
  kLocked = 50,   // another handle holds the table in a conflicting mode
  kNoOpen = 70,   // the file does not exist
  kErrClose = -10,
  kErrCreate = -20,
  kErrLock = -50,
  kErrOpen = -60,
  kErrRead = -70,
  kErrRemove = -80,
  kErrRename = -90,
  kErrWrite = -120,
  kErrData = -200,       // not a dBASE table, or a malformed one
  kErrFieldName = -210,  // bad column description
  kErrIndex = -310,      // the index is not ours, damaged or stale
  kErrTagInfo = -330,    // bad or unsupported tag description
  kErrParam = -400,      // a call that the state does not allow
};

}  // namespace nb::dbase
