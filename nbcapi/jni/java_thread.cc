#include "nbcapi/jni/java_thread.h"

#include <atomic>
#include <string>

#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb::jni {
namespace {

std::atomic<JavaVM*> g_vm{nullptr};

}  // namespace

void SetJavaVm(JavaVM* vm) { g_vm.store(vm); }

int WithJavaEnv(const std::function<int(JNIEnv*)>& call, int otherwise) {
  JavaVM* vm = g_vm.load();
  if (vm == nullptr) return otherwise;
  JNIEnv* env = nullptr;
  jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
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
  if (env->PushLocalFrame(8) == 0) {
    jclass thread_class = env->FindClass("java/lang/Thread");
    jclass class_class = env->FindClass("java/lang/Class");
    jmethodID current = thread_class == nullptr ? nullptr
        : env->GetStaticMethodID(thread_class, "currentThread", "()Ljava/lang/Thread;");
    jmethodID get_name = class_class == nullptr ? nullptr
        : env->GetMethodID(class_class, "getName", "()Ljava/lang/String;");
    jobject thread = current == nullptr ? nullptr
        : env->CallStaticObjectMethod(thread_class, current);
    // The class itself or one derived from it.
    for (jclass c = thread == nullptr ? nullptr : env->GetObjectClass(thread);
         c != nullptr && get_name != nullptr && !found; c = env->GetSuperclass(c)) {
      auto name = static_cast<jstring>(env->CallObjectMethod(c, get_name));
      if (env->ExceptionCheck() || name == nullptr) break;
      found = ToUtf8(env, name) == "java.awt.EventDispatchThread";
      env->DeleteLocalRef(name);
    }
    env->ExceptionClear();
    env->PopLocalFrame(nullptr);
  } else {
    env->ExceptionClear();
    return false;
  }
  known = found ? 1 : 0;
  return found;
}

int CautiousAnswer(unsigned flags) { return IsQuestion(flags) ? kIdNo : kIdOk; }

bool CallMessageMethod(JNIEnv* env, jclass cls, jmethodID method, const std::string& caption,
                       const std::string& text, unsigned flags, int* answer) {
  *answer = CautiousAnswer(flags);
  if (env->PushLocalFrame(4) != 0) {
    env->ExceptionClear();
    return false;
  }
  bool called = false;
  jstring jcaption = NewJavaString(env, caption);
  jstring jtext = NewJavaString(env, text);
  if (jcaption != nullptr && jtext != nullptr) {
    jint r = env->CallStaticIntMethod(cls, method, jcaption, jtext, static_cast<jint>(flags));
    called = !env->ExceptionCheck();
    if (called) *answer = r;
  }
  env->ExceptionClear();
  env->PopLocalFrame(nullptr);
  return called;
}

}  // namespace nb::jni
