// The library's update worker slot and the address book slot.
#include <memory>
#include <utility>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/jni/library_state.h"

namespace nb {
namespace {

// How long an entry point waits for a worker it ends to reach its next
// step before keeping it aside (scaled time). A worker inside a device step
// (up to 15 s waiting for the device to report, or a request with its
// retries) finishes that step first.
constexpr int64_t kWorkerStopMs = 1000;

}  // namespace

void LibraryState::SetAddrBook(std::unique_ptr<CAddrBook> book) {
  if (addr_book_ != nullptr) addr_book_->Close();
  addr_book_ = std::move(book);
}

UpdatePort* LibraryState::update_port() {
  if (port_ == nullptr) return nullptr;
  if (update_port_ == nullptr) update_port_ = std::make_unique<COrbisUpdatePort>(port_.get());
  return update_port_.get();
}

void LibraryState::SetUpdateWorker(std::unique_ptr<CUpdateThread> worker) {
  EndUpdateWorker();
  // Two workers never talk to the device at once.
  JoinStoppedWorkers();
  update_ = std::move(worker);
}

void LibraryState::EndUpdateWorker() {
  if (update_ == nullptr) return;
  if (update_->IsRunning()) {
    update_->RequestStop();
    if (!update_->Join(kWorkerStopMs)) {
      NbLog("Update-Thread beendet seinen Schritt noch");
      stopped_workers_.push_back(std::move(update_));
      return;
    }
  }
  update_.reset();
}

void LibraryState::JoinStoppedWorkers() {
  // Each destructor joins; the worker ends once its current step is done.
  stopped_workers_.clear();
}

}  // namespace nb
