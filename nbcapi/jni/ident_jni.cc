// Entry points of identification and dialling.
#include <jni.h>

#include <array>
#include <string>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/ident_entries.h"
#include "nbcapi/jni/jni_convert.h"

using nb::kEntryBadArgument;
using nb::jni::Guard;

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_Ident(JNIEnv* env, jobject, jobjectArray fields) {
  return Guard(env, [&] {
    if (!nb::jni::HasLength(env, fields, nb::kIdentFields)) {
      // The cast gives this return the same type as `result`, as the lambda's deduced return type
      // requires.
      return static_cast<int>(kEntryBadArgument);
    }
    std::array<std::string, nb::kIdentFields> texts;
    int result = nb::Ident(&texts);
    // On -1 or -2 the Java array keeps its old contents.
    if (result == 0) {
      nb::jni::WriteStringArray(env, fields, {texts.begin(), texts.end()}, nb::kIdentFields);
    }
    return result;
  });
}

// The second integer is ignored; only the extension and the number reach the core.
JNIEXPORT jint JNICALL Java_NbCapi_Waehle(JNIEnv* env, jobject, jint extension, jint,
                                         jstring number) {
  return Guard(env, [&] {
    // Null is refused, but an empty string is passed on to the core. The call returns only after
    // the pause in nb::Waehle.
    if (number == nullptr) return static_cast<int>(kEntryBadArgument);
    return nb::Waehle(extension, nb::jni::ToUtf8(env, number));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_Auflegen(JNIEnv* env, jobject, jint extension, jint) {
  return Guard(env, [&] { return nb::Auflegen(extension); });
}

}  // extern "C"
