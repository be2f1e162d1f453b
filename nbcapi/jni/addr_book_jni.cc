// Entry points of the address book. Null strings count as empty ones; a null
// output array, or one too small for max + 1 pairs, gives -4.
#include <jni.h>

#include <string>
#include <utility>
#include <vector>

#include "nbcapi/jni/addr_book_entries.h"
#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"

using nb::jni::Guard;
using nb::jni::ToUtf8;

extern "C" {

// The path is converted inside the lambda, so the conversion also runs under Guard.
JNIEXPORT jint JNICALL Java_NbCapi_AddrOpen(JNIEnv* env, jobject, jstring path) {
  return Guard(env, [&] { return nb::AddrOpen(ToUtf8(env, path)); });
}

// Flattens the pairs into the Java array: pair i takes elements 2i (name) and 2i + 1 (number), so
// the third pair lands in 4 and 5.
JNIEXPORT jint JNICALL Java_NbCapi_AddrGetNameTelefon(JNIEnv* env, jobject, jint max,
                                                      jobjectArray out) {
  return Guard(env, [&] {
    std::vector<std::pair<std::string, std::string>> pairs;
    int result = nb::AddrGetNameTelefon(max, nb::jni::Length(env, out), &pairs);
    std::vector<std::string> texts;
    for (auto& p : pairs) {
      texts.push_back(std::move(p.first));
      texts.push_back(std::move(p.second));
    }
    // An error or a negative max leaves the list empty, and no texts are passed on. Otherwise the
    // room test has already ensured that the array can hold them.
    nb::jni::WriteStringArray(env, out, texts, static_cast<int>(texts.size()));
    return result;
  });
}

// With an open book, a null name gives -3 and a null number -4, through the empty text tests.
JNIEXPORT jint JNICALL Java_NbCapi_AddrAddNameTelefon(JNIEnv* env, jobject, jstring name,
                                                      jstring number) {
  return Guard(env, [&] { return nb::AddrAddNameTelefon(ToUtf8(env, name), ToUtf8(env, number)); });
}

// old_name selects the contact; name and number are its new texts.
JNIEXPORT jint JNICALL Java_NbCapi_AddrSetNameTelefon(JNIEnv* env, jobject, jstring old_name,
                                                      jstring name, jstring number) {
  return Guard(env, [&] {
    return nb::AddrSetNameTelefon(ToUtf8(env, old_name), ToUtf8(env, name), ToUtf8(env, number));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_AddrDelNameTelefon(JNIEnv* env, jobject, jstring name) {
  return Guard(env, [&] { return nb::AddrDelNameTelefon(ToUtf8(env, name)); });
}

JNIEXPORT jint JNICALL Java_NbCapi_AddrFindName(JNIEnv* env, jobject, jstring number,
                                                jobjectArray name) {
  return Guard(env, [&] {
    if (!nb::jni::HasLength(env, name, 1)) return -4;
    std::string found;
    int result = nb::AddrFindName(ToUtf8(env, number), &found);
    if (result == 0) nb::jni::WriteStringArray(env, name, {found}, 1);
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_AddrImport(JNIEnv* env, jobject, jstring path, jstring format,
                                              jintArray counts, jobjectArray duplicates) {
  return Guard(env, [&] {
    if (!nb::jni::HasLength(env, counts, 4)) return -4;
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
    int result = nb::AddrImport(ToUtf8(env, path), ToUtf8(env, format), &numbers, &texts);
    if (!numbers.empty()) nb::jni::WriteIntArray(env, counts, numbers.data(), 4);
    // Whole duplicates only, as many as the array holds.
    int room = nb::jni::Length(env, duplicates) / nb::kAddrDuplicateTexts;
    nb::jni::WriteStringArray(env, duplicates, texts, room * nb::kAddrDuplicateTexts);
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_AddrExport(JNIEnv* env, jobject, jstring path, jstring format) {
  return Guard(env, [&] { return nb::AddrExport(ToUtf8(env, path), ToUtf8(env, format)); });
}

}  // extern "C"
