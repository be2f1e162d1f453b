// A strict stand-in for the parts of a Java VM that NbCapi's entry points
// use, so the library can be driven where no Java runtime exists (Windows
// builds under Wine). It is no JVM: objects are strings, arrays and one class
// "NbCapi" with a static showMessage; every JNIEnv or JavaVM function the
// library is not expected to call aborts the process with its slot number,
// and so does any misuse a real VM would punish (a deleted or foreign
// reference, an index outside an array, a call while an exception is
// pending, a native thread using the environment without attaching).
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace jnihost {

// The process's one VM. Create it on the thread that loads the library.
class StrictVm {
 public:
  StrictVm();
  JavaVM* vm();
  JNIEnv* env();  // of the creating thread

  // Objects for the entry points' arguments (local references of the main
  // thread, never deleted by the host).
  jstring NewString(const std::string& utf8);
  jobjectArray NewStringArray(const std::vector<std::string>& utf8, bool null_elements = false);
  jintArray NewIntArray(const std::vector<jint>& values);
  jbooleanArray NewBooleanArray(const std::vector<bool>& values);
  jobject NbCapiObject();

  // What the entry points left in them. A null element reads as "(null)".
  std::vector<std::string> Strings(jobjectArray array);
  std::vector<jint> Ints(jintArray array);
  std::vector<bool> Booleans(jbooleanArray array);

  // What the library looked up at load, and the messages it showed.
  bool found_class() const;
  bool found_show_message() const;
  struct Message { std::string caption, text; jint flags; };
  std::vector<Message> Messages() const;
};

}  // namespace jnihost
