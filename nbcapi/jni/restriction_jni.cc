// Entry points of the external restrictions. The arrays must hold 10 zone
// names, 100 prefix names, 100 prefixes and 10 flags per extension; a null
// or shorter array gives -4 and changes nothing. The fifth array is not used.
#include <jni.h>

#include <vector>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/restriction_entries.h"

using nb::ExternRestrictions;
using nb::kEntryBadArgument;
using nb::jni::Guard;
using nb::jni::HasLength;

namespace {

// All four arrays are checked before any is read or written, so a misfit in the last one leaves
// the others untouched. The flags needed follow the extension count: two extensions need 20.
bool ArraysFit(JNIEnv* env, jobjectArray zones, jobjectArray names, jobjectArray prefixes,
               jintArray barred, int flags) {
  return HasLength(env, zones, ExternRestrictions::kZones) &&
         HasLength(env, names, ExternRestrictions::kPrefixes) &&
         HasLength(env, prefixes, ExternRestrictions::kPrefixes) && HasLength(env, barred, flags);
}

// N is deduced from the target, so the count asked of Java matches its size: 10 for zone names,
// 100 for prefixes and their names. Places beyond the texts delivered keep their old content.
template <size_t N>
void Read(JNIEnv* env, jobjectArray array, std::array<std::string, N>* out) {
  std::vector<std::string> texts;
  nb::jni::ReadStringArray(env, array, &texts, static_cast<int>(N));
  for (size_t i = 0; i < texts.size() && i < N; ++i) (*out)[i] = texts[i];
}

}  // namespace

extern "C" {

// The restrictions are gathered in a local record and reach the Java arrays only when the read
// filled it. On an error, or when no source is known, the caller's arrays keep their content.
JNIEXPORT jint JNICALL Java_NbCapi_GetExternSperre(JNIEnv* env, jobject, jobjectArray zones,
                                                   jobjectArray names, jobjectArray prefixes,
                                                   jintArray barred, jintArray) {
  return Guard(env, [&] {
    // The record has room for 40 flags, so this relies on extensions() being at most 4.
    const int flags = 10 * nb::Library().extensions();
    // int{} gives both returns of the lambda the same type, which return type deduction requires.
    if (!ArraysFit(env, zones, names, prefixes, barred, flags)) return int{kEntryBadArgument};
    ExternRestrictions r;
    bool filled = false;
    int result = nb::GetExternSperre(&r, &filled);
    if (filled) {
      nb::jni::WriteIntArray(env, barred, r.barred.data(), flags);
      nb::jni::WriteStringArray(env, zones, {r.zone_names.begin(), r.zone_names.end()},
                                ExternRestrictions::kZones);
      nb::jni::WriteStringArray(env, prefixes, {r.prefixes.begin(), r.prefixes.end()},
                                ExternRestrictions::kPrefixes);
      nb::jni::WriteStringArray(env, names, {r.prefix_names.begin(), r.prefix_names.end()},
                                ExternRestrictions::kPrefixes);
    }
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetExternSperre(JNIEnv* env, jobject, jobjectArray zones,
                                                   jobjectArray names, jobjectArray prefixes,
                                                   jintArray barred, jintArray) {
  return Guard(env, [&] {
    const int flags = 10 * nb::Library().extensions();
    if (!ArraysFit(env, zones, names, prefixes, barred, flags)) return int{kEntryBadArgument};
    ExternRestrictions r;
    Read(env, zones, &r.zone_names);
    Read(env, prefixes, &r.prefixes);
    Read(env, names, &r.prefix_names);
    // barred starts zeroed, so the flags of extensions that are not present stay 0.
    nb::jni::ReadIntArray(env, barred, r.barred.data(), flags);
    return nb::SetExternSperre(r);
  });
}

}  // extern "C"
