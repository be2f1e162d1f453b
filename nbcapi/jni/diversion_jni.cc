// Entry points of the external diversions and the MSN detection.
#include <jni.h>

#include <array>
#include <string>
#include <vector>

#include "nbcapi/jni/diversion_entries.h"
#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"

using nb::kEntryBadArgument;
using nb::kExternalDiversions;
using nb::jni::Guard;
using nb::jni::HasLength;

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_GetExterneRufUmleitung(JNIEnv* env, jobject, jobjectArray msns,
                                                         jobjectArray targets, jintArray types) {
  return Guard(env, [&] {
    constexpr int k = kExternalDiversions;
    // All three arrays need room for the ten slots before the query starts, since a refusal
    // afterwards would waste its long wait.
    if (!HasLength(env, msns, k) || !HasLength(env, targets, k) || !HasLength(env, types, k)) {
      return static_cast<int>(kEntryBadArgument);
    }
    std::array<std::string, k> m, t;
    std::array<int32_t, k> ty{};
    int result = nb::GetExterneRufUmleitung(&m, &t, &ty);
    // 0 counts here as well: a device that did not answer still gets its collected slots written,
    // which may be empty. Only negative codes leave the Java arrays unchanged.
    if (result >= 0) {
      nb::jni::WriteStringArray(env, msns, {m.begin(), m.end()}, k);
      nb::jni::WriteStringArray(env, targets, {t.begin(), t.end()}, k);
      nb::jni::WriteIntArray(env, types, ty.data(), k);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetExterneRufUmleitung(JNIEnv* env, jobject, jobjectArray msns,
                                                         jobjectArray targets, jintArray types) {
  return Guard(env, [&] {
    // Only null is refused; shorter arrays are fine because the core treats the missing elements
    // as empty or 0.
    if (msns == nullptr || targets == nullptr || types == nullptr) {
      return static_cast<int>(kEntryBadArgument);
    }
    std::vector<std::string> m, t;
    nb::jni::ReadStringArray(env, msns, &m, kExternalDiversions);
    nb::jni::ReadStringArray(env, targets, &t, kExternalDiversions);
    // Allocated at full size for the copy, then cut to the number read. With three types supplied
    // the vector ends with size 3, and the core takes 0 for the slots after them.
    std::vector<int32_t> ty(kExternalDiversions);
    ty.resize(static_cast<size_t>(nb::jni::ReadIntArray(env, types, ty.data(), kExternalDiversions)));
    return nb::SetExterneRufUmleitung(m, t, ty);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_StartMsnErmittlung(JNIEnv* env, jobject) {
  return Guard(env, [&] { return nb::StartMsnErmittlung(); });
}

JNIEXPORT jint JNICALL Java_NbCapi_BeendeMsnErmittlung(JNIEnv* env, jobject) {
  return Guard(env, [&] { return nb::BeendeMsnErmittlung(); });
}

}  // extern "C"
