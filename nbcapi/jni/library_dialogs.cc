#include "nbcapi/jni/library_dialogs.h"

#include <cstdlib>
#include <mutex>

#include "library_dialogs_class.inc"  // kLibraryDialogsClass, generated
#include "nbcapi/jni/java_thread.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb::jni {
namespace {

enum class Dialogs { kUnknown, kUsable, kUnusable };

std::mutex g_mu;
Dialogs g_dialogs = Dialogs::kUnknown;  // guarded by g_mu
jobject g_loader = nullptr;             // global reference: the class's own loader
jclass g_class = nullptr;               // global reference: LibraryDialogs
jmethodID g_show = nullptr;             // static int show(String, String, int)

// Answer of WithJavaEnv when no dialog could be shown: the console instead.
constexpr int kNoDialog = -1;

bool IsHeadless(JNIEnv* env) {
  jclass ge = env->FindClass("java/awt/GraphicsEnvironment");
  jmethodID is_headless = ge != nullptr ? env->GetStaticMethodID(ge, "isHeadless", "()Z") : nullptr;
  bool headless = true;
  if (is_headless != nullptr) {
    jboolean r = env->CallStaticBooleanMethod(ge, is_headless);
    headless = env->ExceptionCheck() || r == JNI_TRUE;
  }
  env->ExceptionClear();
  if (ge != nullptr) env->DeleteLocalRef(ge);
  return headless;
}

// Defines LibraryDialogs in a new class loader below the system class loader,
// where no class of the configurator can clash with it.
bool DefineDialogs(JNIEnv* env) {
  if (env->PushLocalFrame(8) != 0) {
    env->ExceptionClear();
    return false;
  }
  jclass url = env->FindClass("java/net/URL");
  jclass url_loader = env->FindClass("java/net/URLClassLoader");
  jmethodID make = url_loader != nullptr
                       ? env->GetMethodID(url_loader, "<init>", "([Ljava/net/URL;)V")
                       : nullptr;
  jobjectArray no_urls = url != nullptr ? env->NewObjectArray(0, url, nullptr) : nullptr;
  jobject loader =
      make != nullptr && no_urls != nullptr ? env->NewObject(url_loader, make, no_urls) : nullptr;
  jclass cls = loader != nullptr
                   ? env->DefineClass("LibraryDialogs", loader,
                                      reinterpret_cast<const jbyte*>(kLibraryDialogsClass),
                                      sizeof kLibraryDialogsClass)
                   : nullptr;
  jmethodID show = cls != nullptr ? env->GetStaticMethodID(
                                        cls, "show", "(Ljava/lang/String;Ljava/lang/String;I)I")
                                  : nullptr;
  if (show != nullptr) {
    g_loader = env->NewGlobalRef(loader);
    g_class = static_cast<jclass>(env->NewGlobalRef(cls));
    g_show = g_class != nullptr && g_loader != nullptr ? show : nullptr;
  }
  env->ExceptionClear();
  env->PopLocalFrame(nullptr);
  return g_show != nullptr;
}

// Once per process: whether dialogs can be shown at all.
bool Usable(JNIEnv* env) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_dialogs == Dialogs::kUnknown) {
    g_dialogs = !IsHeadless(env) && DefineDialogs(env) ? Dialogs::kUsable : Dialogs::kUnusable;
  }
  return g_dialogs == Dialogs::kUsable;
}

}  // namespace

int ShowLibraryDialog(const std::string& caption, const std::string& text, unsigned flags) {
  if (std::getenv("NBCAPI_ANSWER") == nullptr) {
    int answer = WithJavaEnv(
        [&](JNIEnv* env) {
          int answer;
          if (!Usable(env) ||
              !CallMessageMethod(env, g_class, g_show, caption, text, flags, &answer)) {
            return kNoDialog;
          }
          return answer;
        },
        kNoDialog);
    if (answer != kNoDialog) return answer;
  }
  return ShowOnConsole(caption, text, flags);
}

MessageHook LibraryDialogsHook() { return MessageHook(ShowLibraryDialog); }

}  // namespace nb::jni
