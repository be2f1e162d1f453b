// The load hook of libNbCapi.so.
//
// At load the class NbCapi and its static method showMessage are cached as
// global references, and the message presenter is given a hook that calls
// that method, so every message the library shows goes through the Java
// program. A native thread (reader, update worker) is attached as a daemon
// for the one call and detached again; a Java thread calls it directly.
//
// There is no unload hook: the VM unloads a native library only with the
// class loader that loaded it, and the global reference to NbCapi keeps that
// loader alive for the life of the VM.
#include <jni.h>

#include <string>

#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/platform/message_presenter.h"

namespace {

JavaVM* g_vm = nullptr;
jclass g_class = nullptr;       // global reference to NbCapi
jmethodID g_show = nullptr;     // static int showMessage(String, String, int)

// The answer when the Java method cannot be called or throws: acknowledge a
// message, decline a question (the cautious answer).
int FallbackAnswer(unsigned flags) { return nb::IsQuestion(flags) ? nb::kIdNo : nb::kIdOk; }

int CallShowMessage(JNIEnv* env, const std::string& caption, const std::string& text,
                    unsigned flags) {
  if (env->PushLocalFrame(4) != 0) {
    env->ExceptionClear();
    return FallbackAnswer(flags);
  }
  int answer = FallbackAnswer(flags);
  jstring jcaption = nb::jni::NewJavaString(env, caption);
  jstring jtext = nb::jni::NewJavaString(env, text);
  if (jcaption != nullptr && jtext != nullptr) {
    jint r = env->CallStaticIntMethod(g_class, g_show, jcaption, jtext, static_cast<jint>(flags));
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
    } else {
      answer = r;
    }
  }
  env->PopLocalFrame(nullptr);
  return answer;
}

int ShowThroughJava(const std::string& caption, const std::string& text, unsigned flags) {
  JavaVM* vm = g_vm;
  if (vm == nullptr || g_class == nullptr || g_show == nullptr) return FallbackAnswer(flags);
  JNIEnv* env = nullptr;
  jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (got == JNI_OK) return CallShowMessage(env, caption, text, flags);
  if (got != JNI_EDETACHED) return FallbackAnswer(flags);
  JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("NbCapi message"), nullptr};
  if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
    return FallbackAnswer(flags);
  }
  int answer = CallShowMessage(env, caption, text, flags);
  vm->DetachCurrentThread();
  return answer;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  g_vm = vm;
  jclass local = env->FindClass("NbCapi");
  if (local == nullptr) {
    env->ExceptionClear();  // loaded by some other class: messages use the fallback
    return JNI_VERSION_1_6;
  }
  jmethodID show =
      env->GetStaticMethodID(local, "showMessage", "(Ljava/lang/String;Ljava/lang/String;I)I");
  if (show == nullptr) {
    env->ExceptionClear();
  } else {
    g_class = static_cast<jclass>(env->NewGlobalRef(local));
    g_show = g_class != nullptr ? show : nullptr;
  }
  env->DeleteLocalRef(local);
  if (g_show != nullptr) nb::SetMessageHook(ShowThroughJava);
  return JNI_VERSION_1_6;
}
