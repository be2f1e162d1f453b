// Entry points of the device configuration. Output arrays must have room for
// every value the entry point writes and input arrays must hold the values it
// reads (except where missing elements have a meaning); otherwise, and for
// null arrays, the result is kEntryBadArgument and nothing is done.
#include <jni.h>

#include <array>
#include <string>
#include <vector>

#include "nbcapi/jni/config_entries.h"
#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/jni/library_state.h"

using nb::ExtValues;
using nb::kEntryBadArgument;
using nb::Library;
using nb::jni::Guard;
using nb::jni::HasLength;

namespace {

// As an int, it gives a Guard lambda the same return type on the early exit as on the path that
// returns an int result. A lambda whose return statements deduce different types does not compile.
constexpr int kBad = kEntryBadArgument;

// Read afresh on each use. It must stay at or below 4: the text arrays for extensions below have
// four elements and the statistics buffer is sized for four.
int N() { return Library().extensions(); }

// The first `n` elements; false for a null or shorter array.
bool ReadExt(JNIEnv* env, jbooleanArray array, int n, ExtValues* out) {
  // The callers declare their ExtValues without an initialiser, so this fill is what gives the
  // entries from n on a defined value. With n = 2, entries 0 and 1 come from Java and the others
  // reach the core as 0.
  out->fill(0);
  // The length check comes first, so a short array is refused before anything is copied. The
  // comparison with n catches a copy that failed inside the JVM, which reports 0 elements.
  return HasLength(env, array, n) && nb::jni::ReadBoolArray(env, array, out->data(), n) == n;
}

bool ReadExt(JNIEnv* env, jintArray array, int n, ExtValues* out) {
  out->fill(0);
  // Unlike the boolean overload, the values are passed on as they are and not reduced to 0 or 1.
  return HasLength(env, array, n) && nb::jni::ReadIntArray(env, array, out->data(), n) == n;
}

// Up to `count` elements, as many as the array has.
std::vector<int32_t> ReadBools(JNIEnv* env, jbooleanArray array, int count) {
  // The vector needs its full size before the copy because the reader writes through data(). It is
  // then cut to the number copied, so its size tells the core how many elements Java supplied:
  // with count 4 and an array of 2 it ends with size 2, and after a failed copy it is empty.
  std::vector<int32_t> v(static_cast<size_t>(count));
  v.resize(static_cast<size_t>(nb::jni::ReadBoolArray(env, array, v.data(), count)));
  return v;
}

std::vector<int32_t> ReadInts(JNIEnv* env, jintArray array, int count) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  // The same grow-then-cut step as in ReadBools; a shorter vector marks the missing elements
  // instead of filling them with 0.
  v.resize(static_cast<size_t>(nb::jni::ReadIntArray(env, array, v.data(), count)));
  return v;
}

std::vector<std::string> ReadTexts(JNIEnv* env, jobjectArray array, int count) {
  std::vector<std::string> v;
  // ReadStringArray sizes the vector itself. It stops at an element it cannot fetch, so the result
  // can be shorter than both the array and `count`.
  nb::jni::ReadStringArray(env, array, &v, count);
  return v;
}

