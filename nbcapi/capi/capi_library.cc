#include "nbcapi/capi/capi_library.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "nbcapi/capi/capi_format.h"
#include "nbcapi/common/debug_log.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/signals.h"

namespace nb {
namespace {

// One lock for the whole process: the library keeps global state. It can be
// waited for within a bound, as a call left inside the library keeps it. It
// is never destroyed: such a call may still hold it at exit.
class LibraryLock {
 public:
  static LibraryLock& Get() {
    static auto* lock = new LibraryLock();
    return *lock;
  }
  // Waits up to `ms` scaled milliseconds (negative: without limit); false
  // when the lock did not come free in time.
  bool Acquire(int64_t ms) {
    std::unique_lock<std::mutex> lock(mu_);
    auto free = [this] { return !held_; };
    if (ms < 0) {
      free_.wait(lock, free);
    } else if (!free_.wait_for(lock, Clock::Real(ms), free)) {
      return false;
    }
    held_ = true;
    return true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      held_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable free_;
  bool held_ = false;
};

// Calls given up by their callers that are still inside a library.
std::atomic<int>& LeftBehind() {
  static std::atomic<int> count{0};
  return count;
}

// The library lock for one call, waited for at most `ms` scaled milliseconds
// (negative: without limit).
class LibraryEntry {
 public:
  explicit LibraryEntry(int64_t ms) : entered_(LibraryLock::Get().Acquire(ms)) {
    if (!entered_) NbLog("CAPI-Bibliothek ist belegt; der Aufruf unterbleibt");
  }
  ~LibraryEntry() {
    if (entered_) LibraryLock::Get().Release();
  }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;

  bool entered() const { return entered_; }

