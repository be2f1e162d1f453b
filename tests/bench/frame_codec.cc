// Encode and decode throughput of the frame codec on 1,024-byte payloads,
// beside a plain table-driven coder of the same format in the same run.
// Goals: the encoder at least as fast as the plain one, the decoder (a
// per-byte state machine with its delay line) at least 0.8 of it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "nbcapi/device/frame_codec.h"
#include "nbcapi/device/frame_format.h"

// Every allocation of the process is counted, so that each benchmark can
// report how many fell inside its timed loop ("allocs_per_frame", 0 wanted).
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// g++ warns that free() meets memory from operator new; here both sides are
// replaced together and use malloc/free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<uint8_t>;

// Counts the allocations between construction and Report().
class AllocationCounter {
 public:
  AllocationCounter() : start_(g_allocations.load()) {}
  void Report(benchmark::State& state) {
    uint64_t n = g_allocations.load() - start_;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  }

 private:
  uint64_t start_;
};

Bytes RandomPayload() {
  std::mt19937 rng(42);
  Bytes p(nb::frame::kMaxPayload);
  for (auto& b : p) b = static_cast<uint8_t>(rng());
  return p;
}

// The plain coder: a byte loop with the check-sequence table and the escape
// test, into caller-owned fixed buffers.
struct Plain {
  uint16_t t[256];
  Plain() {
    for (int i = 0; i < 256; ++i) t[i] = nb::frame::FcsTableEntry(i);
  }
  static bool Esc(uint8_t b) { return b == 0x7E || b == 0x7D || b == 0x11 || b == 0x13; }
  size_t Encode(const uint8_t* in, size_t n, uint8_t* out) const {
    size_t o = 0;
    uint16_t fcs = 0xFFFF;
    out[o++] = 0x7E;
    auto put = [&](uint8_t b) {
      if (Esc(b)) { out[o++] = 0x7D; out[o++] = b ^ 0x20; } else { out[o++] = b; }
    };
    for (size_t i = 0; i < n; ++i) { fcs = (fcs >> 8) ^ t[(fcs ^ in[i] ^ 0xFF) & 0xFF]; put(in[i]); }
    fcs ^= 0xFFFF;
    put(fcs >> 8);
    put(fcs & 0xFF);
    out[o++] = 0x7E;
    return o;
  }
  // Returns the payload size of the last good frame in `in`, 0 if none.
  size_t Decode(const uint8_t* in, size_t n, uint8_t* buf) const {
    size_t len = 0, good = 0;
    bool esc = false;
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = in[i];
      if (c == 0x7E && !esc) {
        if (len >= 2) {
          uint16_t fcs = 0xFFFF;
          for (size_t j = 0; j < len - 2; ++j) fcs = (fcs >> 8) ^ t[(fcs ^ buf[j] ^ 0xFF) & 0xFF];
          if ((fcs ^ 0xFFFF) == (buf[len - 2] << 8 | buf[len - 1])) good = len - 2;
        }
        len = 0;
      } else if (c == 0x7D && !esc) {
        esc = true;
      } else if (len < 1026) {
        buf[len++] = esc ? c ^ 0x20 : c;
        esc = false;
      }
    }
    return good;
  }
};

class CountingReporter : public nb::FrameReporter {
 public:
  void OnPayload(const uint8_t* payload, size_t size) override { bytes += size; }
  void OnDiscarded() override { ++discarded; }
  size_t bytes = 0;
  size_t discarded = 0;
};

void BM_Encode(benchmark::State& state) {
  Bytes payload = RandomPayload();
  nb::FrameCodec codec;
  AllocationCounter allocs;
  for (auto _ : state) {
    const uint8_t* p = payload.data();
    size_t n = payload.size();
    benchmark::DoNotOptimize(codec.Encode(nb::FrameCodec::kChannel, &p, &n));
    benchmark::DoNotOptimize(p);
  }
  allocs.Report(state);
  state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_Encode);

void BM_EncodePlain(benchmark::State& state) {
  Bytes payload = RandomPayload();
  Plain plain;
  static uint8_t out[nb::frame::kMaxFrame];
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain.Encode(payload.data(), payload.size(), out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_EncodePlain);

Bytes EncodedFrame() {
  Bytes payload = RandomPayload();
  nb::FrameCodec codec;
  const uint8_t* p = payload.data();
  size_t n = payload.size();
  codec.Encode(nb::FrameCodec::kChannel, &p, &n);
  return Bytes(p, p + n);
}

void BM_Decode(benchmark::State& state) {
  Bytes frame = EncodedFrame();
  nb::FrameCodec codec;
  CountingReporter reporter;
  AllocationCounter allocs;
  for (auto _ : state) {
    codec.Feed(nb::FrameCodec::kChannel, frame.data(), frame.size(), &reporter);
    benchmark::DoNotOptimize(reporter.bytes);
  }
  allocs.Report(state);
  if (reporter.discarded != 0 || reporter.bytes != state.iterations() * nb::frame::kMaxPayload) {
    state.SkipWithError("frames lost");
  }
  state.SetBytesProcessed(state.iterations() * nb::frame::kMaxPayload);
}
BENCHMARK(BM_Decode);

void BM_DecodePlain(benchmark::State& state) {
  Bytes frame = EncodedFrame();
  Plain plain;
  static uint8_t buf[1026];
  size_t total = 0;
  for (auto _ : state) {
    total += plain.Decode(frame.data(), frame.size(), buf);
    benchmark::DoNotOptimize(total);
  }
  if (total != state.iterations() * nb::frame::kMaxPayload) state.SkipWithError("frames lost");
  state.SetBytesProcessed(state.iterations() * nb::frame::kMaxPayload);
}
BENCHMARK(BM_DecodePlain);

}  // namespace

BENCHMARK_MAIN();
