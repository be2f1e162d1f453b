#include "nbcapi/capi/capi_application.h"

#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "nbcapi/capi/capi_exception.h"
#include "nbcapi/capi/capi_format.h"
#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/little_endian.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/stop_signal.h"

namespace nb {
namespace capi_internal {

// What the receive thread touches, shared with the application object so
// that a thread left behind in the library (Close gave up waiting for it)
// still finds everything alive. The library stays loaded while it is held.
struct ReceiveContext {
  std::shared_ptr<CapiLibrary> library;
  unsigned app_id = 0;
  StopSignal abort;
  // Set as the last step of ReceiveLoop, which tells StopReceiveThread that joining will not block
  // for long.
  Event ended{Event::Reset::kManual};
  // Null once the owner has left the thread behind: it then calls nobody.
  Mutex owner_mu;
  CCapiApplication* owner GUARDED_BY(owner_mu) = nullptr;
};

}  // namespace capi_internal

using capi_internal::ReceiveContext;

CCapiApplication::CCapiApplication() = default;

CCapiApplication::~CCapiApplication() { ForceClose(); }

// Hands out a share of its own, so the library stays loaded during a caller's call even if Unbind
// drops library_ meanwhile.
std::shared_ptr<CapiLibrary> CCapiApplication::library() const {
  MutexLock lock(&library_mu_);
  return library_;
}

bool CCapiApplication::Bind() {
  std::string name;
  if (!CapiLibrary::ConfiguredName(&name)) return false;
  std::string error;
  // Loading happens without library_mu_, so callers of library() are not held up by it; only the
  // swap below takes the lock.
  std::shared_ptr<CapiLibrary> lib = CapiLibrary::Bind(name, &error);
  if (lib == nullptr) {
    NbLog("CAPI nicht geladen: %s", error.c_str());
    return false;
  }
  {
    MutexLock lock(&library_mu_);
    library_ = std::move(lib);
  }
  set_state(kBound);
  return true;
}

bool CCapiApplication::Unbind() {
  {
    MutexLock lock(&library_mu_);
    // Drops only this object's share; a receive thread left behind may still hold the library.
    library_.reset();
  }
  set_state(kUnbound);
  return true;
}

namespace {

bool Ready(CapiLibrary* lib) {
  if (lib->IsInstalled() != capi::kNoError) return false;
  uint8_t profile[capi::kProfileSize] = {};
  if (lib->GetProfile(0, profile) != capi::kNoError) return false;
  // Controller 0: the first word is the number of controllers.
  return LoadLe16(profile) != 0;
}

}  // namespace

bool CCapiApplication::CapiReady() {
  std::shared_ptr<CapiLibrary> lib = library();
  return lib != nullptr && Ready(lib.get());
}

bool CCapiApplication::Open() {
  app_id_ = 0;
  // The receive loop does not change the state when it ends by itself, so Close has to come before
  // a new Open. Once a call into the library has hung, opening is refused altogether.
  if (state() != kUnbound || capi_hung()) return false;
  if (!Bind()) return false;
  if (!CapiReady()) return FailOpen();
  std::shared_ptr<CapiLibrary> lib = library();
  unsigned id = 0;
  unsigned rc = lib->Register(capi::kRegisterMaxLogicalConnections, capi::kRegisterMaxB3Blocks,
                              capi::kRegisterB3BlockSize, &id);
  if (rc != capi::kNoError) {
    NbLog("CAPI_REGISTER abgelehnt: 0x%04X", rc);
    return FailOpen();
  }
  app_id_ = static_cast<uint16_t>(id);
  set_state(kRegistered);

  uint8_t manufacturer[capi::kManufacturerSize + 1] = {};
  bool got = lib->GetManufacturer(0, manufacturer);
  // The buffer has one byte more than the name's size, so the text is terminated even when the
  // name fills it.
  manufacturer[capi::kManufacturerSize] = 0;
  std::string reported(reinterpret_cast<const char*>(manufacturer));
  if (!got || reported != ExpectedManufacturer()) {
    NbLog("CAPI-Hersteller \"%s\" passt nicht", reported.c_str());
    return FailOpen();
  }

  auto context = std::make_shared<ReceiveContext>();
  if (!context->abort.Valid()) throw CCapiException(CCapiException::kNoAbortSignal);
  context->library = lib;
  context->app_id = app_id_;
  {
    MutexLock lock(&context->owner_mu);
    // Set before the thread starts, so its first message already finds an owner.
    context->owner = this;
  }
  try {
    receive_thread_ = std::thread(&CCapiApplication::ReceiveLoop, context);
  } catch (const std::system_error&) {
    // The state is still kRegistered and receive_ is empty, so this only releases the registration
    // and unbinds.
    Close();
    return false;
  }
  receive_ = std::move(context);
  set_state(kReceiving);
  return true;
}

bool CCapiApplication::FailOpen() {
  std::shared_ptr<CapiLibrary> lib = library();
  // Has to be read before Close, which drops the library. The flag makes later calls of Open and
  // WaitForCapi fail.
  if (lib != nullptr && lib->hung()) capi_hung_.store(true);
  Close();
  return false;
}

bool CCapiApplication::Close() {
  int s = state();
  if (s == kUnbound || s > kReceiving) return false;
  return CloseFrom(s);
}

// Unlike Close, accepts states above kReceiving and treats them as kReceiving, and counts an
// unbound object as success.
bool CCapiApplication::ForceClose() {
  int s = state();
  if (s == kUnbound) return true;
  return CloseFrom(s > kReceiving ? kReceiving : s);
}

// Undoes the steps of Open in reverse: the thread stops before its application id is released, and
// the library goes last. When the release is refused, the state stays kRegistered with the library
// bound, so a later Close tries again from there.
bool CCapiApplication::CloseFrom(int top) {
  if (top >= kReceiving) {
    StopReceiveThread();
    set_state(kRegistered);
  }
  if (state() == kRegistered) {
    std::shared_ptr<CapiLibrary> lib = library();
    unsigned rc = lib->Release(app_id_);
    if (rc != capi::kNoError) {
      NbLog("CAPI_RELEASE fehlgeschlagen: 0x%04X", rc);
      last_capi_error_.store(static_cast<uint16_t>(rc));
      return false;
    }
    set_state(kBound);
    app_id_ = 0;
  }
  if (state() == kBound && !Unbind()) return false;
  return true;
}

// Must not be called from a handler: it would be waiting for the end of its own thread. Moving
// receive_ out makes a second call do nothing.
void CCapiApplication::StopReceiveThread() {
  std::shared_ptr<ReceiveContext> context = std::move(receive_);
  if (context == nullptr) return;
  context->abort.Set();
  if (context->ended.Wait(kCloseWaitMs)) {
    if (receive_thread_.joinable()) receive_thread_.join();
    return;
  }
  // Still inside the library: leave it behind. Taking the owner lock waits
  // for a handler in progress; after that the thread calls nobody, and its
  // share of the context keeps the library loaded until it returns.
  NbLog("CAPI-Empfangsthread endet nicht; er wird zurückgelassen");
  {
    MutexLock lock(&context->owner_mu);
    context->owner = nullptr;
  }
  // Destroying a std::thread that is still joinable would terminate the process.
  if (receive_thread_.joinable()) receive_thread_.detach();
}

void CCapiApplication::ReceiveLoop(std::shared_ptr<ReceiveContext> ctx) {
  unsigned exit_code = 0;
  bool idle = true;
  uint32_t idle_count = 0;
  int empty_readies = 0;
  CapiLibrary* lib = ctx->library.get();
  std::unique_ptr<CapiMessageWait> wait = lib->MessageWait(ctx->app_id);
  const bool can_wait = wait != nullptr;
  while (!ctx->abort.IsSet()) {
    bool ready = false;
    if (can_wait) {
      unsigned w = wait->Wait(kIdlePauseMs);
      if (w == capi::kNoError) {
        ready = true;
      } else if (w == capi::kQueueEmpty) {
        // The wait was the idle pause.
        MutexLock lock(&ctx->owner_mu);
        if (idle && ctx->owner != nullptr) idle = ctx->owner->IdleHook(idle_count++);
        continue;
      }
      // Any other code: let the get below report it.
    }
    uint8_t* raw = nullptr;
    unsigned rc = lib->GetMessage(ctx->app_id, &raw);
    std::this_thread::yield();
    if (rc == capi::kNoError && raw != nullptr) {
      empty_readies = 0;
      idle = true;
      idle_count = 0;
      CapiMessage message;
      std::string error;
      size_t length = LoadLe16(raw);
      if (!DecodeCapiMessage(raw, length, &message, &error)) {
        NbLog("CAPI-Nachricht verworfen: %s", error.c_str());
        continue;
      }
      MutexLock lock(&ctx->owner_mu);
      if (ctx->owner == nullptr) continue;
      uint32_t words[2] = {0, 0};
      int value = ctx->owner->HandleMessage(message, words);
      if (value != -1) ctx->owner->StoreAnswer(value, words);
    } else if (rc == capi::kQueueEmpty || (rc == capi::kNoError && raw == nullptr)) {
      if (ready && ++empty_readies >= kLostAfterEmptyReadies) {
        // The library keeps saying "ready" with nothing to take: the
        // connection behind it has gone. Wake a waiting sender; end.
        NbLog("CAPI-Verbindung verloren");
        MutexLock lock(&ctx->owner_mu);
        if (ctx->owner != nullptr) ctx->owner->StoreError();
        exit_code = kExitCapiGone;
        break;
      }
      if (!can_wait) {
        if (ctx->abort.WaitMs(kIdlePauseMs)) break;
        MutexLock lock(&ctx->owner_mu);
        if (idle && ctx->owner != nullptr) idle = ctx->owner->IdleHook(idle_count++);
      }
    } else if (rc == capi::kGetNotInstalled) {
      exit_code = kExitCapiGone;
      break;
    } else {
      MutexLock lock(&ctx->owner_mu);
      if (ctx->owner != nullptr) {
        ctx->owner->StoreError();
        ctx->owner->ErrorHook(rc);
      } else {
        Clock::SleepMs(kIdlePauseMs);
      }
    }
  }
  {
    MutexLock lock(&ctx->owner_mu);
    if (ctx->owner != nullptr) ctx->owner->receive_exit_code_.store(exit_code);
  }
  ctx->ended.Set();
}

void CCapiApplication::StoreAnswer(int value, const uint32_t words[2]) {
  {
    MutexLock lock(&answer_mu_);
    answer_value_ = value;
    answer_words_[0] = words[0];
    answer_words_[1] = words[1];
  }
  // Signalled after the value and words are complete, so a woken Send reads a whole answer.
  answer_event_.Set();
}

void CCapiApplication::StoreError() {
  {
    MutexLock lock(&answer_mu_);
    // The same value Send returns when a message cannot be put; the words keep their previous
    // contents.
    answer_value_ = -3;
  }
  answer_event_.Set();
}

// Returns 0 at once for a zero timeout, -1 when the time runs out, -3 on failure, and otherwise
// the handler's value. A send from the receive thread must use a zero timeout, because that thread
// is the one that delivers the answer.
int CCapiApplication::Send(CapiMessage message, int64_t timeout_ms) {
  std::shared_ptr<CapiLibrary> lib = library();
  if (lib == nullptr) return -3;
  message.app_id = app_id_;
  std::vector<uint8_t> buffer;
  if (!EncodeCapiMessage(message, &buffer)) return -3;
  // The library may read past the message (some modules read a whole send
  // buffer): hand it the full 3072 bytes.
  buffer.resize(capi::kMaxMessageSize, 0);
  // An answer that came late for an earlier request must not pass for this
  // one's. A send without wait (an answer to the device, made on the receive
  // thread) leaves a pending requester's answer alone.
  if (timeout_ms != 0) answer_event_.Clear();
  unsigned rc = lib->PutMessage(app_id_, buffer.data());
  if (rc != capi::kNoError) {
    last_capi_error_.store(static_cast<uint16_t>(rc));
    return -3;
  }
  if (timeout_ms == 0) return 0;
  // Cannot be mistaken for an answer, since the receive loop does not store -1.
  int result = -1;
  if (answer_event_.Wait(timeout_ms)) {
    MutexLock lock(&answer_mu_);
    result = answer_value_;
  }
  answer_event_.Clear();
  return result;
}

// Probes without registering or touching library_. Each round binds afresh, so a library that
// becomes usable meanwhile is noticed, and the deadline is tested after the attempt, so at least
// one is made unless a hang is already known.
bool CCapiApplication::WaitForCapi() {
  std::string name;
  if (!CapiLibrary::ConfiguredName(&name)) return false;
  Deadline deadline(kWaitForCapiMs);
  while (true) {
    if (capi_hung()) return false;
    std::shared_ptr<CapiLibrary> lib = CapiLibrary::Bind(name, nullptr);
    if (lib != nullptr) {
      bool ready = Ready(lib.get());
      if (lib->hung()) capi_hung_.store(true);
      lib.reset();
      if (ready) return true;
    }
    if (deadline.Expired()) return false;
    Clock::SleepMs(kWaitForCapiPauseMs);
  }
}

std::string CCapiApplication::ExpectedManufacturer() const { return std::string(); }

// Only confirmations and indications are dispatched; other subcommands yield -1 and wake nobody.
int CCapiApplication::HandleMessage(const CapiMessage& m, uint32_t words[2]) {
  if (m.subcommand == capi::kConf) return ConfirmationDispatcher(m, words);
  if (m.subcommand == capi::kInd) return IndicationDispatcher(m, words);
  return -1;
}

int CCapiApplication::ConfirmationDispatcher(const CapiMessage& m, uint32_t words[2]) {
  // Packs both codes into one word to identify the answer: a listen confirmation, 0x05 and 0x81 in
  // CAPI, gives 0x00050081.
  words[0] = (static_cast<uint32_t>(m.command) << 16) | m.subcommand;
  switch (m.command) {
    case capi::kAlert:
      return OnAlertConf(m, words);
    case capi::kListen:
      return OnListenConf(m, words);
    case capi::kManufacturer:
      return OnManufacturerConf(m, words);
    case capi::kConnect:
    case capi::kConnectB3:
    case capi::kDataB3:
    case capi::kDisconnectB3:
    case capi::kDisconnect:
    case capi::kFacility:
    case capi::kInfo:
    case capi::kResetB3:
    case capi::kSelectBProtocol:
      return OnConnectionMessage(m, words);
    default:
      words[1] = 0;
      // A confirmation without a handler still answers the sender, with its info value as the
      // result of Send.
      return m.info;
  }
}

int CCapiApplication::IndicationDispatcher(const CapiMessage& m, uint32_t words[2]) {
  words[0] = 0;
  words[1] = 0;
  switch (m.command) {
    case capi::kManufacturer:
      return OnManufacturerInd(m, words);
    case capi::kConnectActive:
    case capi::kConnectB3Active:
    case capi::kConnectB3:
    case capi::kConnectB3T90Active:
    case capi::kConnect:
    case capi::kDataB3:
    case capi::kDisconnectB3:
    case capi::kDisconnect:
    case capi::kFacility:
    case capi::kInfo:
    case capi::kResetB3:
      return OnConnectionMessage(m, words);
    default:
      // Unlisted indications are dropped, so a message nobody asked for does not end a sender's
      // wait.
      return -1;
  }
}

int CCapiApplication::OnAlertConf(const CapiMessage&, uint32_t*) { return -1; }

int CCapiApplication::OnListenConf(const CapiMessage& m, uint32_t words[2]) {
  // The address names the controller that confirmed; the info value becomes the result of Send.
  words[1] = m.address;
  return m.info;
}

int CCapiApplication::OnManufacturerConf(const CapiMessage&, uint32_t*) { return -1; }
int CCapiApplication::OnManufacturerInd(const CapiMessage&, uint32_t*) { return -1; }
// Like the handlers above, leaves the sender waiting: a connection confirmation handled here
// produces no answer.
int CCapiApplication::OnConnectionMessage(const CapiMessage&, uint32_t*) { return -1; }
// False ends the idle calls after the first one, until the next message.
bool CCapiApplication::IdleHook(uint32_t) { return false; }
// The loop does not pause after an error when it has an owner, so a replacement for this hook has
// to do so. The pause runs with owner_mu held.
void CCapiApplication::ErrorHook(unsigned) { Clock::SleepMs(kIdlePauseMs); }

}  // namespace nb
