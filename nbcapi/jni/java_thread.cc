#include "nbcapi/jni/java_thread.h"

#include <atomic>
#include <string>

#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb::jni {
namespace {

// Atomic because the thread that stores it and the threads that read it may differ.
std::atomic<JavaVM*> g_vm{nullptr};

// Whether the current Java thread's class is java.awt.EventDispatchThread or
// derives from it; false at the first call that fails (the exception is left
// for the caller to clear). Runs in a local frame of the caller's.
bool ThreadClassIsEventDispatchThread(JNIEnv* env) {
  jclass thread_class = env->FindClass("java/lang/Thread");
  if (thread_class == nullptr) return false;
  jmethodID current =
      env->GetStaticMethodID(thread_class, "currentThread", "()Ljava/lang/Thread;");
  if (current == nullptr) return false;
  jobject thread = env->CallStaticObjectMethod(thread_class, current);
  if (env->ExceptionCheck() || thread == nullptr) return false;
  jclass class_class = env->FindClass("java/lang/Class");
  if (class_class == nullptr) return false;
  jmethodID get_name = env->GetMethodID(class_class, "getName", "()Ljava/lang/String;");
  if (get_name == nullptr) return false;
  for (jclass c = env->GetObjectClass(thread); c != nullptr; c = env->GetSuperclass(c)) {
    auto name = static_cast<jstring>(env->CallObjectMethod(c, get_name));
    if (env->ExceptionCheck() || name == nullptr) return false;
    if (ToUtf8(env, name) == "java.awt.EventDispatchThread") return true;
    env->DeleteLocalRef(name);
  }
  return false;
}

}  // namespace

void SetJavaVm(JavaVM* vm) { g_vm.store(vm); }

int WithJavaEnv(const std::function<int(JNIEnv*)>& call, int otherwise) {
  JavaVM* vm = g_vm.load();
  if (vm == nullptr) return otherwise;
  JNIEnv* env = nullptr;
  jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  // This thread was attached already, so it must not be detached here: its owner still relies on
  // the attachment.
  if (got == JNI_OK) return call(env);
  if (got != JNI_EDETACHED) return otherwise;
  JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("NbCapi message"), nullptr};
  if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
    return otherwise;
  }
  int result = call(env);
  vm->DetachCurrentThread();
  return result;
}

bool IsEventDispatchThread(JNIEnv* env) {
  // -1 not asked yet; a thread never becomes or stops being that thread.
  thread_local int known = -1;
  if (known >= 0) return known == 1;
  bool found = false;
  if (env->PushLocalFrame(16) == 0) {
    found = ThreadClassIsEventDispatchThread(env);
    env->ExceptionClear();
    env->PopLocalFrame(nullptr);
  }
  env->ExceptionClear();
  known = found ? 1 : 0;
  return found;
}

int CautiousAnswer(unsigned flags) { return IsQuestion(flags) ? kIdNo : kIdOk; }

bool CallMessageMethod(JNIEnv* env, jclass cls, jmethodID method, const std::string& caption,
                       const std::string& text, unsigned flags, int* answer) {
  *answer = CautiousAnswer(flags);
  // Popping the frame frees both strings at once, which matters on a thread that stays attached
  // and does not return to Java soon.
  if (env->PushLocalFrame(4) != 0) {
    env->ExceptionClear();
    return false;
  }
  bool called = false;
  jstring jcaption = NewJavaString(env, caption);
  jstring jtext = NewJavaString(env, text);
  if (jcaption != nullptr && jtext != nullptr) {
    jint r = env->CallStaticIntMethod(cls, method, jcaption, jtext, static_cast<jint>(flags));
    // Checked before the result is used, because the returned value means nothing after a throw.
    called = !env->ExceptionCheck();
    if (called) *answer = r;
  }
  env->ExceptionClear();
  env->PopLocalFrame(nullptr);
  return called;
}

}  // namespace nb::jni
