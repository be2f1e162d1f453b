// The configuration record operations and dialling of the port object: each
// builds the record's bytes (device_records.h), sends them through the
// request engine and turns the response into the caller's form.
#include <algorithm>
#include <cstring>

#include "nbcapi/common/messages.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/device/orbis_port.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/serial/port_exception.h"

namespace nb {
namespace {

// Timeout in milliseconds shared by the record requests, dialling and hanging up.
constexpr int64_t kRecordTimeoutMs = 2000;

// N comes from the encoded array, so the length sent follows the record's size without a separate
// constant.
template <size_t N>
bool SendRecord(COrbisPort* port, uint8_t command, const std::array<uint8_t, N>& bytes) {
  return port->Request(command, bytes.data(), bytes.size(), kRecordTimeoutMs);
}

}  // namespace

// Fetches one record. The old answer is forgotten before the request, so that bytes left from an
// earlier exchange are not taken for the new reply. On failure *kept is not touched.
bool COrbisPort::RequestRecord(uint8_t request, uint8_t response, std::vector<uint8_t>* kept) {
  ForgetAnswer(response);
  if (!Request(request, nullptr, 0, kRecordTimeoutMs)) return false;
  *kept = RecordBytes(response, KeptAnswer(response));
  return true;
}

// Answers kept with kAllData carry one byte ahead of the record, which is dropped here: kept bytes
// 0, 5, 7 become 5, 7. Other answers pass unchanged. The empty test matters because begin() + 1
// would be invalid on an empty vector.
std::vector<uint8_t> COrbisPort::RecordBytes(uint8_t response,
                                             const std::vector<uint8_t>& kept) {
  const CommandInfo* info = FindCommand(response);
  if (info != nullptr && info->keep == AnswerKeep::kAllData && !kept.empty()) {
    return std::vector<uint8_t>(kept.begin() + 1, kept.end());
  }
  return kept;
}

// An answer without bytes counts as a failure here and leaves *table as it was. The other getters
// hand such an answer on to their decoder.
bool COrbisPort::GetMSN(MsnAssignmentRecord* table) {
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetMSN, rspGetMSN, &bytes) || bytes.empty()) return false;
  *table = MsnAssignmentRecord::Decode(bytes.data(), bytes.size());
  return true;
}

bool COrbisPort::SetMSN(const MsnAssignmentRecord& table) {
  return SendRecord(this, indSetMSN, table.Encode());
}

// The first `count` entries, limited to the array's size, are zeroed before the request, so a
// failed read leaves zeros there. A successful read replaces the whole array, whatever `count` is.
bool COrbisPort::GetPreferedDialtone(Switches* values, size_t count) {
  std::fill_n(values->begin(), std::min(count, values->size()), 0u);
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetPreferedDialtone, rspGetPreferedDialtone, &bytes)) return false;
  *values = ExtensionSwitchRecord::Decode(bytes.data(), bytes.size()).values;
  return true;
}

bool COrbisPort::SetPreferedDialtone(const Switches& values, size_t count) {
  ExtensionSwitchRecord r;
  r.values = values;
  return SendRecord(this, indSetPreferedDialtone, r.Encode(count));
}

// Nothing is cleared beforehand, so the caller's values survive a failed request.
bool COrbisPort::GetCallWaitingTone(Switches* values) {
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetCallWaitingTone, rspGetCallWaitingTone, &bytes)) return false;
  *values = ExtensionSwitchRecord::Decode(bytes.data(), bytes.size()).values;
  return true;
}

bool COrbisPort::SetCallWaitingTone(const Switches& values) {
  ExtensionSwitchRecord r;
  r.values = values;
  return SendRecord(this, indSetCallWaitingTone, r.Encode());
}

// Fails and succeeds like GetPreferedDialtone: zeros in the first `count` entries after a failure,
// the whole array replaced after a success.
bool COrbisPort::GetRingCircuit(Switches* values, size_t count) {
  std::fill_n(values->begin(), std::min(count, values->size()), 0u);
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetRingCircuit, rspGetRingCircuit, &bytes)) return false;
  *values = ExtensionSwitchRecord::Decode(bytes.data(), bytes.size()).values;
  return true;
}

bool COrbisPort::SetRingCircuit(const Switches& values, size_t count) {
  ExtensionSwitchRecord r;
  r.values = values;
  return SendRecord(this, indSetRingCircuit, r.Encode(count));
}

