/*
 * Walks the chunks of a RIFF/WAVE image in memory and notes where the samples lie, without
 * decoding them. The first chunk of each wanted kind counts and later ones are passed over. After
 * the walk a missing format ends in an error, and a missing sample count is worked out for PCM or
 * put to the user.
 */
#include "nbcapi/update/wave_reader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "nbcapi/common/messages.h"

namespace nb {

namespace {

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Ask(const WaveAskFn& ask, const std::string& text) {
  if (!ask) return false;
  return ask(kWaveAskCaption, text, kMbIconExclamation | kMbYesNo | kMbTaskModal) == kIdYes;
}

}  // namespace

uint16_t WaveInfo::FormatTag() const { return format.size() >= 2 ? Le16(&format[0]) : 0; }
uint16_t WaveInfo::BlockAlign() const { return format.size() >= 14 ? Le16(&format[12]) : 0; }

int ReadWaveInfo(const uint8_t* data, size_t size, const WaveAskFn& ask, WaveInfo* info) {
  *info = WaveInfo();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    return kWaveBadFile;
  }
  const uint32_t riff_size = Le32(data + 4);
  // The RIFF chunk's data: the form type and the chunks, as its size states.
  const uint64_t riff_end = 8 + static_cast<uint64_t>(riff_size);
  // The smaller limit keeps every eight-byte chunk header inside the buffer, even when the stated
  // RIFF size is larger than the file.
  const uint64_t walk_end = std::min<uint64_t>(riff_end, size);
  bool have_format = false, have_fact = false;
  uint64_t pos = 12;
  while (pos + 8 <= walk_end) {
    const uint8_t* header = data + pos;
    const uint32_t id = Le32(header);
    const uint32_t chunk_size = Le32(header + 4);
    const uint64_t start = pos + 8;
    const uint64_t end = start + chunk_size;
    // Measured against the stated RIFF size, not the buffer. With a RIFF size of 36, riff_end is
    // 44, so a chunk whose data starts at 44 with size 10 ends at 54 and raises the question.
    if (end > riff_end) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "This wave file might be corrupt. The RIFF chunk.ckid '%.08" PRIX32
                    "' (data offset at %" PRIu64 ") specifies a cksize of %" PRIu32
                    " that extends beyond what the RIFF header cksize of %" PRIu32
                    " allows. Attempt to load?",
                    id, start, chunk_size, riff_size);
      if (!Ask(ask, text)) return kWaveDeclined;
    }
    if (std::memcmp(header, "data", 4) == 0) {
      if (!info->has_data) {
        info->has_data = true;
        info->data_offset = static_cast<size_t>(start);
        info->data_size = chunk_size;
      }
    } else if (std::memcmp(header, "fmt ", 4) == 0) {
      if (!have_format) {
        // The whole chunk is copied below, so it must lie inside the buffer whatever the user
        // answered.
        if (end > size) return kWaveBadFile;
        try {
          // A 16-byte PCM format gets two zero bytes behind it.
          info->format.assign(std::max<size_t>(chunk_size, kWaveFormatMin), 0);
        } catch (const std::bad_alloc&) {
          return kWaveNoMemory;
        }
        std::memcpy(info->format.data(), data + start, chunk_size);
        have_format = true;
      }
    } else if (std::memcmp(header, "fact", 4) == 0) {
      if (!have_fact) {
        if (chunk_size < 4 || start + 4 > size) return kWaveBadFile;
        info->fact_samples = Le32(data + start);
        have_fact = true;
      }
    }
    // A chunk at 12 with size 5 has its data at 20..24; the next header is at 26.
    pos = end + (chunk_size & 1);  // chunks are padded to an even length
  }
  // A missing "data" chunk is no error here; has_data just stays false.
  if (!have_format) return kWaveNoFormat;
  if (!have_fact) {
    if (info->FormatTag() == kWaveFormatPcm) {
      const uint16_t align = info->BlockAlign();
      // 1,000 data bytes with a block align of 2 make 500 samples; an align of 0 must not reach
      // the division.
      info->fact_samples = align > 0 ? info->data_size / align : 0;
    } else {
      if (!Ask(ask,
               "This wave file does not have a 'fact' chunk and requires one! This is completely "
               "invalid and MUST be fixed! Attempt to load it anyway?")) {
        return kWaveDeclined;
      }
      info->fact_samples = 0;
    }
  }
  return kWaveOk;
}

}  // namespace nb
