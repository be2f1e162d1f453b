// The external diversion and MSN detection entry points, without JNI.
//
// MSN detection: a diversion set for every MSN at once is reported back once
// per MSN of the line, so the MSNs served of the reports are the line's MSNs.
// While detection runs, GetAlleMsn reports those and GetMsns refuses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nbcapi/config/settings_records.h"

namespace nb {

inline constexpr int kExternalDiversions = DiversionRecord::kExternal;  // 10

// Queries the device's external diversions (about 14 s) into the ten
// entries: 1 when the device answered, 0 otherwise.
int GetExterneRufUmleitung(std::array<std::string, kExternalDiversions>* msns,
                           std::array<std::string, kExternalDiversions>* targets,
                           std::array<int32_t, kExternalDiversions>* types);
// Sends the entries with a non-empty MSN (missing elements count as empty,
// missing types as 0): the number sent before the first failure.
int SetExterneRufUmleitung(const std::vector<std::string>& msns,
                           const std::vector<std::string>& targets,
                           const std::vector<int32_t>& types);
// 0 when the detection diversion was set (detection then runs), -1 otherwise.
// During a detection it queries again and keeps the diversions saved at the
// first start; the detection then runs on even when it fails.
int StartMsnErmittlung();
// 0 when every saved diversion was sent again, -1 otherwise.
int BeendeMsnErmittlung();
// BeendeMsnErmittlung without its log line. Exit runs it while a detection
// is active, so that the device does not go on diverting every MSN to the
// detection target once the library has gone.
int EndMsnDetection();

// The MSNs served of the collected diversions, for GetAlleMsn.
std::array<std::string, kExternalDiversions> DetectedMsns();

}  // namespace nb