bool COrbisPort::GetHotDialList(HotDialListRecord* list) {
  *list = HotDialListRecord();
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetHotDialList, rspGetHotDialList, &bytes)) return false;
  *list = HotDialListRecord::Decode(bytes.data(), bytes.size());
  return true;
}

bool COrbisPort::SetHotDialList(const HotDialListRecord& list) {
  return SendRecord(this, indSetHotDialList, list.Encode());
}

// Touches just the first `count` extensions, at most rec::kExtensions. With a count of 2, entries
// 0 and 1 are cleared and then filled, and later entries keep what the caller had. A failed
// request leaves the cleared ones empty.
bool COrbisPort::GetDivertData(DivertDataRecord* record, size_t count) {
  count = std::min(count, rec::kExtensions);
  for (size_t i = 0; i < count; ++i) {
    record->DivertType[i] = 0;
    record->DivertNumber[i].clear();
  }
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetDivertData, rspGetDivertData, &bytes)) return false;
  // Decoded into a record of its own, since assigning to *record directly would overwrite the
  // entries beyond `count`.
  DivertDataRecord got = DivertDataRecord::Decode(bytes.data(), bytes.size());
  for (size_t i = 0; i < count; ++i) {
    record->DivertType[i] = got.DivertType[i];
    record->DivertNumber[i] = got.DivertNumber[i];
  }
  return true;
}

bool COrbisPort::SetDivertData(const DivertDataRecord& record, size_t count) {
  return SendRecord(this, indSetDivertData, record.Encode(count));
}

bool COrbisPort::GetCLIPCLIR(ClipClirRecord* record) {
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetCLIPCLIR, rspGetCLIPCLIR, &bytes)) return false;
  *record = ClipClirRecord::Decode(bytes.data(), bytes.size());
  return true;
}

bool COrbisPort::SetCLIPCLIR(const ClipClirRecord& record) {
  return SendRecord(this, indSetCLIPCLIR, record.Encode());
}

// Also refreshes misc_, the copy that SetMisc uses as the base for the record it sends.
bool COrbisPort::GetMisc(MiscRecord* record) {
  std::vector<uint8_t> bytes;
  if (!RequestRecord(reqGetMisc, rspGetMisc, &bytes)) return false;
  misc_ = MiscRecord::Decode(bytes.data(), bytes.size());
  *record = misc_;
  return true;
}

// Sends misc_ with the five values replaced. A null text keeps the one already in misc_, so call
// GetMisc first if the device's texts are to be preserved. misc_ takes the new values before
// sending and holds them even if the request fails.
bool COrbisPort::SetMisc(const MiscRecord& values, const std::string* text1,
                         const std::string* text2) {
  misc_.CallWaitingToneType = values.CallWaitingToneType;
  misc_.RingSignalType = values.RingSignalType;
  misc_.FlashType = values.FlashType;
  misc_.MiscSwitch1 = values.MiscSwitch1;
  misc_.MiscSwitch2 = values.MiscSwitch2;
  if (text1 != nullptr) misc_.SetText1(*text1);
  if (text2 != nullptr) misc_.SetText2(*text2);
  return SendRecord(this, indSetMisc, misc_.Encode());
}

// Hands out the kept bytes as they are, without the RecordBytes step. A short answer is padded
// with zeros and a longer one is cut at 41 bytes; after a failed request *out is unchanged.
bool COrbisPort::GetRingLock(std::array<uint8_t, 41>* out) {
  ForgetAnswer(rspGetRingLock);
  if (!Request(reqGetRingLock, nullptr, 0, kRecordTimeoutMs)) return false;
  std::vector<uint8_t> kept = KeptAnswer(rspGetRingLock);
  out->fill(0);
  std::copy_n(kept.begin(), std::min(kept.size(), out->size()), out->begin());
  return true;
}

bool COrbisPort::SetRingLock(const RingLockRecord& record) {
  return SendRecord(this, indSetRingLock, record.Encode());
}

bool COrbisPort::GetChargeScore(std::array<uint8_t, 611>* out) {
  ForgetAnswer(rspGetChargeScore);
  if (!Request(reqGetChargeScore, nullptr, 0, kRecordTimeoutMs)) return false;
  std::vector<uint8_t> kept = KeptAnswer(rspGetChargeScore);  // status first
  out->fill(0);
  // The added 1 makes room for the status byte in front of the record.
  std::copy_n(kept.begin(), std::min<size_t>(kept.size(), 1 + rec::kChargeScoreRecordSize),
              out->begin());
  return true;
}

