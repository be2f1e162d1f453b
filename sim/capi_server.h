// The simulated device as an ISDN controller reached over TCP by libcapi20's
// "rcapi" module: every frame is a big-endian 16-bit length (counting
// itself) followed by a CAPI message or one of the module's own requests
// (subcommand 0xFF: register, manufacturer, version, serial number, profile).
//
// It offers one controller and the manufacturer text of our own CAPI driver,
// answers LISTEN_REQ and the manufacturer channel's MANUFACTURER_REQs (open,
// close, frame data), hands the frame bytes to the device and sends the
// device's bytes back in MANUFACTURER_INDs whose chunks do not line up with
// the frames.
//
// While the device restarts (after a reset or an update block) it is off
// CAPI: it keeps listening, but closes the connections it had, reports no
// controller and refuses every registration, so that no request is ever
// accepted and then left unanswered (the library would wait forever).
//
// Threads: one server thread of its own; DeviceBytes, Stats and the other
// public operations from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/common/json.h"
#include "nbcapi/platform/mutex.h"

namespace nb::sim {

class CapiServer {
 public:
  // Largest frame body the library accepts.
  static constexpr size_t kMaxBody = 4096;
  static constexpr size_t kMaxConnections = 64;
  // Device bytes kept while the PC has no channel open (after a restart the
  // device's first indications wait for the new channel).
  static constexpr size_t kMaxHeld = 4096;
  // Sizes of the device-data chunks, in turn; chosen so that chunk and frame
  // boundaries fall apart.
  static constexpr size_t kChunkPattern[] = {23, 127, 3, 180, 61, 1, 97};
  // Real milliseconds after the device began to restart before the
  // connections are dropped, so that the answer to the reset still goes out.
  static constexpr int kDropGraceMs = 40;
  // Info of a refused registration and of an unknown controller.
  static constexpr uint16_t kInfoRegisterRefused = 0x1001;
  static constexpr uint16_t kInfoIllegalController = 0x2002;
  // Result words of a MANUFACTURER_CONF.
  static constexpr uint16_t kResultOk = 0;
  static constexpr uint16_t kResultNotListening = 1;
  static constexpr uint16_t kResultNotOpen = 2;
  static constexpr uint16_t kResultBadRequest = 3;

  using BytesIn = std::function<void(const uint8_t* data, size_t size)>;
  using Restarting = std::function<bool()>;

  // Listens on `spec` ("127.0.0.1:PORT"; port 0 picks a free one). `to_device`
  // receives the frame bytes of data requests (server thread); `restarting`
  // tells whether the device is off. Null with *error on failure.
  static std::unique_ptr<CapiServer> Create(const std::string& spec, BytesIn to_device,
                                            Restarting restarting, std::string* error);
  ~CapiServer();  // stops
  CapiServer(const CapiServer&) = delete;
  CapiServer& operator=(const CapiServer&) = delete;

  void Start();
  void Stop();

  // "127.0.0.1:PORT" with the port actually bound.
  std::string Address() const;

  // The device's bytes for the PC. False when no channel is open and the
  // bytes are not for CAPI (the caller then uses its other link).
  bool DeviceBytes(const uint8_t* data, size_t size) EXCLUDES(mu_);
  // The PC spoke on the other link: device bytes go there from now on.
  void OtherLinkUsed() EXCLUDES(mu_);
  // True while device bytes belong to CAPI (a channel was opened last).
  bool Active() EXCLUDES(mu_);

  // Counters and the channel's state, for the control interface.
  Json Stats() EXCLUDES(mu_);

 private:
  struct Connection;

  CapiServer(int listen_fd, int wake_fd, int port, BytesIn to_device, Restarting restarting);
  void Loop();
  void Accept() EXCLUDES(mu_);
  // Reads what is there and handles whole frames; false: close it.
  bool ReadFrom(Connection* c) EXCLUDES(mu_);
  bool HandleBody(Connection* c, const uint8_t* body, size_t size) EXCLUDES(mu_);
  bool HandleInfoRequest(Connection* c, const uint8_t* body, size_t size) EXCLUDES(mu_);
  bool HandleListen(Connection* c, const uint8_t* body, size_t size) EXCLUDES(mu_);
  bool HandleManufacturer(Connection* c, const uint8_t* body, size_t size) EXCLUDES(mu_);
  void DropConnection(size_t index) EXCLUDES(mu_);
  void DropAll() EXCLUDES(mu_);
  // Sends the queued device bytes as indications.
  void FlushDeviceBytes() EXCLUDES(mu_);
  void Wake();

  const int listen_fd_;
  const int wake_fd_;
  const int port_;
  BytesIn to_device_;
  Restarting restarting_;
  std::thread thread_;

  // Connections are touched by the server thread only.
  std::vector<std::unique_ptr<Connection>> connections_;
  bool off_ = false;
  int64_t restart_seen_ms_ = -1;  // real ms since the epoch of steady_clock

  Mutex mu_;
  bool stopping_ GUARDED_BY(mu_) = false;
  bool active_ GUARDED_BY(mu_) = false;
  // The connection whose channel is open (or null) and its message number.
  Connection* channel_ GUARDED_BY(mu_) = nullptr;
  std::deque<uint8_t> out_ GUARDED_BY(mu_);
  size_t pattern_at_ GUARDED_BY(mu_) = 0;
  bool listening_ GUARDED_BY(mu_) = false;

  struct Counters {
    uint64_t connections = 0, registrations = 0, registrations_refused = 0;
    uint64_t profiles_without_controller = 0, listens = 0, stop_listens = 0;
    uint64_t channel_opens = 0, channel_closes = 0, data_requests = 0, data_bytes = 0;
    uint64_t indications = 0, indication_bytes = 0, responses = 0, drops = 0;
    uint64_t bad_requests = 0, bytes_dropped = 0, offs = 0;
  } counters_ GUARDED_BY(mu_);
  std::deque<int> request_sizes_ GUARDED_BY(mu_);  // the last data chunks' sizes
  std::deque<int> indication_sizes_ GUARDED_BY(mu_);
};

}  // namespace nb::sim
