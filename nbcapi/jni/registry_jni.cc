// Entry points of the MSN list, the extension names and the terminal types.
#include <jni.h>

#include <array>
#include <string>
#include <vector>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/registry_entries.h"

using nb::kEntryBadArgument;
using nb::Library;
using nb::jni::Guard;
using nb::jni::HasLength;

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_GetAlleMsn(JNIEnv* env, jobject, jobjectArray msns) {
  return Guard(env, [&] {
    // The array is checked before the library state, so an unsuitable one gives kEntryBadArgument
    // even when InitPort has not run.
    if (!HasLength(env, msns, nb::kMsnListSize)) return static_cast<int>(kEntryBadArgument);
    std::array<std::string, nb::kMsnListSize> texts;
    int result = nb::GetAlleMsn(&texts);
    // The result is a sum of read codes and may be nonzero just because some values are missing.
    // The array is therefore filled for every result but kEntryNotInitialised, which means that no
    // texts were fetched.
    if (result != nb::kEntryNotInitialised) {
      nb::jni::WriteStringArray(env, msns, {texts.begin(), texts.end()}, nb::kMsnListSize);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetAlleMsn(JNIEnv* env, jobject, jobjectArray msns) {
  return Guard(env, [&] {
    // Only null is refused. A shorter array is accepted, because SetAlleMsn writes the elements it
    // lacks as empty texts.
    if (msns == nullptr) return static_cast<int>(kEntryBadArgument);
    std::vector<std::string> texts;
    nb::jni::ReadStringArray(env, msns, &texts, nb::kMsnListSize);
    return nb::SetAlleMsn(texts);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetAnschlussBezeichnung(JNIEnv* env, jobject,
                                                          jobjectArray names) {
  return Guard(env, [&] {
    // The Java array needs room only for the extensions in use: with a count of 2, two elements
    // are enough although the native array holds four.
    int n = Library().extensions();
    if (!HasLength(env, names, n)) return static_cast<int>(kEntryBadArgument);
    std::array<std::string, 4> texts;
    int result = nb::GetAnschlussBezeichnung(&texts);
    if (result == 0) nb::jni::WriteStringArray(env, names, {texts.begin(), texts.end()}, n);
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetAnschlussBezeichnung(JNIEnv* env, jobject,
                                                          jobjectArray names) {
  return Guard(env, [&] {
    if (names == nullptr) return static_cast<int>(kEntryBadArgument);
    std::vector<std::string> texts;
    // The extension count is the limit passed for reading, matching the number of names
    // SetAnschlussBezeichnung stores.
    nb::jni::ReadStringArray(env, names, &texts, Library().extensions());
    return nb::SetAnschlussBezeichnung(texts);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetEndGeraeteTyp(JNIEnv* env, jobject, jintArray types,
                                                   jintArray types_n) {
  return Guard(env, [&] {
    std::array<int32_t, 4> t{}, tn{};
    // The values are fetched before the Java arrays are looked at, so a missing library state is
    // reported ahead of an unsuitable array.
    int result = nb::GetEndGeraeteTyp(&t, &tn);
    if (result != 0) return result;
    int n = Library().extensions();
    if (!HasLength(env, types, n)) return -2;
    // The first array is filled before the second is checked, so it already holds the new types
    // when the call is refused because of types_n.
    nb::jni::WriteIntArray(env, types, t.data(), n);
    if (!HasLength(env, types_n, n)) return -1;
    nb::jni::WriteIntArray(env, types_n, tn.data(), n);
    return 0;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetEndGeraeteTyp(JNIEnv* env, jobject, jintArray types,
                                                   jintArray types_n) {
  return Guard(env, [&] {
    // A null array counts as an empty one: -1 for the first, -2 for the second.
    std::vector<int32_t> t(4), tn(4);
    // ReadIntArray fills at most four elements, and its return value becomes the vector's size.
    // The size must follow the Java array: left at 4, an empty array would pass the empty() checks
    // in SetEndGeraeteTyp and be stored as zeros.
    t.resize(static_cast<size_t>(nb::jni::ReadIntArray(env, types, t.data(), 4)));
    tn.resize(static_cast<size_t>(nb::jni::ReadIntArray(env, types_n, tn.data(), 4)));
    return nb::SetEndGeraeteTyp(t, tn);
  });
}

}  // extern "C"
