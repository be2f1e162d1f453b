// nbctl [--port COMn | --capi] send-update FILE
// nbctl [--port COMn | --capi] send-moh WAV [--4khz] [--type N]
//     run the update procedure against the device: a firmware file, or a
//     wave file converted to music on hold (type 0..3, default 3). On a
//     terminal a progress line shows the records sent, the block, the phase
//     and the time left. Exit 0 when the device answered after its restart
//     (update result 2), 1 otherwise (the result on standard error).
#include <cstdio>
#include <memory>
#include <string>

#include "nbcapi/platform/clock.h"
#include "nbcapi/update/orbis_update_port.h"
#include "nbcapi/update/update_thread.h"
#include "nbcapi/update/wave_converter.h"
#include "tools/device_link.h"
#include "tools/moh_options.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

// Milliseconds one record takes on the serial line (the writer's pause).
constexpr int64_t kRecordMs = 50;

const char* PhaseName(CUpdateThread::Phase phase) {
  switch (phase) {
    case CUpdateThread::Phase::kWaitingForFile: return "waiting for the file";
    case CUpdateThread::Phase::kAnnouncing: return "announcing";
    case CUpdateThread::Phase::kSending: return "sending";
    case CUpdateThread::Phase::kAfterBlock: return "device busy";
    case CUpdateThread::Phase::kRestarting: return "device restarting";
    case CUpdateThread::Phase::kIdentifying: return "identifying";
    default: return "";
  }
}

std::string ProgressText(const CUpdateThread::Progress& p, int restart_seconds) {
  const int width = 30;
  const int filled = p.records_total > 0 ? width * p.records_sent / p.records_total : 0;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(width, '.');
  int64_t left_ms = static_cast<int64_t>(p.records_total - p.records_sent) * kRecordMs;
  left_ms += 1000LL * (p.phase == CUpdateThread::Phase::kRestarting ? p.restart_seconds_left
                                                                     : restart_seconds);
  if (p.phase == CUpdateThread::Phase::kIdentifying) left_ms = 0;
  char text[160];
  std::snprintf(text, sizeof text, "[%s] %d/%d records, block %d/%d, %s, %llds left",
                bar.c_str(), p.records_sent, p.records_total, p.block + 1, p.blocks,
                PhaseName(p.phase), static_cast<long long>((left_ms + 999) / 1000));
  return text;
}

int Run(const Args& args, std::unique_ptr<CUpdateFile> file, int type, const std::string& path) {
  int exit_code;
  auto port = OpenDevice(args, &exit_code);
  if (!port) return exit_code;
  COrbisUpdatePort update_port(port.get());
  const int restart_seconds = file ? file->GetRestartWaitSeconds() : 8;
  auto worker = file ? std::make_unique<CUpdateThread>(std::move(file), type, &update_port)
                     : std::make_unique<CUpdateThread>(path, type, &update_port);
  if (!worker->Start()) {
    std::fprintf(stderr, "nbctl: the update worker could not be started\n");
    return kExitFailed;
  }
  Progress progress("update");
  while (!worker->Join(200)) progress.Show(ProgressText(worker->GetProgress(), restart_seconds));
  progress.Done();
  const int result = worker->GetResult();
  if (result != CUpdateThread::kSuccess) {
    std::fprintf(stderr, "nbctl: update result %d\n", result);
    return kExitFailed;
  }
  std::printf("update done, device restarted\n");
  return kExitOk;
}

int RunSendUpdate(const Args& args) {
  if (args.words.size() != 1) return UsageError("usage: send-update FILE");
  CUpdateFile check(args.words[0]);
  if (!check.Load()) {
    std::fprintf(stderr, "nbctl: cannot read %s\n", args.words[0].c_str());
    return kExitFailed;
  }
  if (!check.ReadFile()) {
    std::fprintf(stderr, "nbctl: %s: not a valid update file: ReadBlock %d\n",
                 args.words[0].c_str(), check.LastReadError());
    return kExitUsage;
  }
  return Run(args, nullptr, CUpdateThread::kFirmware, args.words[0]);
}

int RunSendMoh(const Args& args) {
  constexpr char kUsage[] = "usage: send-moh WAV [--4khz] [--type N]";
  if (args.words.empty()) return UsageError(kUsage);
  MohOptions options;
  int rc = ParseMohOptions(args.words, 1, true, kUsage, &options);
  if (rc != kExitOk) return rc;
  CWaveConverter converter;
  if (!converter.ReadWaveFile(args.words[0])) {
    std::fprintf(stderr, "nbctl: cannot read %s\n", args.words[0].c_str());
    return kExitFailed;
  }
  // A file that holds no sound is refused before anything is sent.
  if (converter.Convert(options.four_khz) == 0) {
    std::fprintf(stderr, "nbctl: %s: no samples (wave code %d), nothing sent\n",
                 args.words[0].c_str(), converter.LastWaveCode());
    return kExitFailed;
  }
  return Run(args, MakeMohFile(converter.Samples(), options.type), CUpdateThread::kMusicOnHold,
             "");
}

}  // namespace

// The verb names hold a '-', which the registration macro cannot take.
static VerbRegistration send_update_verb("send-update", "[--port COMn | --capi] send-update FILE",
                                         RunSendUpdate);
static VerbRegistration send_moh_verb(
    "send-moh", "[--port COMn | --capi] send-moh WAV [--4khz] [--type N]", RunSendMoh);

}  // namespace nb::tool
