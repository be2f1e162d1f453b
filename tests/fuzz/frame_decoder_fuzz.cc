// Random byte streams through the frame decoder. Every event must match a
// plain reference decoder written from the frame layout (split on flags,
// unescape, check the bitwise check sequence), every payload must be at most
// 1024 bytes, and every payload must survive encoding and decoding again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nbcapi/device/frame_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t BitwiseFcs(const uint8_t* p, size_t n) {
  uint16_t fcs = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    fcs ^= static_cast<uint8_t>(~p[i]);
    for (int b = 0; b < 8; ++b) fcs = (fcs & 1) ? (fcs >> 1) ^ 0x8408 : fcs >> 1;
  }
  return fcs ^ 0xFFFF;
}

// One event: a payload, or discarded (is_payload false).
struct Event {
  bool is_payload;
  Bytes payload;
  bool operator==(const Event& o) const {
    return is_payload == o.is_payload && payload == o.payload;
  }
};

std::vector<Event> Reference(const uint8_t* data, size_t size) {
  std::vector<Event> events;
  size_t i = 0;
  // Hunt for the first flag.
  while (i < size && data[i] != 0x7E) ++i;
  while (i < size) {
    // data[i] is a flag; skip repeats.
    while (i < size && data[i] == 0x7E) ++i;
    if (i >= size) break;
    Bytes body;
    bool escape = false, closed = false, too_long = false;
    for (; i < size; ++i) {
      uint8_t c = data[i];
      if (escape) {
        body.push_back(c ^ 0x20);
        escape = false;
      } else if (c == 0x7E) {
        closed = true;
        break;  // this flag may open the next frame
      } else if (c == 0x7D) {
        escape = true;
        continue;
      } else {
        body.push_back(c);
      }
      if (body.size() > 1026) {
        too_long = true;
        ++i;
        break;
      }
    }
    if (too_long) {
      events.push_back({false, {}});
      while (i < size && data[i] != 0x7E) ++i;
      continue;
    }
    if (!closed) break;
    if (body.size() < 2) {
      events.push_back({false, {}});
      continue;
    }
    size_t n = body.size() - 2;
    uint16_t got = static_cast<uint16_t>(body[n] << 8 | body[n + 1]);
    if (BitwiseFcs(body.data(), n) == got) {
      events.push_back({true, Bytes(body.begin(), body.begin() + n)});
    } else {
      events.push_back({false, {}});
    }
  }
  return events;
}

class Collect : public nb::FrameReporter {
 public:
  void OnPayload(const uint8_t* p, size_t n) override {
    if (n > 1024) std::abort();
    events.push_back({true, Bytes(p, p + n)});
  }
  void OnDiscarded() override { events.push_back({false, {}}); }
  std::vector<Event> events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nb::FrameCodec codec;
  Collect got;
  codec.Feed(nb::FrameCodec::kChannel, data, size, &got);
  if (got.events != Reference(data, size)) std::abort();

  for (const Event& e : got.events) {
    if (!e.is_payload || e.payload.empty()) continue;
    nb::FrameCodec again;
    const uint8_t* p = e.payload.data();
    size_t n = e.payload.size();
    if (again.Encode(nb::FrameCodec::kChannel, &p, &n) == 0) std::abort();
    Collect back;
    again.Feed(nb::FrameCodec::kChannel, p, n, &back);
    if (back.events.size() != 1 || !(back.events[0] == e)) std::abort();
  }

  // The input as a payload: encoded and decoded back unchanged.
  if (size >= 1 && size <= 1024) {
    const uint8_t* p = data;
    size_t n = size;
    if (codec.Encode(nb::FrameCodec::kChannel, &p, &n) == 0) std::abort();
    nb::FrameCodec fresh;
    Collect back;
    fresh.Feed(nb::FrameCodec::kChannel, p, n, &back);
    if (back.events.size() != 1 || !back.events[0].is_payload ||
        back.events[0].payload != Bytes(data, data + size)) {
      std::abort();
    }
  }
  return 0;
}
