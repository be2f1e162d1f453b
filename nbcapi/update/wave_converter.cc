#include "nbcapi/update/wave_converter.h"

#include <cstdio>
#include <memory>

#include "nbcapi/platform/audio_decoder.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/update/moh_filters.h"

namespace nb {

bool CWaveConverter::ReadWaveFile(const std::string& path) {
  file_.clear();
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return false;
  if (std::fseek(in.get(), 0, SEEK_END) == 0) {
    // A hint only: a folder reports a nonsense size and fails on reading.
    long size = std::ftell(in.get());
    if (size > 0 && size <= (64L << 20)) file_.reserve(static_cast<size_t>(size));
    std::rewind(in.get());
  }
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
    file_.insert(file_.end(), chunk, chunk + got);
  }
  if (std::ferror(in.get())) file_.clear();
  return !file_.empty();
}

int CWaveConverter::Convert(bool four_khz) {
  output_.clear();
  error_.clear();
  WaveInfo info;
  const WaveAskFn ask = [](const std::string& caption, const std::string& text,
                          unsigned flags) { return ShowMessage(caption, text, flags); };
  wave_code_ = ReadWaveInfo(file_.data(), file_.size(), ask, &info);
  if (wave_code_ != kWaveOk) return 0;
  std::vector<int16_t> pcm;
  if (!DecodeMono16k(file_.data(), file_.size(), kMax16kSamples, &pcm, &error_)) return 0;
  std::vector<int16_t> lowered = four_khz ? LowerTo4k(pcm) : LowerTo8k(std::move(pcm));
  output_ = ToAlaw(lowered);
  return static_cast<int>(output_.size());
}

}  // namespace nb
