// The JVM that loaded the library, and calls into it from any thread.
#pragma once

#include <jni.h>

#include <functional>
#include <string>

namespace nb::jni {

// Set at load (JNI_OnLoad).
void SetJavaVm(JavaVM* vm);

// Runs `call` with the calling thread's JNI environment and returns its
// result. A native thread (reader, update worker, deferred messages) is
// attached as a daemon for the one call and detached again. Without a JVM, or
// when attaching fails: `otherwise`, and `call` does not run.
int WithJavaEnv(const std::function<int(JNIEnv*)>& call, int otherwise);

// True when the calling thread is the Java program's event dispatch thread,
// the one where every Swing dialog is shown. Told by the thread's class
// (java.awt.EventDispatchThread), which asks nothing of AWT: a program
// without windows never starts its toolkit for it. Cached for the thread.
bool IsEventDispatchThread(JNIEnv* env);

// The answer when a Java method cannot be called or throws: acknowledge a
// message, decline a question.
int CautiousAnswer(unsigned flags);

// Calls static int method(String caption, String text, int flags) of `cls` in
// a local frame of its own and stores its result in `*answer`. False when it
// could not be called or threw (the exception is cleared; `*answer` is then
// the cautious answer).
bool CallMessageMethod(JNIEnv* env, jclass cls, jmethodID method, const std::string& caption,
                       const std::string& text, unsigned flags, int* answer);

}  // namespace nb::jni