 private:
  const bool entered_;
};

}  // namespace

bool CapiLibrary::ConfiguredName(std::string* name) {
  const char* value = std::getenv("NBCAPI_CAPI_LIBRARY");
  if (value == nullptr) {
    *name = CapiCalls::DefaultLibrary();
    return true;
  }
  *name = value;
  return !name->empty();
}

bool CapiLibrary::CallLeftBehind() { return LeftBehind().load() > 0; }

std::shared_ptr<CapiLibrary> CapiLibrary::Bind(const std::string& name, std::string* error) {
  std::string reason;
  std::shared_ptr<DynamicLibrary> lib;
  if (CallLeftBehind()) {
    reason = "a call given up is still inside the CAPI library";
  } else {
    // Loading runs the library's constructors: no other call may be inside.
    LibraryEntry entry(kCallLimitMs);
    if (entry.entered()) {
      lib = DynamicLibrary::Load(name, &reason);
    } else {
      reason = "the CAPI library is busy";
    }
  }
  if (lib == nullptr) {
    if (error != nullptr) *error = reason;
    return nullptr;
  }
  std::shared_ptr<CapiLibrary> capi(new CapiLibrary());
  std::string missing;
  if (!capi->calls_.Bind(*lib, &missing)) {
    if (error != nullptr) *error = name + " has no " + missing;
    LibraryEntry entry(kCallLimitMs);
    lib.reset();
    return nullptr;
  }
  capi->library_ = std::move(lib);
  IgnoreSigpipeIfDefault();
  return capi;
}

CapiLibrary::~CapiLibrary() {
  // Without the lock (held by a call left inside through another binding)
  // the library is let go all the same: that binding still holds it, so this
  // only lowers its count and runs no destructor.
  LibraryEntry entry(kCallLimitMs);
  library_.reset();
}

namespace {

// What a bounded call's caller and its thread share. The thread holds no
// reference to the binding unless the caller gave up, so that a caller that
// lets go of the binding after the call unloads the library there and then.
template <typename Result>
struct BoundedCall {
  Mutex mu;
  std::condition_variable_any done_cv;
  bool done GUARDED_BY(mu) = false;
  Result result GUARDED_BY(mu){};
  // Set by a caller that gave up: the binding, kept for the thread.
  std::shared_ptr<CapiLibrary> left_with GUARDED_BY(mu);
};

}  // namespace

template <typename Result>
Result CapiLibrary::Bounded(const char* what, Result failure, std::function<Result()> call,
                            std::function<void(Result)> late) {
  if (hung()) return failure;
  auto shared = std::make_shared<BoundedCall<Result>>();
  auto run = [shared, failure, call, late] {
    std::shared_ptr<CapiLibrary> left_with;  // let go of last, after the lock
    // Without limit: the caller bounds its own wait.
    LibraryEntry entry(-1);
    bool given_up;
    {
      MutexLock lock(&shared->mu);
      given_up = shared->left_with != nullptr;
    }
    // A call whose caller gave up before it got the lock is not made.
    Result result = given_up ? failure : call();
    {
      MutexLock lock(&shared->mu);
      shared->done = true;
      shared->result = result;
      left_with = std::move(shared->left_with);
      shared->done_cv.notify_all();
    }
    if (left_with != nullptr) {
      std::function<void()> undo;
      if (!given_up && late) undo = [&late, result] { late(result); };
      left_with->FinishLeftBehind(undo);
    }
  };
  try {
    std::thread(std::move(run)).detach();
  } catch (const std::system_error&) {
    return failure;
  }
  Deadline deadline(kCallLimitMs);
  MutexLock lock(&shared->mu);
  shared->done_cv.wait_until(shared->mu, deadline.RealTimePoint(),
                             [&shared]() NO_THREAD_SAFETY_ANALYSIS { return shared->done; });
  if (shared->done) return shared->result;
  shared->left_with = shared_from_this();
  {
    MutexLock inside(&calls_mu_);
    ++left_inside_;
  }
  LeftBehind().fetch_add(1);
  hung_.store(true);
  NbLog("CAPI antwortet nicht (%s); CAPI gilt als nicht vorhanden", what);
  return failure;
}

void CapiLibrary::FinishLeftBehind(const std::function<void()>& undo) {
  MutexLock lock(&calls_mu_);
  if (undo) undo();
  for (unsigned id : pending_releases_) calls_.Release(id);
  pending_releases_.clear();
  --left_inside_;
  LeftBehind().fetch_sub(1);
}

bool CapiLibrary::BoundedText(const char* what, TextFn fn, unsigned controller, uint8_t* buf,
                              size_t size) {
  auto text = std::make_shared<std::array<uint8_t, 64>>();
  CapiCalls calls = calls_;
  if (!Bounded<bool>(what, false, [calls, fn, controller, text] {
        return (calls.*fn)(controller, text->data());
      })) {
    return false;
  }
  std::memcpy(buf, text->data(), size);
  return true;
}

unsigned CapiLibrary::Register(unsigned max_logical_connections, unsigned max_b3_blocks,
                               unsigned b3_block_size, unsigned* app_id) {
  auto id = std::make_shared<unsigned>(0);
  CapiCalls calls = calls_;
  unsigned rc = Bounded<unsigned>(
      "CAPI_REGISTER", kGivenUp,
      [=] {
        return calls.Register(capi::kRegisterBufferSize, max_logical_connections, max_b3_blocks,
                              b3_block_size, id.get());
      },
      [id, calls](unsigned late_rc) {
        if (late_rc == 0) calls.Release(*id);
      });
  // Bounded returned after the call's thread wrote the id.
  if (rc == 0) *app_id = *id;
  return rc;
}

unsigned CapiLibrary::Release(unsigned app_id) {
  {
    MutexLock lock(&calls_mu_);
    if (left_inside_ > 0) {
      pending_releases_.push_back(app_id);
      return 0;
    }
  }
  LibraryEntry entry(kCallLimitMs);
  if (!entry.entered()) return kGivenUp;
  return calls_.Release(app_id);
}

unsigned CapiLibrary::PutMessage(unsigned app_id, uint8_t* message) {
  LibraryEntry entry(kCallLimitMs);
  if (!entry.entered()) return kGivenUp;
  return calls_.PutMessage(app_id, message);
}

unsigned CapiLibrary::GetMessage(unsigned app_id, uint8_t** message) {
  return calls_.GetCapiMessage(app_id, message);
}

std::unique_ptr<CapiMessageWait> CapiLibrary::MessageWait(unsigned app_id) const {
  return calls_.MakeWait(app_id, library_);
}

bool CapiLibrary::GetManufacturer(unsigned controller, uint8_t buf[64]) {
  return BoundedText("CAPI_GET_MANUFACTURER", &CapiCalls::GetManufacturer, controller, buf, 64);
}

bool CapiLibrary::GetVersion(unsigned controller, uint8_t buf[16]) {
  return BoundedText("CAPI_GET_VERSION", &CapiCalls::GetVersion, controller, buf, 16);
}

bool CapiLibrary::GetSerialNumber(unsigned controller, uint8_t buf[8]) {
  return BoundedText("CAPI_GET_SERIAL_NUMBER", &CapiCalls::GetSerialNumber, controller, buf,
                     8);
}

unsigned CapiLibrary::GetProfile(unsigned controller, uint8_t buf[64]) {
  auto profile = std::make_shared<std::array<uint8_t, 64>>();
  std::memcpy(profile->data(), buf, 64);
  CapiCalls calls = calls_;
  unsigned rc = Bounded<unsigned>("CAPI_GET_PROFILE", kGivenUp, [calls, controller, profile] {
    return calls.GetProfile(controller, profile->data());
  });
  if (rc == 0) std::memcpy(buf, profile->data(), 64);
  return rc;
}

unsigned CapiLibrary::IsInstalled() {
  CapiCalls calls = calls_;
  return Bounded<unsigned>("CAPI_INSTALLED", kGivenUp, [calls] { return calls.IsInstalled(); });
}

}  // namespace nb
