// Entry points of the COM port list and the user's mappings.
#include <jni.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nbcapi/jni/entry_guard.h"
#include "nbcapi/jni/jni_convert.h"
#include "nbcapi/jni/ports_entries.h"

using nb::jni::Guard;
using nb::jni::Length;

extern "C" {

JNIEXPORT jint JNICALL Java_NbCapi_GetComPorts(JNIEnv* env, jobject, jintArray numbers,
                                               jobjectArray devices, jobjectArray by_ids,
                                               jintArray flags, jobjectArray groups) {
  return Guard(env, [&] {
    jsize room = std::min({Length(env, numbers), Length(env, devices), Length(env, by_ids),
                           Length(env, flags), Length(env, groups)});
    std::vector<nb::ComPortInfo> ports;
    int result = nb::GetComPorts(room, &ports);
    if (result < 0) return result;
    std::vector<int32_t> number_values, flag_values;
    std::vector<std::string> device_texts, by_id_texts, group_texts;
    for (const nb::ComPortInfo& p : ports) {
      number_values.push_back(p.number);
      flag_values.push_back(nb::ComPortFlagsOf(p));
      device_texts.push_back(p.device);
      by_id_texts.push_back(p.by_id);
      group_texts.push_back(p.group);
    }
    nb::jni::WriteIntArray(env, numbers, number_values.data(), result);
    nb::jni::WriteIntArray(env, flags, flag_values.data(), result);
    nb::jni::WriteStringArray(env, devices, device_texts, result);
    nb::jni::WriteStringArray(env, by_ids, by_id_texts, result);
    nb::jni::WriteStringArray(env, groups, group_texts, result);
    return result;
  });
}

JNIEXPORT jint JNICALL Java_NbCapi_SetComPortMapping(JNIEnv* env, jobject, jint number,
                                                     jstring device) {
  return Guard(env, [&] { return nb::SetComPortMapping(number, nb::jni::ToUtf8(env, device)); });
}

JNIEXPORT jint JNICALL Java_NbCapi_InitPortCom(JNIEnv* env, jobject, jint model, jint com_port) {
  return Guard(env, [&] { return nb::InitPortCom(model, com_port); });
}

}  // extern "C"
