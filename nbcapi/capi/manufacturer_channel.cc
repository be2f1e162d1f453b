/*
 * Carries the device's frames inside manufacturer-specific messages, one confirmed request at a
 * time. Listen, OpenChannel and SendFrameBytes each require the state the step before has set, and
 * closing runs the other way. Incoming indications take a separate path: they are answered,
 * unpacked and handed to the receiver under receiver_mu_. OpenWithRetry drives the whole sequence
 * again, registration included, until the channel opens or its limit is reached.
 */
#include "nbcapi/capi/manufacturer_channel.h"

#include <utility>
#include <vector>

#include "nbcapi/capi/capi_format.h"
#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/little_endian.h"
#include "nbcapi/platform/clock.h"

namespace nb {

CManufacturerChannel::~CManufacturerChannel() { ForceClose(); }

void CManufacturerChannel::SetReceiver(Receiver receiver) {
  MutexLock lock(&receiver_mu_);
  receiver_ = std::move(receiver);
}

std::string CManufacturerChannel::ExpectedManufacturer() const { return kManufacturerText; }

CapiMessage CManufacturerChannel::ListenRequest(uint32_t cip_mask) {
  CapiMessage m;
  m.command = capi::kListen;
  m.subcommand = capi::kReq;
  m.number = NextNumber();
  m.address = kController;
  m.info_mask = 0;
  m.cip_mask = cip_mask;
  m.cip_mask2 = 0;
  return m;
}

// A MANUFACTURER_REQ: the code word, then `data` as a structure.
CapiMessage CManufacturerChannel::Request(uint16_t code, const uint8_t* data, size_t length) {
  CapiMessage m;
  m.number = NextNumber();
  m.address = kController;
  m.klass = 0;
  m.function = kFunction;
  // Code 3 with 127 bytes of data starts 03 00 7F. The length has a single byte here and 0xFF
  // marks the long form, so `length` must stay below 255; kChunkSize ensures that for frames.
  m.manu_data = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                 static_cast<uint8_t>(length)};
  if (length > 0) m.manu_data.insert(m.manu_data.end(), data, data + length);
  return m;
}

bool CManufacturerChannel::Listen() {
  if (state() != kReceiving) return false;
  int result = Send(ListenRequest(0x400), kAnswerTimeoutMs);
  // The controller takes its time to settle after a LISTEN; a request that
  // did not even go out needs no pause.
  if (result != -3) Clock::SleepMs(kListenPauseMs);
  if (result != 0) {
    NbLog("LISTEN abgelehnt: %d", result);
    return false;
  }
  set_state(kListening);
  return true;
}

bool CManufacturerChannel::StopListening() {
  if (state() < kReceiving) return false;
  int result = Send(ListenRequest(0), kAnswerTimeoutMs);
  set_state(kReceiving);
  return result == 0;
}

bool CManufacturerChannel::OpenChannel() {
  if (state() != kListening) return false;
  int result = Send(Request(kCodeOpen, nullptr, 0), kAnswerTimeoutMs);
  if (result != 0) {
    NbLog("Kanal zum Gerät nicht geöffnet: %d", result);
    return false;
  }
  set_state(kChannelOpen);
  return true;
}

bool CManufacturerChannel::CloseChannel() {
  if (state() != kChannelOpen) return false;
  Send(Request(kCodeClose, nullptr, 0), kAnswerTimeoutMs);
  set_state(kListening);
  return true;
}

bool CManufacturerChannel::OpenWithRetry() {
  int s = state();
  if (s < kReceiving || s == kChannelOpen) return false;
  if (s == kReceiving && !Listen()) return false;
  // The limit starts after the first Listen, so that wait does not count. It is tested once per
  // round, after the pauses, so the call can last longer than the limit.
  Deadline limit(kRetryLimitMs);
  if (OpenChannel()) return true;
  while (true) {
    // After a failed OpenChannel the state is normally still 4, and CloseChannel then sends
    // nothing. StopListening has to come before Close because it needs a registered application.
    CloseChannel();
    StopListening();
    Close();
    Clock::SleepMs(kRetryPauseMs);
    Open();
    // A CAPI that stopped answering is not asked again.
    if (capi_hung()) return false;
    // The results of Open and Listen can be ignored: unless state 4 was reached, OpenChannel
    // returns false without sending and the next round starts over.
    Listen();
    if (limit.Expired()) return false;
    if (OpenChannel()) return true;
  }
}

int CManufacturerChannel::SendFrameBytes(const uint8_t* bytes, size_t length) {
  if (state() != kChannelOpen || bytes == nullptr) return 0;
  // A frame of 300 bytes goes out as 127, 127 and 46. A failure ends the loop, but the chunks
  // before it have already been sent.
  for (size_t offset = 0; offset < length; offset += kChunkSize) {
    size_t n = length - offset < kChunkSize ? length - offset : kChunkSize;
    int result = Send(Request(kCodeData, bytes + offset, n), kAnswerTimeoutMs);
    if (result != 0) return result;
  }
  return 0;
}

int CManufacturerChannel::Respond(uint16_t message_number) {
  if (state() < kReceiving) return -3;
  CapiMessage m;
  m.subcommand = capi::kResp;
  // The response repeats the indication's own number, by which CAPI matches the two; NextNumber is
  // for requests only.
  m.number = message_number;
  m.address = kController;
  m.function = kFunction;
  return Send(m, 0);
}

int CManufacturerChannel::OnManufacturerConf(const CapiMessage& m, uint32_t words[2]) {
  if (m.klass != 0) return -1;
  // Set before the function check, so `words` is filled even when a different function or short
  // data leads to -1.
  words[0] = m.manu_id;
  words[1] = 0;
  if (m.function != kFunction || m.manu_data.size() < 2) return -1;
  // The first two bytes, low byte first, are the result that Send's callers compare with 0: 05 00
  // gives 5.
  return LoadLe16(m.manu_data.data());
}

int CManufacturerChannel::OnManufacturerInd(const CapiMessage& m, uint32_t words[2]) {
  if (m.klass != 0 || m.function != kFunction) return -1;
  // Answered before the data is examined, so an indication with an unknown code word or truncated
  // data still gets its response.
  Respond(m.number);
  const std::vector<uint8_t>& d = m.manu_data;
  if (d.size() < 3 || LoadLe16(d.data()) != kCodeDeviceData) return -1;
  // The inner structure: a length byte, or 0xFF and a 16-bit length.
  size_t start = 3;
  size_t n = d[2];
  if (n == capi::kLongStructMark) {
    if (d.size() < 5) return -1;
    // For example, 04 00 FF 2C 01 announces 300 bytes starting at offset 5, while 04 00 03
    // announces 3 bytes starting at offset 3.
    n = LoadLe16(d.data() + 3);
    start = 5;
  }
  // The size checks above guarantee that `start` is at most d.size(), so the unsigned subtraction
  // cannot wrap.
  if (d.size() - start < n) {
    NbLog("Gerätedaten über CAPI abgeschnitten: %zu von %zu Bytes", d.size() - start, n);
    return -1;
  }
  return OnDeviceData(d.data() + start, n, words);
}

int CManufacturerChannel::OnDeviceData(const uint8_t* bytes, size_t count, uint32_t*) {
  // Held during the call, so SetReceiver cannot replace the receiver while it is running.
  MutexLock lock(&receiver_mu_);
  if (receiver_) receiver_(bytes, count);
  return -1;
}

}  // namespace nb
