// On Windows the message presenter answers a class without showMessage with
// MessageBoxW itself, so the library carries no dialogs of its own there.
#include "nbcapi/jni/library_dialogs.h"

namespace nb::jni {

MessageHook LibraryDialogsHook() { return {}; }

}  // namespace nb::jni
