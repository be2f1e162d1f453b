#include "nbcapi/update/update_thread.h"

#include <system_error>

#include "nbcapi/common/messages.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/update/update_file_format.h"

namespace nb {

namespace {

constexpr int kBusyLooks = 11;
constexpr int64_t kBusyPauseMs = 1000;
constexpr int64_t kAnnounceLimitMs = 30000;
constexpr int64_t kCapiPauseMs = 2000;
constexpr int64_t kRestartSecondMs = 1000;
constexpr int64_t kIdentifyLimitMs = 30000;

}  // namespace

CUpdateThread::CUpdateThread(const std::string& path, int type, UpdatePort* port)
    : type_(type), port_(port) {
  if (!platform::EntryExists(path)) return;
  m_pUpdateFile = std::make_unique<CUpdateFile>(path);
  if (m_pUpdateFile->Load()) m_pUpdateFile->ReadFile();
  has_file_ = true;
}

CUpdateThread::CUpdateThread(std::unique_ptr<CUpdateFile> file, int type, UpdatePort* port)
    : m_pUpdateFile(std::move(file)), type_(type), port_(port), has_file_(m_pUpdateFile != nullptr) {}

// The joins wait serving messages: the worker may be showing one, and the
// joining thread may be the only one that can (the Java UI thread).
CUpdateThread::~CUpdateThread() {
  RequestStop();
  if (!thread_.joinable()) return;
  WaitServingMessages([this] { return ended_.IsSet(); }, -1);
  thread_.join();
}

bool CUpdateThread::Start() {
  if (thread_.joinable() || ended_.IsSet()) return false;
  running_.store(true, std::memory_order_release);
  try {
    thread_ = std::thread(&CUpdateThread::Body, this);
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void CUpdateThread::RequestStop() { stop_.Set(); }

bool CUpdateThread::Join(int64_t ms) {
  if (!thread_.joinable()) return true;
  if (!WaitServingMessages([this] { return ended_.IsSet(); }, ms)) return false;
  thread_.join();
  return true;
}

CUpdateThread::Progress CUpdateThread::GetProgress() const {
  return Progress{static_cast<Phase>(phase_.load()), block_.load(),        blocks_.load(),
                  records_sent_.load(),              records_total_.load(), restart_left_.load()};
}

void CUpdateThread::Body() {
  capi_mode_ = port_->IsCapiMode();
  const int result = Update();
  m_pUpdateFile.reset();
  SetPhase(Phase::kDone);
  // The result first: a starter that sees the flag clear reads the final one.
  result_.store(result, std::memory_order_release);
  running_.store(false, std::memory_order_release);
  ended_.Set();
}

bool CUpdateThread::Pause(int64_t ms) { return !stop_.Wait(ms); }

int CUpdateThread::Update() {
  if (!m_pUpdateFile) return kFailed;
  SetPhase(Phase::kWaitingForFile);
  // A file that could not be read is never complete, as one that did not
  // parse: the transfer fails without a word sent or a restart waited for.
  for (int looks = 0; !m_pUpdateFile->IsComplete(); ++looks) {
    if (looks == kBusyLooks || !Pause(kBusyPauseMs)) return kFailed;
  }
  const int blocks = m_pUpdateFile->GetBlockCount();
  int total = 0;
  for (int b = 0; b < blocks; ++b) total += m_pUpdateFile->GetRecordCount(b);
  blocks_.store(blocks);
  records_total_.store(total);
  for (int b = 0; b < blocks; ++b) {
    block_.store(b);
    if (Stopping() || !Announce(b)) return kFailed;
    SetPhase(Phase::kSending);
    if (!UpdateBlock(b)) {
      // The device must not wait for the rest of the block.
      port_->ResetController();
      // The reset (or a block end the device took before an answer was
      // lost) restarts the device, which drops every CAPI connection: the
      // channel is rebuilt so the library can talk to the device afterwards.
      if (capi_mode_) RestoreCapiQuietly();
      return kFailed;
    }
    if (b == blocks - 1) break;
    SetPhase(Phase::kAfterBlock);
    if (Stopping() || !HandleAfterBlock()) return kFailed;
  }
  return RestartPhase();
}

bool CUpdateThread::Announce(int block) {
  SetPhase(Phase::kAnnouncing);
  const uint8_t type = static_cast<uint8_t>(type_);
  if (!capi_mode_) return port_->InitUpdate(type);
  Deadline limit(kAnnounceLimitMs);
  for (;;) {
    if (port_->InitUpdateQuiet(type)) return true;
    if (Stopping() || !HandleAfterBlock() || limit.Expired()) return false;
  }
}

bool CUpdateThread::UpdateBlock(int block) {
  uint8_t record[update_format::kRecordMaxSize];
  size_t offset = 0;
  for (;;) {
    const int length = m_pUpdateFile->GetLine(block, record, &offset);
    if (length < 0) return true;
    if (Stopping() || !port_->UpdateLine(record, static_cast<size_t>(length))) return false;
    records_sent_.fetch_add(1);
  }
}

CUpdateThread::Reconnect CUpdateThread::ReconnectCapi() {
  // A CAPI exception while registering counts as CAPI not being back.
  if (!port_->WaitForCapi() || !port_->RegisterCapi()) {
    ProgError(kMsgCapiNotBack, kMbIconStop);
    return Reconnect::kCapiGone;
  }
  return port_->OpenWithRetry() ? Reconnect::kOk : Reconnect::kNoChannel;
}

void CUpdateThread::RestoreCapiQuietly() {
  port_->ShutDownChannel();
  port_->StopCapi();
  if (!Pause(kCapiPauseMs)) return;
  if (port_->WaitForCapi() && port_->RegisterCapi()) port_->OpenWithRetry();
}

bool CUpdateThread::HandleAfterBlock() {
  if (capi_mode_) {
    port_->ShutDownChannel();
    port_->StopCapi();
    if (!Pause(kCapiPauseMs)) return false;
    const Reconnect r = ReconnectCapi();
    if (r == Reconnect::kNoChannel) ProgError(kMsgChannelNotBack, kMbIconStop);
    return r == Reconnect::kOk;
  }
  if (port_->WaitForDevice()) return true;
  if (!port_->ResetController()) ProgError(kMsgResetFailed, kMbIconExclamation);
  return false;
}

int CUpdateThread::RestartPhase() {
  SetPhase(Phase::kRestarting);
  const int seconds = m_pUpdateFile->GetRestartWaitSeconds();
  if (capi_mode_) {
    port_->ShutDownChannel();
    port_->StopCapi();
  }
  for (int s = 0; s < seconds; ++s) {
    restart_left_.store(seconds - s);
    if (!Pause(kRestartSecondMs)) return kFailed;
  }
  restart_left_.store(0);
  if (capi_mode_) {
    const Reconnect r = ReconnectCapi();
    if (r == Reconnect::kCapiGone) return kFailedAfter;
    if (r == Reconnect::kNoChannel) {
      if (port_->IsBluetooth()) return kBtNotBack;
      ProgError(kMsgChannelNotBack, kMbIconStop);
      return kFailedAfter;
    }
  }
  SetPhase(Phase::kIdentifying);
  Deadline limit(kIdentifyLimitMs);
  while (!limit.Expired() && !Stopping()) {
    if (port_->Identify()) return kSuccess;
    if (Stopping() || !HandleAfterBlock()) break;
  }
  if (Stopping()) return kFailed;
  ProgError(kMsgNoAnswerAfterRestart, kMbIconExclamation);
  return kFailedAfter;
}

}  // namespace nb
