#include "nbcapi/serial/serial_port.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/platform/com_ports.h"
#include "nbcapi/serial/port_exception.h"

namespace nb {

CSerialPort::CSerialPort(int port_number, uint32_t baud, int flow_control,
                         CSerialReceiver* receiver)
    : port_number_(port_number), baud_(baud), flow_control_(flow_control), receiver_(receiver) {}

CSerialPort::~CSerialPort() {
  if (IsOpen()) {
    try {
      // Named with its class because virtual dispatch no longer reaches a derived Close here: the
      // derived part is already destroyed.
      CSerialPort::Close();
    } catch (const CPortException&) {
      // Not open after all: nothing to release.
    }
  }
}

int CSerialPort::Open() {
  if (IsOpen()) {
    errno = EBUSY;
    return kPortCannotOpen;
  }
  std::string path = device_path_;
  if (path.empty()) {
    // The range applies only to mapped numbers; a path set by the owner skips it.
    if (port_number_ < 1 || port_number_ > kMaxPortNumber) {
      errno = ENODEV;
      return kPortCannotOpen;
    }
    path = ComPortDevicePath(port_number_);
  }
  SerialLineSettings settings;
  settings.baud = baud_;
  settings.flow_control = flow_control_;
  SerialOpenResult result;
  std::unique_ptr<SerialDevice> device = SerialDevice::Open(path, settings, &result);
  if (device == nullptr) {
    NoteOpenFailure(path, result);
    return result;
  }
  refusal_ = Refusal{};
  return StartLink(std::move(device));
}

void CSerialPort::NoteOpenFailure(const std::string& path, int result) {
  // Saved first, since the lookups and logging below may change errno.
  int err = errno;
  // A COM number without a device is the usual case during the search.
  if (err == ENOENT || !SerialDevice::Exists(path)) return;
  if (err == EACCES || err == EPERM) {
    refusal_ = Refusal{path, SerialDevice::AccessGroup(path)};
    if (refusal_.group.empty()) {
      NbLog("COM%d: %s: keine Berechtigung zum Öffnen", port_number_, path.c_str());
    } else {
      NbLog("COM%d: %s: keine Berechtigung zum Öffnen; der Benutzer gehört nicht zur Gruppe %s",
            port_number_, path.c_str(), refusal_.group.c_str());
    }
  } else {
    NbLog("COM%d: %s lässt sich nicht öffnen (%d): %s", port_number_, path.c_str(), result,
          std::strerror(err));
  }
  errno = err;
}

// The new objects stay local until both threads run, so a failure leaves the members untouched and
// the port closed.
int CSerialPort::StartLink(std::shared_ptr<SerialDevice> device) {
  auto reader = std::make_shared<CReadThread>(
      device, [this](const uint8_t* bytes, size_t count) { OnBytes(bytes, count); });
  auto writer = std::make_shared<CWriteThread>(device);
  if (!reader->Start()) return kPortNoThreads;
  if (!writer->Start()) {
    // The reader's handler holds a plain pointer to this port, so the thread is joined before
    // returning.
    reader->Stop();
    return kPortNoThreads;
  }
  {
    MutexLock lock(&link_mu_);
    device_ = std::move(device);
    reader_ = std::move(reader);
    writer_ = std::move(writer);
  }
  open_.store(true);
  return kPortOpened;
}

void CSerialPort::Close() {
  if (!IsOpen()) throw CPortException(CPortException::kPortNotOpen);
  std::shared_ptr<SerialDevice> device;
  std::shared_ptr<CReadThread> reader;
  std::shared_ptr<CWriteThread> writer;
  {
    // From here Send finds no writer and returns false. The joins below run without the lock,
    // because a receiver calling Send from the reader thread would otherwise deadlock with them.
    MutexLock lock(&link_mu_);
    device = std::move(device_);
    reader = std::move(reader_);
    writer = std::move(writer_);
  }
  // Both wake at once: their waits include the stop signal.
  if (reader != nullptr) reader->Stop();
  if (writer != nullptr) writer->Stop();
  // IsOpen stays true until both threads have ended.
  open_.store(false);
  // The device closes with its last reference (a Feed still running holds one).
}

bool CSerialPort::Send(CWritePacketPtr packet) {
  std::shared_ptr<CWriteThread> writer;
  {
    // The copy keeps the writer alive through Add even if Close drops the port's reference
    // meanwhile.
    MutexLock lock(&link_mu_);
    writer = writer_;
  }
  return writer != nullptr && writer->Add(std::move(packet));
}

// One lock covers value and words, so they belong to the same answer. Taking does not erase it;
// before the first answer the value is -1.
void CSerialPort::TakeAnswer(int* value, uint32_t words[2]) const {
  MutexLock lock(&answer_mu_);
  *value = answer_value_;
  words[0] = answer_words_[0];
  words[1] = answer_words_[1];
}

uint64_t CSerialPort::line_losses() const {
  MutexLock lock(&link_mu_);
  // The counts live in the reader, so each successful open starts them at 0 and a closed port
  // reports 0.
  return reader_ != nullptr ? reader_->losses() : 0;
}

uint64_t CSerialPort::reopen_attempts() const {
  MutexLock lock(&link_mu_);
  return reader_ != nullptr ? reader_->reopen_attempts() : 0;
}

std::shared_ptr<SerialDevice> CSerialPort::device() const {
  MutexLock lock(&link_mu_);
  return device_;
}

void CSerialPort::OnBytes(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t words[2] = {0, 0};
    int value = receiver_->DecodeByte(bytes[i], words);
    // A negative value means this byte completed no answer. One chunk may complete several, and
    // each replaces the one before.
    if (value < 0) continue;
    {
      MutexLock lock(&answer_mu_);
      answer_value_ = value;
      answer_words_[0] = words[0];
      answer_words_[1] = words[1];
    }
    // Set after the answer is stored, so a woken requester finds it there.
    frame_received_.Set();
  }
}

CSerialPipe::CSerialPipe(CSerialReceiver* receiver)
    : CSerialPort(0, 0, 0, receiver) {}

int CSerialPipe::Open() {
  if (IsOpen()) {
    errno = EBUSY;
    return kPortCannotOpen;
  }
  std::unique_ptr<SerialDevice> device = SerialDevice::OpenPipe();
  if (device == nullptr) return kPortCannotOpen;
  return StartLink(std::move(device));
}

void CSerialPipe::Close() {
  if (!IsOpen()) throw CPortException(CPortException::kPortNotOpen);
  // The reader sees the end of input as a loss and, on a pipe, just waits for the stop that
  // follows.
  if (auto dev = device()) dev->CloseFeed();
  CSerialPort::Close();
}

bool CSerialPipe::Feed(const uint8_t* data, size_t length) {
  std::shared_ptr<SerialDevice> dev = device();
  if (dev == nullptr) {
    errno = EPIPE;
    return false;
  }
  return dev->Feed(data, length, Deadline(kFeedTimeoutMs));
}

}  // namespace nb
