// The frame of every exported entry point: whatever the core does, no C++
// exception crosses into the JVM (it becomes -8) and no Java exception is left
// pending on return. A call on the event dispatch thread is inside the library
// for the message presenter from its start: messages that other threads raise
// meanwhile wait for that thread (message_presenter.h), which shows them when
// it waits for them or before the entry point returns.
#pragma once

#include <jni.h>

#include "nbcapi/jni/java_thread.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb::jni {

template <typename Body>
jint Guard(JNIEnv* env, Body&& body) {
  jint result;
  {
    EntryPointScope inside(IsEventDispatchThread(env));
    try {
      result = static_cast<jint>(body());
    } catch (...) {
      result = kEntryException;
    }
  }
  if (env->ExceptionCheck()) env->ExceptionClear();
  return result;
}

}  // namespace nb::jni
