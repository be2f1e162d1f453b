// An event in the manner of the original platform: manual reset (stays set
// until Reset) or auto reset (one waiter takes it and it clears itself).
// Thread-safe; waits go through the project's clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "nbcapi/platform/clock.h"

namespace nb {

class Event {
 public:
  enum class Reset { kManual, kAuto };

  explicit Event(Reset mode = Reset::kManual, bool initially_set = false)
      : auto_reset_(mode == Reset::kAuto), set_(initially_set) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Clear();  // ResetEvent
  bool IsSet() const;

  // Waits up to `ms` scaled milliseconds (negative: without limit). Returns
  // true when the event was set; an auto-reset event is then cleared.
  bool Wait(int64_t ms);
  bool WaitUntil(const Deadline& deadline);

 private:
  const bool auto_reset_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool set_;
};

}  // namespace nb
