// Entry points of the updates. A null path counts as an empty one (no file).
#include <jni.h>

#include <array>
#include <string>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/jni/update_entries.h"

using nb::jni::Guard;

namespace {

// IdentUpdateDatei's own code for an info array that is null or shorter
// than five elements: -4 already means "not a valid update file".
constexpr int kBadInfoArray = -7;

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_IdentUpdateDatei(JNIEnv* env, jobject, jstring path,
                                                    jobjectArray info) {
  return Guard(env, [&] {
    if (!nb::jni::HasLength(env, info, nb::kUpdateInfoFields)) return kBadInfoArray;
    std::array<std::string, nb::kUpdateInfoFields> fields;
    int result = nb::IdentUpdateDatei(nb::jni::ToUtf8(env, path), &fields);
    if (result >= -1) {
      nb::jni::WriteStringArray(env, info, {fields.begin(), fields.end()}, nb::kUpdateInfoFields);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_Update(JNIEnv* env, jobject, jstring path, jint flags) {
  return Guard(env, [&] { return nb::Update(nb::jni::ToUtf8(env, path), flags); });
}

}  // extern "C"
