// Entry points of the library's lifecycle.
#include <jni.h>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/library_state.h"

using nb::Library;
using nb::jni::Guard;

extern "C" {

// The last Java argument is accepted but ignored; only the model reaches InitPort.
JNIEXPORT jint JNICALL Java_NbCapi_InitPort(JNIEnv* env, jobject, jint model, jint) {
  return Guard(env, [&] { return Library().InitPort(model); });
}

JNIEXPORT jint JNICALL Java_NbCapi_Exit(JNIEnv* env, jobject) {
  return Guard(env, [&] { return Library().Exit(); });
}

JNIEXPORT jint JNICALL Java_NbCapi_SaveAllSettings(JNIEnv* env, jobject) {
  return Guard(env, [&] { return Library().SaveAllSettings(); });
}

// The second number is ignored here too. The stored count bounds the loops over extension names
// and terminal types in the registry entry points.
JNIEXPORT jint JNICALL Java_NbCapi_SetAnzahlNebenstellen(JNIEnv* env, jobject, jint count, jint) {
  return Guard(env, [&] { return Library().SetAnzahlNebenstellen(count); });
}

}  // extern "C"
