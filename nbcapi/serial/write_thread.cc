#include "nbcapi/serial/write_thread.h"

#include <system_error>
#include <utility>

#include "nbcapi/platform/clock.h"

namespace nb {

CWriteThread::CWriteThread(std::shared_ptr<SerialDevice> device) : device_(std::move(device)) {}

CWriteThread::~CWriteThread() { Stop(); }

bool CWriteThread::Start() {
  if (thread_.joinable() || !stop_signal_.Valid()) return false;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CWriteThread::Stop() {
  {
    MutexLock lock(&mu_);
    stopping_ = true;
  }
  stop_signal_.Set();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  MutexLock lock(&mu_);
  queue_.clear();
}

bool CWriteThread::Add(CWritePacketPtr packet) {
  if (packet == nullptr) return false;
  {
    MutexLock lock(&mu_);
    if (stopping_) return false;
    queue_.push_back(std::move(packet));
  }
  wake_.notify_one();
  return true;
}

void CWriteThread::Run() {
  while (true) {
    CWritePacketPtr packet;
    {
      MutexLock lock(&mu_);
      // Idle: asleep on the condition variable until a packet or the stop.
      wake_.wait(mu_, [this]() NO_THREAD_SAFETY_ANALYSIS { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      // The packet stays at the head of the queue until it is done.
      packet = queue_.front();
    }
    bool written = packet->state() == CWritePacket::kToWrite;
    if (written) WritePacket(packet.get());
    {
      MutexLock lock(&mu_);
      if (stopping_) return;
      queue_.pop_front();
      packet.reset();
      if (written) {
        Deadline pause(kPauseAfterPacketMs);
        wake_.wait_until(mu_, pause.RealTimePoint(),
                         [this]() NO_THREAD_SAFETY_ANALYSIS { return stopping_; });
        if (stopping_) return;
      }
    }
  }
}

void CWriteThread::WritePacket(CWritePacket* packet) {
  const auto& bytes = packet->bytes();
  Deadline deadline(kWriteMsPerByte * static_cast<int64_t>(bytes.size()) + kWriteMsConstant);
  size_t written = 0;
  // A failed or short write is not reported: the answer that does not come
  // tells the requester.
  device_->Write(bytes.data(), bytes.size(), &written, stop_signal_, deadline);
  packet->Complete(written);
}

}  // namespace nb
