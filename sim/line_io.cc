/*
 * Moves bytes between a transport and a receiver callback on two threads. Send files each string
 * under its due time and a sequence number, and the writer takes the first one once it is due and
 * no XOFF holds it. The reader takes XON and XOFF out of the input, leaves their effect in
 * pc_xoff_ for the writer and hands on the rest. Queue and flags are guarded by mu_, while the
 * stop pipe is passed to the transport calls. An object runs once, since nothing clears stopping_.
 */
#include "sim/line_io.h"

#include <fcntl.h>
#include <unistd.h>

#include "nbcapi/platform/clock.h"

namespace nb::sim {
namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

}  // namespace

LineIo::LineIo(Transport* transport, int baud) : transport_(transport), baud_(baud) {}

LineIo::~LineIo() { Stop(); }

bool LineIo::Start(Receiver receiver) {
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return false;
  receiver_ = std::move(receiver);
  reader_ = std::thread([this] { ReaderLoop(); });
  writer_ = std::thread([this] { WriterLoop(); });
  return true;
}

void LineIo::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A later call returns here, so the destructor does nothing more after an explicit Stop.
    if (stopping_) return;
    stopping_ = true;
  }
  cv_.notify_all();
  if (stop_pipe_[1] >= 0) {
    uint8_t b = 1;
    (void)!write(stop_pipe_[1], &b, 1);
  }
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  std::map<std::pair<int64_t, uint64_t>, Item> left;
  {
    std::lock_guard<std::mutex> lock(mu_);
    left.swap(queue_);
  }
  for (auto& [key, item] : left) {
    if (item.done) item.done->Set();
  }
  for (int& fd : stop_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void LineIo::Send(Bytes bytes, int64_t due_ms, std::shared_ptr<Event> done) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!stopping_) {
      // The sequence number keeps keys unique; without it emplace would drop a second string with
      // the same due time.
      queue_.emplace(std::make_pair(due_ms, seq_++), Item{std::move(bytes), done});
      done = nullptr;
    }
  }
  if (done) done->Set();
  cv_.notify_all();
}

uint64_t LineIo::BytesWritten() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_written_;
}

// Waits until the bytes of one transfer would have crossed a line at baud_.
void LineIo::Paced(std::chrono::steady_clock::time_point* free_at, size_t bytes) {
  if (baud_ <= 0) return;
  auto now = std::chrono::steady_clock::now();
  // Idle time earns no credit, or a burst after a pause would go out unpaced.
  if (*free_at < now) *free_at = now;
  // Ten bits of 1e9 ns each over the baud rate: at 9600 and scale 1, one byte takes 1041666 ns.
  double ns = 1e10 / baud_ * static_cast<double>(bytes) * Clock::Scale();
  *free_at += std::chrono::nanoseconds(static_cast<int64_t>(ns));
  std::this_thread::sleep_until(*free_at);
}

void LineIo::ReaderLoop() {
  uint8_t buf[512];
  Bytes data;
  auto free_at = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
    }
    int n = transport_->Read(buf, sizeof buf, -1, stop_pipe_[0]);
    if (n < 0) {
      // A transport that failed for good: wait for the stop.
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return stopping_; });
      return;
    }
    if (n == 0) continue;
    data.clear();
    bool flow_changed = false;
    for (int i = 0; i < n; ++i) {
      if (buf[i] == kXoff || buf[i] == kXon) {
        std::lock_guard<std::mutex> lock(mu_);
        pc_xoff_ = buf[i] == kXoff;
        pc_xoff_since_ms_ = Clock::NowMs();
        flow_changed = true;
        continue;
      }
      data.push_back(buf[i]);
    }
    if (flow_changed) cv_.notify_all();
    if (data.empty()) continue;
    // Paced input: one byte at a time as it would arrive at the line's rate.
    if (baud_ > 0) {
      for (uint8_t b : data) {
        Paced(&free_at, 1);
        // mu_ is not held here, since the receiver may answer through Send, which locks it.
        receiver_(&b, 1);
      }
    } else {
      receiver_(data.data(), data.size());
    }
  }
}

void LineIo::WriterLoop() {
  auto free_at = std::chrono::steady_clock::now();
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mu_);
      for (;;) {
        if (stopping_) return;
        if (pc_xoff_ && Clock::NowMs() - pc_xoff_since_ms_ >= kPcXoffLimitMs) pc_xoff_ = false;
        if (!queue_.empty() && !pc_xoff_) {
          int64_t due = queue_.begin()->first.first;
          int64_t now = Clock::NowMs();
          if (due <= now) break;
          // New strings and flow-control changes end this wait early, so the loop looks at the
          // queue afresh.
          cv_.wait_for(lock, Clock::Real(due - now));
          continue;
        }
        if (pc_xoff_) {
          cv_.wait_for(lock, Clock::Real(kPcXoffLimitMs - (Clock::NowMs() - pc_xoff_since_ms_) + 1));
        } else {
          cv_.wait(lock);
        }
      }
      item = std::move(queue_.begin()->second);
      queue_.erase(queue_.begin());
    }
    // The event is set even after a failed write, so it means finished with, not delivered.
    bool written = true;
    if (baud_ > 0) {
      // Byte by byte at the line's rate.
      for (size_t i = 0; i < item.bytes.size() && written; ++i) {
        written = transport_->Write(&item.bytes[i], 1, stop_pipe_[0]);
        Paced(&free_at, 1);
      }
    } else {
      written = transport_->Write(item.bytes.data(), item.bytes.size(), stop_pipe_[0]);
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (written) bytes_written_ += item.bytes.size();
    }
    if (item.done) item.done->Set();
  }
}

}  // namespace nb::sim
