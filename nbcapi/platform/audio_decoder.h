// Audio decoding: any sound file libsndfile reads, as 16 kHz 16-bit mono PCM.
//
// Channels are mixed down to their mean; other rates are resampled with
// libsoxr (high quality, no dither, so the result is reproducible). Callable
// from any thread; no state is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nb {

constexpr int kDecodeRate = 16000;

// Decodes the file held in `data` (`size` bytes). At most `max_samples`
// output samples are produced; input beyond what they need is not decoded.
// True with `*out` holding the samples (possibly none for an empty file);
// false with `*error` saying why when the data is no sound file libsndfile
// can read or the resampler fails (`*out` is then empty).
bool DecodeMono16k(const uint8_t* data, size_t size, size_t max_samples,
                   std::vector<int16_t>* out, std::string* error);

}  // namespace nb
