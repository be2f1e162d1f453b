// The manufacturer channel: the CAPI application that reaches the telephone
// system through manufacturer-specific CAPI messages. It keeps the controller
// active with a LISTEN that accepts no call, opens a channel to the device,
// sends each encoded frame in MANUFACTURER_REQ chunks of at most 127 bytes and
// hands the bytes of every MANUFACTURER_IND on, answering each indication.
//
// States beyond the application's: 4 listening, 5 channel open.
// Threads: as CCapiApplication. The device-data operation runs on the CAPI
// receive thread and must only hand the bytes on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "nbcapi/capi/capi_application.h"
#include "nbcapi/platform/mutex.h"

namespace nb {

class CManufacturerChannel : public CCapiApplication {
 public:
  // What our own CAPI driver reports as its manufacturer (8 characters).
  static constexpr char kManufacturerText[] = "Kemlo NB";
  static constexpr uint32_t kFunction = 0x61;
  static constexpr uint32_t kController = 1;
  static constexpr size_t kChunkSize = 127;
  static constexpr int64_t kAnswerTimeoutMs = 2000;
  static constexpr int64_t kListenPauseMs = 2000;
  static constexpr int64_t kRetryPauseMs = 1000;
  static constexpr int64_t kRetryLimitMs = 15000;
  // Code words at the start of ManuData.
  static constexpr uint16_t kCodeOpen = 1;
  static constexpr uint16_t kCodeClose = 2;
  static constexpr uint16_t kCodeData = 3;
  static constexpr uint16_t kCodeDeviceData = 4;

  // Receives the device's bytes on the CAPI receive thread, in order.
  using Receiver = std::function<void(const uint8_t* bytes, size_t count)>;

  CManufacturerChannel() = default;
  // Force-closes, so that the receive thread is gone before this part is.
  ~CManufacturerChannel() override;

  // Owner thread, while closed.
  void SetReceiver(Receiver receiver) EXCLUDES(receiver_mu_);

  // State 3 only: LISTEN_REQ (CIP mask 0x400), up to 2000 ms for its
  // confirmation, then a 2000 ms pause whatever the answer. True (state 4)
  // when the Info was 0.
  bool Listen();
  // State 3 or above: LISTEN_REQ with no CIP mask, up to 2000 ms; state 3
  // afterwards. True when the Info was 0; false without sending below 3.
  bool StopListening();
  // State 4 only: opens the channel (up to 2000 ms). True (state 5) on 0.
  bool OpenChannel();
  // State 5 only (false otherwise): closes the channel; state 4 whatever
  // the answer; true.
  bool CloseChannel();
  // From state 3 or 4: listen and open, re-registering the application
  // between attempts for 15 s (false at once once CAPI hung). True in state
  // 5. May throw CCapiException.
  bool OpenWithRetry();
  // State 5 only (0 without sending otherwise): sends the encoded frame in
  // chunks of 127 bytes, each confirmed within 2000 ms. 0, or the first
  // failing chunk's result: -1 (no confirmation), -3 (put error) or the
  // confirmation's non-zero result.
  int SendFrameBytes(const uint8_t* bytes, size_t length);
  // State 3 or above: MANUFACTURER_RESP for indication `message_number`,
  // without waiting. 0, or -3; -3 below state 3.
  int Respond(uint16_t message_number);

 protected:
  std::string ExpectedManufacturer() const override;
  int OnManufacturerConf(const CapiMessage& message, uint32_t words[2]) override;
  int OnManufacturerInd(const CapiMessage& message, uint32_t words[2]) override;
  // Bytes of the device's frame stream from one indication. The base hands
  // them to the receiver and returns -1 (nobody is woken).
  virtual int OnDeviceData(const uint8_t* bytes, size_t count, uint32_t words[2])
      EXCLUDES(receiver_mu_);

 private:
  CapiMessage Request(uint16_t code, const uint8_t* data, size_t length);
  CapiMessage ListenRequest(uint32_t cip_mask);
  uint16_t NextNumber() { return message_number_.fetch_add(1); }

  std::atomic<uint16_t> message_number_{0};
  Mutex receiver_mu_;
  Receiver receiver_ GUARDED_BY(receiver_mu_);
};

}  // namespace nb
