/*
 * Turns a wave file held in memory into A-law bytes: the chunk walk decides whether to go on, then
 * come decoding to 16 kHz mono, lowering to the asked rate and A-law coding. A failed walk or
 * decode returns 0 with output_ left empty.
 */
#include "nbcapi/update/wave_converter.h"

#include "nbcapi/platform/audio_decoder.h"
#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/update/moh_filters.h"

namespace nb {

bool CWaveConverter::ReadWaveFile(const std::string& path) {
  file_.clear();
  std::string content;
  if (ReadWholeFile(path, &content) != 0) return false;
  file_.assign(content.begin(), content.end());
  return !file_.empty();
}

int CWaveConverter::Convert(bool four_khz) {
  output_.clear();
  error_.clear();
  WaveInfo info;
  const WaveAskFn ask = [](const std::string& caption, const std::string& text,
                          unsigned flags) { return ShowMessage(caption, text, flags); };
  // Stored before the test, so LastWaveCode also tells why a refused file gave 0.
  wave_code_ = ReadWaveInfo(file_.data(), file_.size(), ask, &info);
  if (wave_code_ != kWaveOk) return 0;
  std::vector<int16_t> pcm;
  if (!DecodeMono16k(file_.data(), file_.size(), kMax16kSamples, &pcm, &error_)) return 0;
  std::vector<int16_t> lowered = four_khz ? LowerTo4k(pcm) : LowerTo8k(std::move(pcm));
  output_ = ToAlaw(lowered);
  return static_cast<int>(output_.size());
}

}  // namespace nb
