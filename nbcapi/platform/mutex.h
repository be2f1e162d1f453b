// A mutex and a scoped lock that clang's -Wthread-safety can check.
#pragma once

#include <condition_variable>
#include <mutex>

#include "nbcapi/platform/thread_annotations.h"

namespace nb {

// Not recursive, like the std::mutex inside: a thread that holds it must not lock it again.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  bool TryLock() TRY_ACQUIRE(true) { return mu_.try_lock(); }
  // Checks nothing at run time; it only tells the analysis that the lock is held from here on.
  void AssertHeld() ASSERT_CAPABILITY(this) {}

  // For std::condition_variable_any and std::unique_lock.
  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() RELEASE() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  // Not owned; the Mutex must outlive this object, whose destructor unlocks it.
  Mutex* const mu_;
};

}  // namespace nb
