// A CAPI library for tests: the nine CAPI 2.0 calls of Linux's libcapi20
// (and its wait call) over a simulated controller in memory, with faults
// chosen by the environment variable NBCAPI_TEST_CAPI, read at every call: a
// comma-separated list of
//   not-installed      capi20_isinstalled answers 0x1009
//   no-controller      the profile of controller 0 counts no controller
//   register-refused   capi20_register answers 0x1008
//   other-manufacturer another manufacturer text;  no-manufacturer: null
//   put-error          capi20_put_message answers 0x1101
//   get-error          a get after "ready" answers 0x1102
//   gone               a get after "ready" answers 0x1109
//   lost               "ready" at once, then an empty queue (a hung-up link)
//   hang               the receive calls block until the file that
//                      NBCAPI_TEST_CAPI_UNHANG names exists
//   installed-hangs, profile-hangs, register-hangs, manufacturer-hangs
//                      that call blocks in the same way (a remote CAPI
//                      server that accepted and stays silent); a
//                      registration hangs before it takes an id
//   listen-refused     LISTEN_CONF with Info 0x2002;  listen-silent: none
//   open-refused       the open-channel confirmation reports 1; open-silent: none
//   data-refused       frame-data confirmations report 5; data-silent: none
//   close-silent       no confirmation for the close-channel request
// Where NBCAPI_TEST_CAPI_LOG names a file, the double appends one line per
// event to it ("load", "register <id>", "release <id>", "put <hex>",
// "unload"), so a test can follow it without holding the library loaded.
// Tests that hold it loaded drive it through the nbtest_capi_* functions.
//
// Built three times: complete, without the wait call (NB_DOUBLE_NO_WAIT: gets
// return 0x1104 at once, as CAPI 2.0 says) and without capi20_get_profile
// (NB_DOUBLE_INCOMPLETE).
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Bytes = std::vector<uint8_t>;

void Log(const std::string& line) {
  const char* path = std::getenv("NBCAPI_TEST_CAPI_LOG");
  if (path == nullptr || *path == '\0') return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Made before and destroyed after every other global here, so that "unload"
// is written once the rest of the double is gone.
struct LoadLog {
  LoadLog() { Log("load"); }
  ~LoadLog() { Log("unload"); }
} g_load_log;

std::mutex g_mu;
std::condition_variable g_cv;
std::deque<Bytes> g_incoming;  // for the application
std::vector<Bytes> g_sent;     // every message the application put
Bytes g_current;               // the buffer the last get handed out
bool g_unhang = false;
int g_registered = 0;
int g_releases = 0;
int g_next_app = 1;
int g_inside = 0;       // threads inside a locked call now
int g_max_inside = 0;   // the most ever at once
int g_receivers_inside = 0;

// A test that holds the library may set the faults here instead of the
// environment (which other threads may be reading).
std::mutex g_mode_mu;
bool g_mode_set = false;
std::string g_mode;

bool Mode(const char* flag) {
  std::string list;
  {
    std::lock_guard<std::mutex> lock(g_mode_mu);
    if (g_mode_set) {
      list = g_mode;
    } else if (const char* env = std::getenv("NBCAPI_TEST_CAPI")) {
      list = env;
    }
  }
  list = "," + list + ",";
  return list.find(std::string(",") + flag + ",") != std::string::npos;
}

// Counts the calls that the caller must keep apart (all but wait and get).
class Inside {
 public:
  Inside() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (++g_inside > g_max_inside) g_max_inside = g_inside;
  }
  ~Inside() {
    // Linger a little, so that calls the caller failed to keep apart overlap.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::lock_guard<std::mutex> lock(g_mu);
    --g_inside;
  }
};

