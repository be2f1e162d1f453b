/*
 * Decodes an audio file held in memory to 16-bit mono samples at kDecodeRate. libsndfile reads the
 * buffer through the Mem callbacks, which share one MemoryFile with the read position. The
 * channels are averaged into floats, which are then converted directly if the rate already fits,
 * or else passed through soxr in one call. Reading stops once enough input for max_samples is
 * collected, so a long file is not decoded whole.
 */
#include "nbcapi/platform/audio_decoder.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace nb {

namespace {

// libsndfile's virtual I/O over a buffer in memory.
struct MemoryFile {
  const uint8_t* data;
  sf_count_t size;
  sf_count_t position;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->size;
  sf_count_t target = base + offset;
  // A position equal to the size is valid: it is the end of the file, where reads return 0.
  if (target < 0 || target > f->size) return -1;
  f->position = target;
  return f->position;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  // Cuts the request to what is left, so a read near the end is short.
  sf_count_t n = std::max<sf_count_t>(0, std::min(count, f->size - f->position));
  if (n > 0) std::memcpy(ptr, f->data + f->position, static_cast<size_t>(n));
  f->position += n;
  return n;
}

// The file is opened for reading only; this just fills the callback table.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Clamps before converting: 0.5 becomes 16384, while 1.0 scales to 32768 and is held at 32767.
int16_t ToPcm16(float x) {
  float scaled = x * 32768.0f;
  if (!(scaled > -32768.0f)) return -32768;  // NaN goes here too
  if (scaled >= 32767.0f) return 32767;
  return static_cast<int16_t>(std::lrint(scaled));
}

}  // namespace

bool DecodeMono16k(const uint8_t* data, size_t size, size_t max_samples,
                   std::vector<int16_t>* out, std::string* error) {
  out->clear();
  MemoryFile file{data, static_cast<sf_count_t>(size), 0};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  // io and file are declared earlier and so outlive the handle, which uses file until it is
  // closed.
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sf(sf_open_virtual(&io, SFM_READ, &info, &file),
                                                  &sf_close);
  if (!sf) {
    *error = sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    *error = "no channels or no sample rate";
    return false;
  }
  // ToPcm16 and the resampler expect full scale to be 1.0.
  sf_command(sf.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  const bool resample = info.samplerate != kDecodeRate;
  // Frames of input the wanted output needs, with room for the resampler's
  // look-ahead so that the last wanted samples are not cut off.
  const double ratio = static_cast<double>(info.samplerate) / kDecodeRate;
  // At three times kDecodeRate, 1000 samples need 3000 frames, plus a tenth of a second.
  const sf_count_t wanted =
      resample ? static_cast<sf_count_t>(std::ceil(max_samples * ratio)) + info.samplerate / 10
               : static_cast<sf_count_t>(max_samples);
  std::vector<float> mono;
  mono.reserve(static_cast<size_t>(std::min<sf_count_t>(
      wanted, info.frames > 0 ? info.frames : wanted)));
  const int channels = info.channels;
  std::vector<float> chunk(static_cast<size_t>(4096) * channels);
  while (static_cast<sf_count_t>(mono.size()) < wanted) {
    sf_count_t take = std::min<sf_count_t>(4096, wanted - static_cast<sf_count_t>(mono.size()));
    sf_count_t got = sf_readf_float(sf.get(), chunk.data(), take);
    // The end of the data and a read error both end the loop; the frames read so far are still
    // used.
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i) {
      const float* frame = &chunk[static_cast<size_t>(i) * channels];
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += frame[c];
      // Averaging keeps the mix in range: 0.5 and -0.1 give 0.2.
      mono.push_back(sum / static_cast<float>(channels));
    }
  }
  if (!resample) {
    out->resize(std::min(mono.size(), max_samples));
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = ToPcm16(mono[i]);
    return true;
  }
  if (mono.empty()) return true;
  // 3000 frames at ratio 3 give 1000 samples; the 16 spare ones allow for rounding.
  const size_t produced = static_cast<size_t>(std::llround(mono.size() / ratio));
  std::vector<int16_t> resampled(produced + 16);
  soxr_io_spec_t io_spec = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
  io_spec.flags |= SOXR_NO_DITHER;
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  size_t done = 0;
  soxr_error_t err = soxr_oneshot(info.samplerate, kDecodeRate, 1, mono.data(), mono.size(),
                                  nullptr, resampled.data(), resampled.size(), &done, &io_spec,
                                  &quality, nullptr);
  if (err != nullptr) {
    *error = err;
    return false;
  }
  // done is the count soxr really wrote, so the unused tail goes, as does the surplus from the
  // extra input.
  resampled.resize(std::min(done, max_samples));
  *out = std::move(resampled);
  return true;
}

}  // namespace nb
