// The library's update worker slot and the address book slot.
#include <memory>
#include <utility>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/jni/library_state.h"

namespace nb {
namespace {

// How long an ending worker may take to reach its next step: the longest
// single device step it can be in (waiting up to 15 s for the device to
// report, or a request with its retries), with room to spare. Scaled time.
constexpr int64_t kWorkerStopMs = 20000;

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
  update_ = std::move(worker);
}

void LibraryState::EndUpdateWorker() {
  if (update_ == nullptr) return;
  if (update_->IsRunning()) {
    NbLog("Update-Thread läuft noch: wird beendet");
    update_->RequestStop();
    // Every step of the worker is bounded by the port's own time-outs, so
    // the join below ends; the bound here only tells a slow stop in the log.
    if (!update_->Join(kWorkerStopMs)) NbLog("Update-Thread noch nicht beendet, warte weiter");
  }
  update_.reset();  // joins a worker that has ended, or waits for the stop
}

}  // namespace nb
