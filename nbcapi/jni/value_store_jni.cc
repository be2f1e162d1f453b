// Entry points of the value store and the factory reset. A null string counts
// as an empty one.
#include <jni.h>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/jni/value_store_entries.h"

using nb::jni::Guard;
using nb::jni::ToUtf8;

extern "C" {

// Comparing with JNI_FALSE makes each nonzero flag select the per-user root. Null strings arrive
// as empty ones and so end in -1, -2 or -3.
JNIEXPORT jint JNICALL Java_NbCapi_SpeichereNbString(JNIEnv* env, jobject, jboolean user,
                                                    jstring section, jstring name, jstring value) {
  return Guard(env, [&] {
    return nb::SpeichereNbString(user != JNI_FALSE, ToUtf8(env, section), ToUtf8(env, name),
                                 ToUtf8(env, value));
  });
}

// The value passes as a signed 32-bit number, so negative ones are accepted too.
JNIEXPORT jint JNICALL Java_NbCapi_SpeichereNbInt(JNIEnv* env, jobject, jboolean user,
                                                 jstring section, jstring name, jint value) {
  return Guard(env, [&] {
    return nb::SpeichereNbInt(user != JNI_FALSE, ToUtf8(env, section), ToUtf8(env, name), value);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_LeseNbInt(JNIEnv* env, jobject, jboolean user, jstring section,
                                            jstring name) {
  return Guard(env, [&] {
    return nb::LeseNbInt(user != JNI_FALSE, ToUtf8(env, section), ToUtf8(env, name));
  });
}

// The three strings are unnamed because they have no effect: the read goes to a fixed section and
// name, and only its code returns to Java, not the text.
JNIEXPORT jint JNICALL Java_NbCapi_LeseNbString(JNIEnv* env, jobject, jboolean user, jstring,
                                               jstring, jstring) {
  return Guard(env, [&] { return nb::LeseNbString(user != JNI_FALSE); });
}

// A result of -1 means the device refused; the data on this side has been reset even so.
JNIEXPORT jint JNICALL Java_NbCapi_WerksEinstellungen(JNIEnv* env, jobject) {
  return Guard(env, [&] { return nb::WerksEinstellungen(); });
}

}  // extern "C"