void Le16(Bytes* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<uint8_t>(v);
  (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Queues a message for the application; call with g_mu held.
void Deliver(Bytes message) {
  g_incoming.push_back(std::move(message));
  g_cv.notify_all();
}

Bytes ListenConf(uint16_t app, uint16_t number, uint16_t info) {
  Bytes m = {0x0E, 0x00, 0, 0, 0x05, 0x81, 0, 0, 0x01, 0x00, 0x00, 0x00, 0, 0};
  Le16(&m, 2, app);
  Le16(&m, 6, number);
  Le16(&m, 12, info);
  return m;
}

Bytes ManufacturerConf(uint16_t app, uint16_t number, uint16_t result) {
  Bytes m = {0x1B, 0x00, 0, 0, 0xFF, 0x81, 0, 0, 0x01, 0x00, 0x00, 0x00, 'K', 'E', 'M', '!',
             0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0x02, 0, 0};
  Le16(&m, 2, app);
  Le16(&m, 6, number);
  Le16(&m, 25, result);
  return m;
}

// The simulated controller's answer to a put message; g_mu held.
void Answer(const uint8_t* msg) {
  uint16_t length = Get16(msg);
  if (length < 12) return;
  uint16_t app = Get16(msg + 2);
  uint8_t command = msg[4];
  uint8_t sub = msg[5];
  uint16_t number = Get16(msg + 6);
  if (command == 0x05 && sub == 0x80) {
    if (Mode("listen-silent")) return;
    Deliver(ListenConf(app, number, Mode("listen-refused") ? 0x2002 : 0));
    return;
  }
  if (command != 0xFF || sub != 0x80 || length < 27) return;
  if (Get32(msg + 20) != 0x61) return;
  uint16_t code = Get16(msg + 25);
  if (code == 1) {
    if (Mode("open-silent")) return;
    Deliver(ManufacturerConf(app, number, Mode("open-refused") ? 1 : 0));
  } else if (code == 2) {
    if (Mode("close-silent")) return;
    Deliver(ManufacturerConf(app, number, 0));
  } else if (code == 3) {
    if (Mode("data-silent")) return;
    Deliver(ManufacturerConf(app, number, Mode("data-refused") ? 5 : 0));
  }
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

bool Unhung() {
  if (g_unhang) return true;
  const char* path = std::getenv("NBCAPI_TEST_CAPI_UNHANG");
  return path != nullptr && *path != '\0' && access(path, F_OK) == 0;
}

// Blocks a receive call while "hang" is set, until released.
void MaybeHang(std::unique_lock<std::mutex>* lock) {
  if (!Mode("hang")) return;
  ++g_receivers_inside;
  while (!Unhung()) g_cv.wait_for(*lock, std::chrono::milliseconds(5));
  --g_receivers_inside;
}

// Blocks one of the open calls while its fault is set, until released.
void MaybeHangCall(const char* flag) {
  if (!Mode(flag)) return;
  std::unique_lock<std::mutex> lock(g_mu);
  while (!Unhung()) g_cv.wait_for(lock, std::chrono::milliseconds(5));
}

}  // namespace

EXPORT unsigned capi20_isinstalled() {
  Inside in;
  MaybeHangCall("installed-hangs");
  return Mode("not-installed") ? 0x1009 : 0;
}

EXPORT unsigned capi20_register(unsigned max_logical, unsigned max_blocks, unsigned block_size,
                                unsigned* app_id) {
  Inside in;
  MaybeHangCall("register-hangs");
  if (Mode("register-refused")) return 0x1008;
  if (max_logical != 2 || max_blocks != 7 || block_size != 2048) return 0x1007;
  std::lock_guard<std::mutex> lock(g_mu);
  ++g_registered;
  *app_id = static_cast<unsigned>(g_next_app++);
  Log("register " + std::to_string(*app_id));
  return 0;
}

EXPORT unsigned capi20_release(unsigned app_id) {
  Inside in;
  std::lock_guard<std::mutex> lock(g_mu);
  ++g_releases;
  g_incoming.clear();
  Log("release " + std::to_string(app_id));
  return app_id == 0 ? 0x1101 : 0;
}

EXPORT unsigned capi20_put_message(unsigned app_id, unsigned char* msg) {
  Inside in;
  if (Mode("put-error")) return 0x1101;
  std::lock_guard<std::mutex> lock(g_mu);
  uint16_t length = Get16(msg);
  g_sent.emplace_back(msg, msg + length);
  Log("put " + Hex(msg, length));
  if (Get16(msg + 2) != app_id) return 0x1101;
  Answer(msg);
  return 0;
}

EXPORT unsigned capi20_get_message(unsigned app_id, unsigned char** buf) {
  std::unique_lock<std::mutex> lock(g_mu);
  MaybeHang(&lock);
  if (Mode("lost")) return 0x1104;
  if (Mode("gone")) return 0x1109;
  if (Mode("get-error")) return 0x1102;
  if (g_incoming.empty()) {
#ifdef NB_DOUBLE_NO_WAIT
    return 0x1104;
#else
    // Like libcapi20: a get on an empty queue blocks (here at most 5 s).
    g_cv.wait_for(lock, std::chrono::seconds(5), [] { return !g_incoming.empty(); });
    if (g_incoming.empty()) return 0x1104;
#endif
  }
  g_current = std::move(g_incoming.front());
  g_incoming.pop_front();
  Le16(&g_current, 2, static_cast<uint16_t>(app_id));
  *buf = g_current.data();
  return 0;
}

#ifndef NB_DOUBLE_NO_WAIT
EXPORT unsigned capi20_waitformessage(unsigned, struct timeval* timeout) {
  std::unique_lock<std::mutex> lock(g_mu);
  MaybeHang(&lock);
  if (Mode("lost") || Mode("gone") || Mode("get-error")) return 0;
  auto wait = std::chrono::seconds(timeout->tv_sec) + std::chrono::microseconds(timeout->tv_usec);
  if (g_cv.wait_for(lock, wait, [] { return !g_incoming.empty(); })) return 0;
  return 0x1104;
}
#endif

EXPORT unsigned char* capi20_get_manufacturer(unsigned, unsigned char* buf) {
  Inside in;
  MaybeHangCall("manufacturer-hangs");
  if (Mode("no-manufacturer")) return nullptr;
  std::memset(buf, 0, 64);
  const char* text = Mode("other-manufacturer") ? "Other ISDN" : "Kemlo NB";
  std::memcpy(buf, text, std::strlen(text));
  return buf;
}

EXPORT unsigned char* capi20_get_version(unsigned, unsigned char* buf) {
  Inside in;
  static const unsigned char kVersion[16] = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  std::memcpy(buf, kVersion, sizeof kVersion);
  return buf;
}

EXPORT unsigned char* capi20_get_serial_number(unsigned, unsigned char* buf) {
  Inside in;
  std::memcpy(buf, "1234567", 8);
  return buf;
}

#ifndef NB_DOUBLE_INCOMPLETE
EXPORT unsigned capi20_get_profile(unsigned controller, unsigned char* buf) {
  Inside in;
  MaybeHangCall("profile-hangs");
  if (controller != 0) return 0x2002;
  // Like libcapi20 for controller 0: only the controller count is written.
  buf[0] = Mode("no-controller") ? 0 : 1;
  buf[1] = 0;
  return 0;
}
#endif

// ---- control of the test ----

// Forgets every message, count and fault state.
EXPORT void nbtest_capi_reset() {
  {
    std::lock_guard<std::mutex> lock(g_mode_mu);
    g_mode_set = false;
    g_mode.clear();
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_incoming.clear();
  g_sent.clear();
  g_unhang = false;
  g_registered = g_releases = 0;
  g_inside = g_max_inside = 0;
}

// Replaces the faults of NBCAPI_TEST_CAPI (null: back to the environment).
EXPORT void nbtest_capi_set_mode(const char* mode) {
  std::lock_guard<std::mutex> lock(g_mode_mu);
  g_mode_set = mode != nullptr;
  g_mode = mode != nullptr ? mode : "";
}

// Queues a message for the application (an indication of the device).
EXPORT void nbtest_capi_inject(const uint8_t* msg, size_t length) {
  std::lock_guard<std::mutex> lock(g_mu);
  Deliver(Bytes(msg, msg + length));
}

EXPORT size_t nbtest_capi_sent_count() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_sent.size();
}

// Copies put message `index` into `buf`; returns its length (0: no such).
EXPORT size_t nbtest_capi_sent(size_t index, uint8_t* buf, size_t capacity) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (index >= g_sent.size() || g_sent[index].size() > capacity) return 0;
  std::memcpy(buf, g_sent[index].data(), g_sent[index].size());
  return g_sent[index].size();
}

EXPORT void nbtest_capi_unhang() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_unhang = true;
  g_cv.notify_all();
}

// 0 registered, 1 released, 2 the most calls that overlapped, 3 receive calls
// blocked in "hang" now.
EXPORT int nbtest_capi_count(int what) {
  std::lock_guard<std::mutex> lock(g_mu);
  switch (what) {
    case 0: return g_registered;
    case 1: return g_releases;
    case 2: return g_max_inside;
    case 3: return g_receivers_inside;
    default: return -1;
  }
}
