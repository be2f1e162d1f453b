// The frame of every exported entry point: whatever the core does, no C++
// exception crosses into the JVM (it becomes -8) and no Java exception is left
// pending on return.
#pragma once

#include <jni.h>

#include "nbcapi/jni/library_state.h"

namespace nb::jni {

template <typename Body>
jint Guard(JNIEnv* env, Body&& body) {
  jint result;
  try {
    result = static_cast<jint>(body());
  } catch (...) {
    result = kEntryException;
  }
  if (env->ExceptionCheck()) env->ExceptionClear();
  return result;
}

}  // namespace nb::jni
