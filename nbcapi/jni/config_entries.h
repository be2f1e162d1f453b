// The configuration entry points that talk to the device, without JNI: MSN
// assignment, external-line access, call-waiting protection, answering
// machines and broadcast ringing, CLIP/CLIR, internal diversion, speed dial,
// ring locks, misc settings and charge statistics.
//
// Per-extension values are arrays of four; only the first N (the library's
// number of extensions) are taken from or meant for the Java program. Texts
// are UTF-8. Each function returns its own result, or kEntryNotInitialised
// without the port object and the settings store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nb {

using ExtValues = std::array<int32_t, 4>;
inline constexpr int kMsnCells = 12;
inline constexpr int kSpeedDialEntries = 40;
inline constexpr int kStatisticsPerExtension = 13;

// 3N; -1 the read failed; -2 while MSN detection runs (the device is not asked).
int GetMsns(std::array<std::string, kMsnCells>* cells);
// `cells` holds at most twelve elements; `array_length` is the Java array's
// length (logged). The number of non-empty cells; -1 the write failed.
int SetMsns(const std::vector<std::string>& cells, int array_length);

// External-line access: 0; -1 on failure. Get fills `on` even after a failed
// read (zeros then).
int GetAmtsHolung(ExtValues* on);
int SetAmtsHolung(const ExtValues& on);
int GetCallWaitingProtection(ExtValues* on);
int SetCallWaitingProtection(const ExtValues& on);

// The sum of n+1 over the extensions with an answering machine; -1 when the
// first read failed.
int GetAnrufBeantworter();
// `ab` (and `rr`) hold the Java elements; missing ones count as false.
int SetAnrufBeantworter(const std::vector<int32_t>& ab);
int GetAnrufBeantworterRundruf(ExtValues* ab, ExtValues* rr);
int SetAnrufBeantworterRundruf(const std::vector<int32_t>& ab, const std::vector<int32_t>& rr);

// 0, or 1 when the read failed (the values are then not to be copied).
int GetClipClir(ExtValues* clip, ExtValues* clir, ExtValues* colp, ExtValues* colr);
int SetClipClir(const ExtValues& clip, const ExtValues& clir, const ExtValues& colp,
                const ExtValues& colr);

int GetInterneRufUmleitung(std::array<std::string, 4>* numbers, ExtValues* types);
// `types` holds at most four elements; missing numbers and types are empty / 0.
// 0; -1 when the device did not accept the record.
int SetInterneRufUmleitung(const std::vector<std::string>& numbers,
                           const std::vector<int32_t>& types);

// 0; -1 when the read failed (nothing is to be copied then).
int GetKurzwahlen(std::array<std::string, kSpeedDialEntries>* numbers,
                  std::array<std::string, kSpeedDialEntries>* names);
// 1 when the device accepted the list, 0 otherwise.
int SetKurzwahlen(const std::vector<std::string>& numbers, const std::vector<std::string>& names);

// "hh:mm+hh:mm" ('+' switch on, '-' off); -1 when the read failed (the texts
// then read 00:00-00:00).
int GetRingLock(std::array<std::string, 4>* periods);
int SetRingLock(const std::vector<std::string>& periods);

// d and e from MiscSwitch1 and MiscSwitch2; 0; -1 on failure.
int GetMisc(ExtValues* d, ExtValues* e);
int SetMisc(const ExtValues& a, const ExtValues& b, const ExtValues& c, const ExtValues& d,
            const ExtValues& e);

// 13 values per extension n < N from index 13n: the total, then the twelve
// months, the one before the current month first and the current one last.
int GetStatistikDaten(std::array<int32_t, 4 * kStatisticsPerExtension>* values);

// The hh:mm+hh:mm text of one ring lock, as GetRingLock shows it.
std::string RingLockText(int start_hour, int start_minute, bool on, int end_hour, int end_minute);

}  // namespace nb
