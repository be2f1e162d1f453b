// The load hook of libNbCapi.so.
//
// At load the class NbCapi and its static method
// showMessage(String, String, int) are cached as global references, and the
// message presenter is given a hook that calls that method, so every message
// the library shows goes through the Java program. A class without that
// method (a configurator written elsewhere; a showMessage of another
// signature, or not static, counts as none) gets the library's own dialogs
// (library_dialogs.h) instead.
//
// There is no unload hook: the VM unloads a native library only with the
// class loader that loaded it, and the global reference to NbCapi (kept with
// or without the method) keeps that loader alive for the life of the VM.
#include <jni.h>

#include <string>

#include "nbcapi/jni/java_thread.h"
#include "nbcapi/jni/library_dialogs.h"
#include "nbcapi/platform/message_presenter.h"

namespace {

jclass g_class = nullptr;    // global reference to NbCapi
jmethodID g_show = nullptr;  // static int showMessage(String, String, int)

int ShowThroughJava(const std::string& caption, const std::string& text, unsigned flags) {
  return nb::jni::WithJavaEnv(
      [&](JNIEnv* env) {
        int answer;
        nb::jni::CallMessageMethod(env, g_class, g_show, caption, text, flags, &answer);
        return answer;
      },
      nb::jni::CautiousAnswer(flags));
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  nb::jni::SetJavaVm(vm);
  jclass local = env->FindClass("NbCapi");
  jmethodID show =
      local != nullptr
          ? env->GetStaticMethodID(local, "showMessage", "(Ljava/lang/String;Ljava/lang/String;I)I")
          : nullptr;
  // NoClassDefFoundError (loaded by some other class) or NoSuchMethodError.
  env->ExceptionClear();
  if (local != nullptr) {
    g_class = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
  }
  g_show = g_class != nullptr ? show : nullptr;
  nb::SetMessageHook(g_show != nullptr ? nb::MessageHook(ShowThroughJava)
                                       : nb::jni::LibraryDialogsHook());
  return JNI_VERSION_1_6;
}