// Blocks for about 14000 ms: a pause of 4000, then a window of 10000 that starts before the
// request. A request taking 1500 ms leaves 8500 of waiting. The window is waited out even when the
// request fails, and the result tells just how the request went.
bool COrbisPort::GetExternalDiversion() {
  Clock::SleepMs(4000);
  Deadline done(10000);
  bool ok = Request(reqGetExternalDiversion, nullptr, 0, kRecordTimeoutMs);
  // The reports arrive on the reader thread meanwhile.
  while (!done.Expired()) Clock::SleepMs(10);
  return ok;
}

bool COrbisPort::SendDiversionKind(uint8_t kind, const std::string& msn,
                                   const std::string& target) {
  ExternalDiversionRecord r;
  r.kind = kind;
  r.msn_served = msn;
  r.target = target;
  return SendRecord(this, indSetExternalDiversion, r.Encode());
}

// Sets the diversions of one MSN by sending three records, one per kind. The call is noted in
// ext_div_texts_ first, including calls whose type sends nothing.
bool COrbisPort::SetExtDivertData(const std::string& msn, const std::string& target,
                                  uint32_t type, int64_t pause_ms) {
  char line[200];
  std::snprintf(line, sizeof line, "COrbisPort::SetExtDivertData( %s, %s, Type = %ld )\n",
                msn.c_str(), target.c_str(), static_cast<long>(type));
  ext_div_texts_ += line;
  // Types 5 and 6 succeed without sending anything. Together with the next test this keeps the
  // index into kSet within 0 to 4.
  if (type == 5 || type == 6) return true;
  if (type > 6) return false;
  // Which of the three kinds gets the target for each type; the others are
  // cleared.
  static const bool kSet[5][3] = {
      {false, false, false}, {true, false, false}, {false, true, false},
      {false, false, true},  {false, true, true},
  };
  // An empty msn selects the longer pauses and ignores pause_ms: 6000 + 4000 + 4000 = 14000 ms in
  // total. With an msn the total is pause_ms + 1000.
  const bool every_msn = msn.empty();
  const int64_t pauses[3] = {every_msn ? 6000 : pause_ms, every_msn ? 4000 : 500,
                             every_msn ? 4000 : 500};
  bool all_ok = true;
  // A failed kind does not stop the loop, so the remaining kinds are still sent and the failure
  // shows in the result. For type 4, kind 0 goes out with an empty target and kinds 1 and 2 with
  // the given one.
  for (uint8_t kind = 0; kind < 3; ++kind) {
    if (!SendDiversionKind(kind, msn, kSet[type][kind] ? target : std::string())) all_ok = false;
    Clock::SleepMs(pauses[kind]);
  }
  return all_ok;
}

// The length is checked after conversion because the converted bytes are what is sent. 30 is the
// 31 byte buffer less the extension byte.
int COrbisPort::Dial(uint8_t extension, const std::string& number) {
  std::string digits = Utf8ToAnsi(number);
  if (digits.size() > 30) {
    ShowMessageSafely(10950, kMbIconExclamation);
    return kFrameTooLong;
  }
  uint8_t data[31] = {};
  data[0] = extension;
  std::memcpy(data + 1, digits.data(), digits.size());
  // Two sizes are sent: 20 digits give 21 bytes, 21 digits give 31. The zeroed buffer pads the
  // rest.
  size_t length = digits.size() <= 20 ? 21 : 31;
  int result;
  try {
    result = RequestRaw(indDial, data, length, kRecordTimeoutMs);
  } catch (const CPortException&) {
    // A port exception becomes -8 without a message, unlike a nonzero result, which may show one
    // below.
    return -8;
  }
  if (result != 0) {
    unsigned icon = 0;
    int message = MessageForResult(result, &icon);
    if (message != 0) ShowMessageSafely(message, icon);
  }
  return result;
}

// Uses the dial command with the extension byte alone; the missing number field sets it apart from
// Dial.
bool COrbisPort::HangUp(uint8_t extension) {
  return Request(indDial, &extension, 1, kRecordTimeoutMs);
}

}  // namespace nb
