/*
 * Copies arrays and strings between Java and native memory. Array functions first limit the count
 * to what the array holds and then go through a temporary buffer of the JNI element type; strings
 * pass through UTF-16 in both directions. Failed turns a Java exception into a plain return value,
 * so it has to follow each JNI call that can throw before the next one is made.
 */
#include "nbcapi/jni/jni_convert.h"

#include <algorithm>

#include "nbcapi/common/text_codec.h"

namespace nb::jni {
namespace {

// Clears a pending exception; true if there was one.
bool Failed(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = NextUtf8(s, &pos);
    if (cp >= 0x10000) {
      // Splits a character above U+FFFF into two surrogates. U+1F600 leaves 0xF600, whose upper
      // bits give 0xD83D and whose lower ten bits give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const jchar* s, jsize n) {
  std::string out;
  out.reserve(static_cast<size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    char32_t c = s[i];
    // The test of i + 1 against n comes before the next unit is read, so a high surrogate at the
    // very end is not paired with memory past the buffer.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // The reverse of the split above: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra step of `i` skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
    }
    AppendUtf8(&out, c);
  }
  return out;
}

}  // namespace

jsize Length(JNIEnv* env, jarray array) {
  if (array == nullptr) return 0;
  jsize n = env->GetArrayLength(array);
  return Failed(env) ? 0 : n;
}

bool HasLength(JNIEnv* env, jarray array, jsize n) {
  // The null test is needed although Length accepts null: with n = 0 a null array would otherwise
  // pass.
  return array != nullptr && Length(env, array) >= n;
}

int ReadBoolArray(JNIEnv* env, jbooleanArray array, int32_t* out, int count) {
  // A negative count is treated as 0. `out` must have room for the smaller of the two values, not
  // for the whole array.
  int n = std::min<int>(Length(env, array), std::max(count, 0));
  if (n == 0) return 0;
  std::vector<jboolean> buf(static_cast<size_t>(n));
  env->GetBooleanArrayRegion(array, 0, n, buf.data());
  if (Failed(env)) return 0;
  for (int i = 0; i < n; ++i) out[i] = buf[static_cast<size_t>(i)] ? 1 : 0;
  return n;
}

int ReadIntArray(JNIEnv* env, jintArray array, int32_t* out, int count) {
  int n = std::min<int>(Length(env, array), std::max(count, 0));
  if (n == 0) return 0;
  std::vector<jint> buf(static_cast<size_t>(n));
  env->GetIntArrayRegion(array, 0, n, buf.data());
  if (Failed(env)) return 0;
  std::copy(buf.begin(), buf.end(), out);
  return n;
}

int WriteBoolArray(JNIEnv* env, jbooleanArray array, const int32_t* in, int count) {
  int n = std::min<int>(Length(env, array), std::max(count, 0));
  if (n == 0) return 0;
  std::vector<jboolean> buf(static_cast<size_t>(n));
  // Normalised to the two JNI values, so 256 becomes true; a plain narrowing to eight bits would
  // make it 0.
  for (int i = 0; i < n; ++i) buf[static_cast<size_t>(i)] = in[i] != 0 ? JNI_TRUE : JNI_FALSE;
  env->SetBooleanArrayRegion(array, 0, n, buf.data());
  return Failed(env) ? 0 : n;
}

int WriteIntArray(JNIEnv* env, jintArray array, const int32_t* in, int count) {
  int n = std::min<int>(Length(env, array), std::max(count, 0));
  if (n == 0) return 0;
  std::vector<jint> buf(in, in + n);
  env->SetIntArrayRegion(array, 0, n, buf.data());
  return Failed(env) ? 0 : n;
}

std::string ToUtf8(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::string();
  jsize n = env->GetStringLength(text);
  // An empty string leaves here, before a buffer without elements is handed to the JVM.
  if (Failed(env) || n <= 0) return std::string();
  std::vector<jchar> buf(static_cast<size_t>(n));
  env->GetStringRegion(text, 0, n, buf.data());
  if (Failed(env)) return std::string();
  return Utf16ToUtf8(buf.data(), n);
}

int ReadString(JNIEnv* env, jstring text, std::string* out) {
  std::string s = ToUtf8(env, text);
  if (s.empty()) return 0;
  *out = std::move(s);
  return static_cast<int>(out->size());
}

jstring NewJavaString(JNIEnv* env, const std::string& utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  // The length is given in UTF-16 units, so a zero character inside the text does not end it.
  jstring s = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
  return Failed(env) ? nullptr : s;
}

int ReadStringArray(JNIEnv* env, jobjectArray array, std::vector<std::string>* out, int count) {
  int n = std::min<int>(Length(env, array), std::max(count, 0));
  out->assign(static_cast<size_t>(n), std::string());
  for (int i = 0; i < n; ++i) {
    jobject element = env->GetObjectArrayElement(array, i);
    if (Failed(env)) {
      // Drops the slots not yet read, so that the vector's size equals the returned count.
      out->resize(static_cast<size_t>(i));
      return i;
    }
    (*out)[static_cast<size_t>(i)] = ToUtf8(env, static_cast<jstring>(element));
    // Released in each round, otherwise a long array would pile up local references until the
    // native method returns.
    if (element != nullptr) env->DeleteLocalRef(element);
  }
  return n;
}

int WriteStringArray(JNIEnv* env, jobjectArray array, const std::vector<std::string>& in,
                     int count) {
  // The smallest of the three limits applies: an array of 4, a count of 4 and two texts store two
  // strings and leave the other elements as they were.
  int n = std::min<int>({Length(env, array), std::max(count, 0), static_cast<int>(in.size())});
  for (int i = 0; i < n; ++i) {
    jstring s = NewJavaString(env, in[static_cast<size_t>(i)]);
    if (s == nullptr) return i;
    env->SetObjectArrayElement(array, i, s);
    // Released before the exception is examined, so the failing path does not keep the reference;
    // JNI permits this call while an exception is pending.
    env->DeleteLocalRef(s);
    if (Failed(env)) return i;  // e.g. an array of another element type
  }
  return n;
}

}  // namespace nb::jni
