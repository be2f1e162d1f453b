// Conversions between Java arrays and strings and the library's native values.
//
// Strings: Java's UTF-16 is taken with GetStringRegion and turned into UTF-8,
// and made again with NewString from UTF-16, so characters outside the Basic
// Multilingual Plane and U+0000 survive (the modified UTF-8 of the JNI "UTF"
// calls is not UTF-8). The library works in UTF-8 inside.
//
// Every function accepts null arrays and strings (they count as length 0),
// releases each local reference it creates, and leaves no Java exception
// pending: a failed JNI call counts as nothing copied.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nb::jni {

// Length of a Java array, 0 for null.
jsize Length(JNIEnv* env, jarray array);
// True when `array` is not null and has at least `n` elements.
bool HasLength(JNIEnv* env, jarray array, jsize n);

// Copies at most `count` elements into `out`; returns the number copied (the
// smaller of the array length and `count`). Booleans become 0 or 1.
int ReadBoolArray(JNIEnv* env, jbooleanArray array, int32_t* out, int count);
int ReadIntArray(JNIEnv* env, jintArray array, int32_t* out, int count);
// Writes `count` values from index 0, as far as the array reaches; returns the
// number written. Booleans: non-zero is true.
int WriteBoolArray(JNIEnv* env, jbooleanArray array, const int32_t* in, int count);
int WriteIntArray(JNIEnv* env, jintArray array, const int32_t* in, int count);

// A Java string as UTF-8; empty for null.
std::string ToUtf8(JNIEnv* env, jstring text);
// Returns the string's length in UTF-8 bytes; an empty (or null) Java string
// leaves `*out` unchanged.
int ReadString(JNIEnv* env, jstring text, std::string* out);
// A new Java string from UTF-8 (malformed bytes become U+FFFD); null on failure.
jstring NewJavaString(JNIEnv* env, const std::string& utf8);

// Reads at most `count` elements into `out` (resized to the number read); a
// null element becomes an empty string. Returns the number read.
int ReadStringArray(JNIEnv* env, jobjectArray array, std::vector<std::string>* out, int count);
// Stores min(array length, count, in.size()) strings from index 0; returns it.
int WriteStringArray(JNIEnv* env, jobjectArray array, const std::vector<std::string>& in,
                     int count);

}  // namespace nb::jni
