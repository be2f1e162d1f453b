// CUpdateThread: carries one update (firmware, restriction table, music on
// hold) into the telephone system on a worker thread of its own.
//
// It announces the update, sends every record of every block (one request
// each, in file order), re-establishes the link after each block but the
// last, waits for the device to restart and checks that it answers again.
// The starter polls IsRunning and then reads GetResult; the result is stored
// before the running flag clears.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "nbcapi/platform/event.h"
#include "nbcapi/update/update_file.h"
#include "nbcapi/update/update_port.h"

namespace nb {

class CUpdateThread {
 public:
  // Update types sent with the announcement.
  enum Type : int { kFirmware = 1, kRestrictionTable = 4, kMusicOnHold = 5 };
  // Results.
  enum Result : int {
    kFailed = 0,        // before or during the transfer, no message shown
    kFailedAfter = 1,   // after the transfer, a message has been shown
    kSuccess = 2,       // the device answered after its restart
    kBtNotBack = 4,     // Bluetooth device whose CAPI connection did not come back
  };
  enum class Phase : int { kIdle, kWaitingForFile, kAnnouncing, kSending, kAfterBlock,
                           kRestarting, kIdentifying, kDone };

  // Messages shown.
  static constexpr int kMsgCapiNotBack = 10404;
  static constexpr int kMsgChannelNotBack = 10403;
  static constexpr int kMsgResetFailed = 10405;
  static constexpr int kMsgNoAnswerAfterRestart = 10904;

  // Loads the update file at `path` at once: nothing when no file exists
  // there; a file that cannot be read (a folder, a FIFO, no permission, too
  // large, a dangling link) or does not parse stays, never complete, so that
  // the transfer fails later. `port` must outlive the worker.
  CUpdateThread(const std::string& path, int type, UpdatePort* port);
  // Takes over a ready file (music on hold).
  CUpdateThread(std::unique_ptr<CUpdateFile> file, int type, UpdatePort* port);
  // Asks a running worker to stop and joins it.
  ~CUpdateThread();
  CUpdateThread(const CUpdateThread&) = delete;
  CUpdateThread& operator=(const CUpdateThread&) = delete;

  // Starts the worker; false when it is already started or the thread cannot
  // be created. The running flag is set before this returns true.
  bool Start();
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  // The result; final once IsRunning is false after a successful Start.
  int GetResult() const { return result_.load(std::memory_order_acquire); }

  // Asks the worker to stop: it ends with result 0 at its next step (a pause
  // ends at once; a port request in progress finishes first). Any thread.
  void RequestStop();
  // Waits up to `ms` scaled milliseconds for the worker to end and joins it.
  // True when it has ended (or never started). Owner's thread only.
  bool Join(int64_t ms);

  bool HasFile() const { return has_file_; }

  // Progress for a display; any thread.
  struct Progress {
    Phase phase;
    int block;          // 0-based block being sent
    int blocks;
    int records_sent;   // over all blocks
    int records_total;
    int restart_seconds_left;
  };
  Progress GetProgress() const;

 private:
  void Body();
  int Update();
  bool Announce(int block);
  bool UpdateBlock(int block);
  bool HandleAfterBlock();
  // After a failed transfer over CAPI: the channel rebuilt as after a block,
  // without messages (the failure's result says it all).
  void RestoreCapiQuietly();
  int RestartPhase();
  enum class Reconnect { kOk, kCapiGone, kNoChannel };
  // WaitForCapi, register, OpenWithRetry; shows 10404 for kCapiGone.
  Reconnect ReconnectCapi();
  // Sleeps, waking early when asked to stop; false when stopped.
  bool Pause(int64_t ms);
  bool Stopping() const { return stop_.IsSet(); }
  void SetPhase(Phase phase) { phase_.store(static_cast<int>(phase)); }

  std::unique_ptr<CUpdateFile> m_pUpdateFile;
  const int type_;
  UpdatePort* const port_;
  bool has_file_ = false;
  bool capi_mode_ = false;

  std::thread thread_;
  Event stop_{Event::Reset::kManual};
  Event ended_{Event::Reset::kManual};
  std::atomic<bool> running_{false};
  std::atomic<int> result_{kFailed};

  std::atomic<int> phase_{0};
  std::atomic<int> block_{0};
  std::atomic<int> blocks_{0};
  std::atomic<int> records_sent_{0};
  std::atomic<int> records_total_{0};
  std::atomic<int> restart_left_{0};
};

}  // namespace nb