template <size_t K>
void WriteTexts(JNIEnv* env, jobjectArray array, const std::array<std::string, K>& texts, int n) {
  // The braces copy the texts into a temporary vector. An `n` above K is harmless, since the
  // writer also stops at the size of that vector.
  nb::jni::WriteStringArray(env, array, {texts.begin(), texts.end()}, n);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_GetMsns(JNIEnv* env, jobject, jobjectArray cells) {
  return Guard(env, [&] {
    // Each extension has three cells, so two extensions need an array of at least 6.
    int n = 3 * N();
    if (!HasLength(env, cells, n)) return kBad;
    std::array<std::string, nb::kMsnCells> texts;
    int result = nb::GetMsns(&texts);
    // Only a positive result fills the array. On 0 or a negative code Java finds its cells
    // unchanged.
    if (result > 0) WriteTexts(env, cells, texts, n);
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetMsns(JNIEnv* env, jobject, jobjectArray cells) {
  return Guard(env, [&] {
    if (cells == nullptr) return kBad;
    // The array's real length goes along with the texts because the texts stop at kMsnCells: from
    // the vector alone the core could not tell a longer array from one of exactly that size.
    return nb::SetMsns(ReadTexts(env, cells, nb::kMsnCells), nb::jni::Length(env, cells));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetAmtsHolung(JNIEnv* env, jobject, jbooleanArray on) {
  return Guard(env, [&] {
    if (!HasLength(env, on, N())) return kBad;
    ExtValues v{};
    int result = nb::GetAmtsHolung(&v);
    // The array is written for other failure codes too, not just for success. That is why `v`
    // starts zeroed: whatever the core leaves unset arrives in Java as false.
    if (result != nb::kEntryNotInitialised) nb::jni::WriteBoolArray(env, on, v.data(), N());
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetAmtsHolung(JNIEnv* env, jobject, jbooleanArray on) {
  return Guard(env, [&] {
    ExtValues v;
    // A refused array ends the call here, so the core never receives a partly filled set of
    // values.
    if (!ReadExt(env, on, N(), &v)) return kBad;
    return nb::SetAmtsHolung(v);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetCallWaitingProtection(JNIEnv* env, jobject,
                                                           jbooleanArray on) {
  return Guard(env, [&] {
    if (!HasLength(env, on, N())) return kBad;
    ExtValues v{};
    int result = nb::GetCallWaitingProtection(&v);
    // The same rule as in GetAmtsHolung: only kEntryNotInitialised leaves the Java array as it
    // was.
    if (result != nb::kEntryNotInitialised) nb::jni::WriteBoolArray(env, on, v.data(), N());
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetCallWaitingProtection(JNIEnv* env, jobject,
                                                           jbooleanArray on) {
  return Guard(env, [&] {
    ExtValues v;
    if (!ReadExt(env, on, N(), &v)) return kBad;
    return nb::SetCallWaitingProtection(v);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetAnrufBeantworter(JNIEnv* env, jobject) {
  return Guard(env, [&] { return nb::GetAnrufBeantworter(); });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetAnrufBeantworter(JNIEnv* env, jobject, jbooleanArray ab) {
  return Guard(env, [&] {
    if (ab == nullptr) return kBad;
    // Only null is refused. A shorter array reaches the core as a shorter vector, which keeps a
    // missing element distinct from one that is false.
    return nb::SetAnrufBeantworter(ReadBools(env, ab, N()));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetAnrufBeantworterRundruf(JNIEnv* env, jobject,
                                                             jbooleanArray ab, jbooleanArray rr) {
  return Guard(env, [&] {
    // Both arrays are checked before the core is called, so a bad second array cannot leave the
    // first one already filled.
    if (!HasLength(env, ab, N()) || !HasLength(env, rr, N())) return kBad;
    ExtValues a{}, r{};
    int result = nb::GetAnrufBeantworterRundruf(&a, &r);
    if (result == 0) {
      nb::jni::WriteBoolArray(env, ab, a.data(), N());
      nb::jni::WriteBoolArray(env, rr, r.data(), N());
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetAnrufBeantworterRundruf(JNIEnv* env, jobject,
                                                             jbooleanArray ab, jbooleanArray rr) {
  return Guard(env, [&] {
    if (ab == nullptr || rr == nullptr) return kBad;
    // The two vectors are cut independently and may differ in length when the Java arrays do.
    return nb::SetAnrufBeantworterRundruf(ReadBools(env, ab, N()), ReadBools(env, rr, N()));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetClipClir(JNIEnv* env, jobject, jbooleanArray clip,
                                              jbooleanArray clir, jbooleanArray colp,
                                              jbooleanArray colr) {
  return Guard(env, [&] {
    // Taken once, so that the four checks and the four copies work with the same count.
    int n = N();
    if (!HasLength(env, clip, n) || !HasLength(env, clir, n) || !HasLength(env, colp, n) ||
        !HasLength(env, colr, n)) {
      return kBad;
    }
    ExtValues a{}, b{}, c{}, d{};
    int result = nb::GetClipClir(&a, &b, &c, &d);
    // The four arrays are filled together or not at all; a result other than 0 leaves them
    // untouched.
    if (result == 0) {
      nb::jni::WriteBoolArray(env, clip, a.data(), n);
      nb::jni::WriteBoolArray(env, clir, b.data(), n);
      nb::jni::WriteBoolArray(env, colp, c.data(), n);
      nb::jni::WriteBoolArray(env, colr, d.data(), n);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetClipClir(JNIEnv* env, jobject, jbooleanArray clip,
                                              jbooleanArray clir, jbooleanArray colp,
                                              jbooleanArray colr) {
  return Guard(env, [&] {
    int n = N();
    ExtValues a, b, c, d;
    // The chain stops at the first array that is null, too short or unreadable, and the core is
    // called only when all four sets are complete.
    if (!ReadExt(env, clip, n, &a) || !ReadExt(env, clir, n, &b) || !ReadExt(env, colp, n, &c) ||
        !ReadExt(env, colr, n, &d)) {
      return kBad;
    }
    return nb::SetClipClir(a, b, c, d);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetInterneRufUmleitung(JNIEnv* env, jobject,
                                                         jobjectArray numbers, jintArray types) {
  return Guard(env, [&] {
    int n = N();
    if (!HasLength(env, numbers, n) || !HasLength(env, types, n)) return kBad;
    std::array<std::string, 4> texts;
    ExtValues t{};
    int result = nb::GetInterneRufUmleitung(&texts, &t);
    // Numbers and types belong together by index, so both are written under the same condition.
    if (result == 0) {
      WriteTexts(env, numbers, texts, n);
      nb::jni::WriteIntArray(env, types, t.data(), n);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetInterneRufUmleitung(JNIEnv* env, jobject,
                                                         jobjectArray numbers, jintArray types) {
  return Guard(env, [&] {
    if (numbers == nullptr || types == nullptr) return kBad;
    return nb::SetInterneRufUmleitung(ReadTexts(env, numbers, N()), ReadInts(env, types, 4));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetKurzwahlen(JNIEnv* env, jobject, jobjectArray numbers,
                                                jobjectArray names) {
  return Guard(env, [&] {
    // The number of entries is fixed and does not follow N(). Being constexpr, it can also size
    // the arrays below.
    constexpr int k = nb::kSpeedDialEntries;
    if (!HasLength(env, numbers, k) || !HasLength(env, names, k)) return kBad;
    std::array<std::string, k> a, b;
    int result = nb::GetKurzwahlen(&a, &b);
    if (result == 0) {
      WriteTexts(env, numbers, a, k);
      WriteTexts(env, names, b, k);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetKurzwahlen(JNIEnv* env, jobject, jobjectArray numbers,
                                                jobjectArray names) {
  return Guard(env, [&] {
    if (numbers == nullptr || names == nullptr) return kBad;
    // Short arrays are accepted here, whereas GetKurzwahlen insists on room for all entries.
    return nb::SetKurzwahlen(ReadTexts(env, numbers, nb::kSpeedDialEntries),
                             ReadTexts(env, names, nb::kSpeedDialEntries));
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetRingLock(JNIEnv* env, jobject, jobjectArray periods) {
  return Guard(env, [&] {
    if (!HasLength(env, periods, N())) return kBad;
    std::array<std::string, 4> texts;
    int result = nb::GetRingLock(&texts);
    // Texts the core did not set are empty strings, and they are written for any result but
    // kEntryNotInitialised.
    if (result != nb::kEntryNotInitialised) WriteTexts(env, periods, texts, N());
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetRingLock(JNIEnv* env, jobject, jobjectArray periods) {
  return Guard(env, [&] {
    // Here a short array is refused, unlike in the other setters that take texts. A null element
    // still counts towards the length and is read as an empty string.
    if (!HasLength(env, periods, N())) return kBad;
    return nb::SetRingLock(ReadTexts(env, periods, N()));
  });
}

// The three int arrays are neither checked nor filled, so Java may pass null for them; only the
// two boolean arrays carry values back.
JNIEXPORT jint JNICALL Java_NbCapi_GetMisc(JNIEnv* env, jobject, jintArray, jintArray, jintArray,
                                          jbooleanArray d, jbooleanArray e) {
  return Guard(env, [&] {
    if (!HasLength(env, d, N()) || !HasLength(env, e, N())) return kBad;
    ExtValues s1{}, s2{};
    int result = nb::GetMisc(&s1, &s2);
    if (result == 0) {
      nb::jni::WriteBoolArray(env, d, s1.data(), N());
      nb::jni::WriteBoolArray(env, e, s2.data(), N());
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetMisc(JNIEnv* env, jobject, jintArray a, jintArray b,
                                          jintArray c, jbooleanArray d, jbooleanArray e) {
  return Guard(env, [&] {
    int n = N();
    ExtValues va, vb, vc, vd, ve;
    // The array type picks the ReadExt overload: the first three sets keep their integer values,
    // the last two become 0 or 1.
    if (!ReadExt(env, a, n, &va) || !ReadExt(env, b, n, &vb) || !ReadExt(env, c, n, &vc) ||
        !ReadExt(env, d, n, &vd) || !ReadExt(env, e, n, &ve)) {
      return kBad;
    }
    return nb::SetMisc(va, vb, vc, vd, ve);
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_GetStatistikDaten(JNIEnv* env, jobject, jintArray values) {
  return Guard(env, [&] {
    int count = nb::kStatisticsPerExtension * N();
    if (!HasLength(env, values, count)) return kBad;
    // Sized for four extensions whatever N() says. With two extensions `count` covers the first
    // half, and only that half is copied to Java.
    std::array<int32_t, 4 * nb::kStatisticsPerExtension> v{};
    int result = nb::GetStatistikDaten(&v);
    if (result == 0) nb::jni::WriteIntArray(env, values, v.data(), count);
    return result;
  });
}

}  // extern "C"
