// Entry points of the call lists. A null array, or a text or number array
// shorter than the records to deliver, gives -4 and writes nothing. The
// listings can also deliver each row's physical record number, the number
// the deletions take (the lists are in index order, not record order).
#include <jni.h>

#include <algorithm>
#include <vector>

#include "nbcapi/jni/call_list_entries.h"
#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"

using nb::kEntryBadArgument;
using nb::jni::Guard;
using nb::jni::Length;

namespace {

void SetInt(JNIEnv* env, jintArray array, jsize index, int32_t value) {
  jint v = value;
  env->SetIntArrayRegion(array, index, 1, &v);
}

void SetString(JNIEnv* env, jobjectArray array, jsize index, const std::string& text) {
  jstring s = nb::jni::NewJavaString(env, text);
  if (s == nullptr) return;
  env->SetObjectArrayElement(array, index, s);
  env->DeleteLocalRef(s);
}

// The incoming call listing into the caller's arrays; `records` may be null.
int Calls(JNIEnv* env, jintArray slots, jobjectArray times, jobjectArray numbers,
          jintArray records) {
  if (slots == nullptr || times == nullptr || numbers == nullptr) return kEntryBadArgument;
  const jsize capacity = Length(env, slots);
  if (Length(env, times) < capacity || Length(env, numbers) < capacity ||
      (records != nullptr && Length(env, records) < capacity)) {
    return kEntryBadArgument;
  }
  std::vector<nb::IncomingCallRow> rows;
  int result = nb::GetAnruferListe(capacity, &rows);
  for (size_t i = 0; i < rows.size() && !env->ExceptionCheck(); ++i) {
    const jsize at = static_cast<jsize>(i);
    SetInt(env, slots, at, rows[i].slot);
    if (records != nullptr) SetInt(env, records, at, rows[i].record);
    SetString(env, times, at, rows[i].time);
    SetString(env, numbers, at, rows[i].number);
  }
  return result;
}

// The connection listing into the caller's arrays; `records` may be null.
int Connections(JNIEnv* env, jintArray slots, jintArray units, jobjectArray times,
                jobjectArray durations, jobjectArray numbers, jintArray records) {
  // The caller says in element 0 of the slots array how many it wants.
  if (Length(env, slots) < 1 || units == nullptr || times == nullptr || durations == nullptr ||
      numbers == nullptr) {
    return kEntryBadArgument;
  }
  jint capacity = 0;
  env->GetIntArrayRegion(slots, 0, 1, &capacity);
  jsize room = std::min({Length(env, slots), Length(env, units), Length(env, times),
                         Length(env, durations), Length(env, numbers)});
  if (records != nullptr) room = std::min(room, Length(env, records));
  std::vector<nb::ChargeRow> rows;
  int result = nb::GetVerbindungsdaten(capacity, room, &rows);
  for (size_t i = 0; i < rows.size() && !env->ExceptionCheck(); ++i) {
    const jsize at = static_cast<jsize>(i);
    SetInt(env, slots, at, rows[i].slot);
    SetInt(env, units, at, rows[i].units);
    SetString(env, times, at, rows[i].time);
    SetString(env, durations, at, rows[i].duration);
    SetString(env, numbers, at, rows[i].number);
    if (records != nullptr) SetInt(env, records, at, rows[i].record);
  }
  return result;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_GetAnzahlAnrufer(JNIEnv* env, jobject) {
  return Guard(env, [&] { return nb::GetAnzahlAnrufer(); });
}

// The second and the fourth array are never touched: configurators pass
// whatever they have there.
JNIEXPORT jint JNICALL Java_NbCapi_GetAnruferListe(JNIEnv* env, jobject, jintArray slots,
                                                   jintArray, jobjectArray times, jintArray,
                                                   jobjectArray numbers) {
  return Guard(env, [&] { return Calls(env, slots, times, numbers, nullptr); });
}

// As GetAnruferListe, with each row's record number in `records` (which
// must be as long as the slots array).
JNIEXPORT jint JNICALL Java_NbCapi_GetAnruferListeNr(JNIEnv* env, jobject, jintArray slots,
                                                     jobjectArray times, jobjectArray numbers,
                                                     jintArray records) {
  return Guard(env, [&] {
    if (records == nullptr) return int{kEntryBadArgument};
    return Calls(env, slots, times, numbers, records);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_LoescheAnruferDaten(JNIEnv* env, jobject, jint from, jint to) {
  return Guard(env, [&] {
    return nb::LoescheAnruferDaten(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetAnzahlVerbindungsdaten(JNIEnv* env, jobject) {
  return Guard(env, [&] { return nb::GetAnzahlVerbindungsdaten(); });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetVerbindungsdaten(JNIEnv* env, jobject, jintArray slots,
                                                       jintArray units, jobjectArray times,
                                                       jobjectArray durations,
                                                       jobjectArray numbers) {
  return Guard(env, [&] { return Connections(env, slots, units, times, durations, numbers, nullptr); });
}

// As GetVerbindungsdaten, with each row's record number in `records` (which
// must hold the rows too).
JNIEXPORT jint JNICALL Java_NbCapi_GetVerbindungsdatenNr(JNIEnv* env, jobject, jintArray slots,
                                                         jintArray units, jobjectArray times,
                                                         jobjectArray durations,
                                                         jobjectArray numbers,
                                                         jintArray records) {
  return Guard(env, [&] {
    if (records == nullptr) return int{kEntryBadArgument};
    return Connections(env, slots, units, times, durations, numbers, records);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_LoescheVerbindungsDaten(JNIEnv* env, jobject, jint from,
                                                           jint to) {
  return Guard(env, [&] {
    return nb::LoescheVerbindungsDaten(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
  });
}

}  // extern "C"
