// nbctl's device verbs: ident, get RECORD, set RECORD JSON, watch.
//
// Records are named after their commands in lower case without prefix and
// printed as JSON objects whose keys are the records' field names. `set`
// reads the record first and changes only the fields the JSON names.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "nbcapi/common/json.h"
#include "nbcapi/platform/clock.h"
#include "tools/address_book_file.h"
#include "tools/call_notifier.h"
#include "tools/device_link.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

using Switches = COrbisPort::Switches;

// For Switches this plain overload wins over the template below, so the elements go to Json as
// uint32_t.
Json ArrayJson(const Switches& v) {
  Json a = Json::Array();
  for (uint32_t x : v) a.Push(Json(x));
  return a;
}

template <typename T, size_t N>
Json ArrayJson(const std::array<T, N>& v) {
  Json a = Json::Array();
  for (const auto& x : v) a.Push(Json(x));
  return a;
}

// Copies the array member `key` of `in` into `out` where given; false when it
// is there but not an array of the right kind and length.
template <typename T, size_t N>
bool TakeArray(const Json& in, const char* key, std::array<T, N>* out, std::string* error) {
  // A missing key counts as success and leaves *out as it was. The record setters build on this:
  // they fill *out from the device first, so fields the JSON leaves out are written back
  // unchanged.
  const Json* v = in.Find(key);
  if (v == nullptr) return true;
  if (!v->IsArray() || v->size() != N) {
    *error = std::string(key) + " must be an array of " + std::to_string(N);
    return false;
  }
  // Elements are stored as they are checked, so a bad third element leaves the first two already
  // replaced. Callers must drop the record when this returns false, and the setters below do so by
  // returning before they write.
  for (size_t i = 0; i < N; ++i) {
    const Json& e = (*v)[i];
    // Must be decided at compile time: both branches assign to the same element, and a text would
    // not compile for a numeric T.
    if constexpr (std::is_same_v<T, std::string>) {
      if (!e.IsString()) {
        *error = std::string(key) + " must hold texts";
        return false;
      }
      (*out)[i] = e.AsString();
    } else {
      // Booleans are taken as well, so [true, false, 1, 0] is stored as 1, 0, 1, 0.
      if (!e.IsInt() && !e.IsBool()) {
        *error = std::string(key) + " must hold numbers";
        return false;
      }
      (*out)[i] = static_cast<T>(e.IsBool() ? (e.AsBool() ? 1 : 0) : e.AsInt());
    }
  }
  return true;
}

// Follows the same contract as TakeArray: a missing key is success and leaves *out alone, a wrong
// type sets *error and returns false.
bool TakeText(const Json& in, const char* key, std::string* out, std::string* error) {
  const Json* v = in.Find(key);
  if (v == nullptr) return true;
  if (!v->IsString()) {
    *error = std::string(key) + " must be a text";
    return false;
  }
  *out = v->AsString();
  return true;
}

// A record: how to read it into JSON, and how to write JSON over it.
struct RecordAccess {
  // Returns false when the device could not be read; *out is assigned only on success.
  std::function<bool(COrbisPortDll&, Json*)> get;
  // Null for records the device only reports.
  std::function<bool(COrbisPortDll&, const Json&, std::string*)> set;
};

// Builds the access pair for records that are a single Switches array, given the port's getter and
// setter and the JSON key. The lambdas keep the `field` pointer and live in the static map, so it
// must point to a string literal or something else that lasts as long as the program.
RecordAccess SwitchRecord(
    bool (COrbisPort::*get)(Switches*, size_t),
    bool (COrbisPort::*set)(const Switches&, size_t), const char* field) {
  return {[=](COrbisPortDll& p, Json* out) {
            Switches v{};
            if (!(p.*get)(&v, 4)) return false;
            *out = Json::Object().Set(field, ArrayJson(v));
            return true;
          },
          [=](COrbisPortDll& p, const Json& in, std::string* error) {
            Switches v{};
            // The current values come first, so an object without `field` writes back what was
            // read.
            if (!(p.*get)(&v, 4)) return false;
            if (!TakeArray(in, field, &v, error)) return false;
            return (p.*set)(v, 4);
          }};
}

// The table is built on the first call and shared afterwards. Being a std::map it is sorted by
// name, and that is also the order in which the names are listed for the user. A new record needs
// only an entry here: get, set and the usage texts all work from this table.
const std::map<std::string, RecordAccess>& Records() {
  static const std::map<std::string, RecordAccess> records = {
      {"msn",
       {[](COrbisPortDll& p, Json* out) {
          MsnAssignmentRecord r;
          if (!p.GetMSN(&r)) return false;
          Json table = Json::Array();
          // One inner array per row, so cell (1, 2) is MsnTable[1][2] in the JSON.
          for (int e = 0; e < 4; ++e) {
            Json cells = Json::Array();
            for (int s = 0; s < 3; ++s) cells.Push(Json(r.Cell(e, s)));
            table.Push(cells);
          }
          *out = Json::Object().Set("MsnTable", table);
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          MsnAssignmentRecord r;
          if (!p.GetMSN(&r)) return false;
          const Json* table = in.Find("MsnTable");
          // Unlike TakeArray this handles the nested table itself, but the rule is the same:
          // without the key the table just read is written back.
          if (table != nullptr) {
            if (!table->IsArray() || table->size() != 4) {
              *error = "MsnTable must be 4 arrays of 3 texts";
              return false;
            }
            // Rows are copied as they are checked. A wrong third row returns before SetMSN, so the
            // two rows already copied never reach the device.
            for (int e = 0; e < 4; ++e) {
              const Json& cells = (*table)[e];
              if (!cells.IsArray() || cells.size() != 3) {
                *error = "MsnTable must be 4 arrays of 3 texts";
                return false;
              }
              for (int s = 0; s < 3; ++s) r.SetCell(e, s, cells[s].AsString());
            }
          }
          return p.SetMSN(r);
        }}},
      {"prefereddialtone", SwitchRecord(&COrbisPort::GetPreferedDialtone,
                                        &COrbisPort::SetPreferedDialtone, "PreferedDialtones")},
      {"ringcircuit",
       SwitchRecord(&COrbisPort::GetRingCircuit, &COrbisPort::SetRingCircuit, "RingCircuit")},
      {"callwaitingtone",
       {[](COrbisPortDll& p, Json* out) {
          // Written out instead of using SwitchRecord, because this getter and its setter are
          // called without the count that SwitchRecord passes.
          Switches v{};
          if (!p.GetCallWaitingTone(&v)) return false;
          *out = Json::Object().Set("CallWaitingTone", ArrayJson(v));
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          Switches v{};
          if (!p.GetCallWaitingTone(&v)) return false;
          if (!TakeArray(in, "CallWaitingTone", &v, error)) return false;
          return p.SetCallWaitingTone(v);
        }}},
      {"hotdiallist",
       {[](COrbisPortDll& p, Json* out) {
          HotDialListRecord r;
          if (!p.GetHotDialList(&r)) return false;
          *out = Json::Object().Set("HotDialList", ArrayJson(r.numbers));
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          HotDialListRecord r;
          // Reading first keeps the list intact when the JSON has no "HotDialList". When the key
          // is present it must give the whole list, as TakeArray refuses any other length.
          if (!p.GetHotDialList(&r)) return false;
          if (!TakeArray(in, "HotDialList", &r.numbers, error)) return false;
          return p.SetHotDialList(r);
        }}},
      {"divertdata",
       {[](COrbisPortDll& p, Json* out) {
          DivertDataRecord r;
          if (!p.GetDivertData(&r, 4)) return false;
          *out = Json::Object()
                     .Set("DivertType", ArrayJson(r.DivertType))
                     .Set("DivertNumber", ArrayJson(r.DivertNumber));
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          DivertDataRecord r;
          if (!p.GetDivertData(&r, 4)) return false;
          // The || stops at the first bad field, so *error names that one and nothing is written.
          // With only "DivertType" given, the numbers read above go back unchanged.
          if (!TakeArray(in, "DivertType", &r.DivertType, error) ||
              !TakeArray(in, "DivertNumber", &r.DivertNumber, error)) {
            return false;
          }
          return p.SetDivertData(r, 4);
        }}},
      {"clipclir",
       {[](COrbisPortDll& p, Json* out) {
          ClipClirRecord r;
          if (!p.GetCLIPCLIR(&r)) return false;
          *out = Json::Object()
                     .Set("CLIP", ArrayJson(r.CLIP))
                     .Set("CLIR", ArrayJson(r.CLIR))
                     .Set("COLP", ArrayJson(r.COLP))
                     .Set("COLR", ArrayJson(r.COLR));
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          ClipClirRecord r;
          if (!p.GetCLIPCLIR(&r)) return false;
          // Each of the four arrays may be left out by itself; {"CLIR": [...]} changes that one
          // and returns the other three as read.
          if (!TakeArray(in, "CLIP", &r.CLIP, error) || !TakeArray(in, "CLIR", &r.CLIR, error) ||
              !TakeArray(in, "COLP", &r.COLP, error) || !TakeArray(in, "COLR", &r.COLR, error)) {
            return false;
          }
          return p.SetCLIPCLIR(r);
        }}},
      {"misc",
       {[](COrbisPortDll& p, Json* out) {
          MiscRecord r;
          if (!p.GetMisc(&r)) return false;
          *out = Json::Object()
                     .Set("CallWaitingToneType", ArrayJson(r.CallWaitingToneType))
                     .Set("RingSignalType", ArrayJson(r.RingSignalType))
                     .Set("FlashType", ArrayJson(r.FlashType))
                     .Set("MiscSwitch1", ArrayJson(r.MiscSwitch1))
                     .Set("MiscSwitch2", ArrayJson(r.MiscSwitch2))
                     .Set("Text1", r.Text1())
                     .Set("Text2", r.Text2());
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          MiscRecord r;
          if (!p.GetMisc(&r)) return false;
          // The texts are reached through accessors and not as plain members, so they are parsed
          // into locals and handed to SetMisc separately.
          std::string t1 = r.Text1(), t2 = r.Text2();
          if (!TakeArray(in, "CallWaitingToneType", &r.CallWaitingToneType, error) ||
              !TakeArray(in, "RingSignalType", &r.RingSignalType, error) ||
              !TakeArray(in, "FlashType", &r.FlashType, error) ||
              !TakeArray(in, "MiscSwitch1", &r.MiscSwitch1, error) ||
              !TakeArray(in, "MiscSwitch2", &r.MiscSwitch2, error) ||
              !TakeText(in, "Text1", &t1, error) || !TakeText(in, "Text2", &t2, error)) {
            return false;
          }
          // A pointer is passed only for a text the JSON names: {"Text1": "Hi"} gives &t1 and a
          // null second pointer. So the values t1 and t2 were seeded with are not sent for absent
          // keys.
          return p.SetMisc(r, in.Find("Text1") ? &t1 : nullptr, in.Find("Text2") ? &t2 : nullptr);
        }}},
      {"ringlock",
       {[](COrbisPortDll& p, Json* out) {
          std::array<uint8_t, 41> raw{};
          if (!p.GetRingLock(&raw)) return false;
          // Decoding starts at the second byte: the 41 bytes read are one leading byte and the 40
          // that make up the record.
          RingLockRecord r = RingLockRecord::Decode(raw.data() + 1, 40);
          *out = Json::Object()
                     .Set("RingLock", ArrayJson(r.RingLock))
                     .Set("StartHour", ArrayJson(r.StartHour))
                     .Set("StartMinute", ArrayJson(r.StartMinute))
                     .Set("EndHour", ArrayJson(r.EndHour))
                     .Set("EndMinute", ArrayJson(r.EndMinute));
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          std::array<uint8_t, 41> raw{};
          if (!p.GetRingLock(&raw)) return false;
          // Reading yields raw bytes while SetRingLock takes the decoded record, so the answer is
          // decoded before the JSON is laid over it. The offset of 1 must match the one in the
          // getter.
          RingLockRecord r = RingLockRecord::Decode(raw.data() + 1, 40);
          if (!TakeArray(in, "RingLock", &r.RingLock, error) ||
              !TakeArray(in, "StartHour", &r.StartHour, error) ||
              !TakeArray(in, "StartMinute", &r.StartMinute, error) ||
              !TakeArray(in, "EndHour", &r.EndHour, error) ||
              !TakeArray(in, "EndMinute", &r.EndMinute, error)) {
            return false;
          }
          return p.SetRingLock(r);
        }}},
      {"chargescore",
       {[](COrbisPortDll& p, Json* out) {
          std::array<uint8_t, 611> raw{};
          if (!p.GetChargeScore(&raw)) return false;
          // Decodes bytes 1 to 226 of the 611 read; the leading byte is skipped and the rest is
          // not looked at here.
          ChargeScoreRecord r = ChargeScoreRecord::Decode(raw.data() + 1, 226);
          Json months = Json::Array();
          // Month is an array of arrays, so each inner one is converted by itself and "Month"
          // becomes a nested JSON array.
          for (const auto& m : r.Month) months.Push(ArrayJson(m));
          *out = Json::Object()
                     .Set("Total", ArrayJson(r.Total))
                     .Set("CurrentMonth", Json(static_cast<int>(r.CurrentMonth)))
                     .Set("Month", months);
          return true;
        },
        nullptr}},
      {"externaldiversion",
       {[](COrbisPortDll& p, Json* out) {
          // Reports collected earlier would otherwise be mixed with the answers to this request.
          p.ClearCollectedDiversions();
          Progress progress("externaldiversion");
          progress.Show("waiting for the device's reports (14 s)");
          // On this early return the destructor of `progress` ends the line, so the error message
          // that follows does not land on the progress text.
          if (!p.GetExternalDiversion()) return false;
          progress.Done();
          DiversionRecord d = p.CollectedDiversions();
          Json list = Json::Array();
          for (int i = 0; i < DiversionRecord::kExternal; ++i) {
            // An entry is left out only when it has neither a number nor a type; one with an empty
            // number and type 2 is still listed.
            if (d.ExtServedNumber[i].empty() && d.ExtDivertType[i] == 0) continue;
            list.Push(Json::Object()
                          .Set("ExtServedNumber", d.ExtServedNumber[i])
                          .Set("ExtDivertNumber", d.ExtDivertNumber[i])
                          .Set("ExtDivertType", Json(d.ExtDivertType[i])));
          }
          *out = Json::Object().Set("ExternalDiversions", list);
          return true;
        },
        [](COrbisPortDll& p, const Json& in, std::string* error) {
          // This setter does not read the device first. The JSON describes one diversion, not the
          // list that get prints, and a text left out is sent as an empty string.
          std::string msn, target;
          if (!TakeText(in, "ExtServedNumber", &msn, error) ||
              !TakeText(in, "ExtDivertNumber", &target, error)) {
            return false;
          }
          const Json* type = in.Find("ExtDivertType");
          // The type has no current value to fall back on, so it is required, and a boolean is not
          // taken for a number here.
          if (type == nullptr || !type->IsInt()) {
            *error = "ExtDivertType (0 to 6) is needed";
            return false;
          }
          return p.SetExtDivertData(msn, target, static_cast<uint32_t>(type->AsInt()), 500);
        }}},
  };
  return records;
}

std::string RecordNames() {
  std::string names;
  // The separator goes before each name but the first, so the list has no trailing comma.
  for (const std::string& name : DeviceRecordNames()) names += (names.empty() ? "" : ", ") + name;
  return names;
}

int RunIdent(const Args& args) {
  if (!args.words.empty()) return UsageError("ident takes no arguments");
  // Left unset on purpose of the call below: OpenDevice stores a status before doing anything
  // else, so rc is valid whenever it returns null.
  int rc;
  auto port = OpenDevice(args, &rc);
  if (!port) return rc;
  std::string text;
  if (!port->Ident(&text, false)) {
    std::fprintf(stderr, "nbctl: the device did not identify itself\n");
    return kExitFailed;
  }
  std::printf("%s\n", text.c_str());
  return kExitOk;
}

int RunGet(const Args& args) {
  if (args.words.size() != 1) return UsageError("get RECORD (" + RecordNames() + ")");
  // The name is looked up before the device is opened, so a typing error is reported without
  // touching the port.
  auto it = Records().find(args.words[0]);
  if (it == Records().end()) return UsageError("unknown record " + args.words[0] + " (" + RecordNames() + ")");
  int rc;
  auto port = OpenDevice(args, &rc);
  if (!port) return rc;
  Json out;
  // `out` is printed only after a successful read. Errors go to standard error, which leaves
  // standard output with nothing but the JSON.
  if (!it->second.get(*port, &out)) {
    std::fprintf(stderr, "nbctl: reading %s failed\n", args.words[0].c_str());
    return kExitFailed;
  }
  std::printf("%s\n", out.Pretty().c_str());
  return kExitOk;
}

int RunSet(const Args& args) {
  if (args.words.size() != 2) return UsageError("set RECORD JSON");
  auto it = Records().find(args.words[0]);
  if (it == Records().end()) return UsageError("unknown record " + args.words[0] + " (" + RecordNames() + ")");
  // An empty std::function, made from the nullptr in the table, tests as false and marks a
  // read-only record.
  if (!it->second.set) return UsageError(args.words[0] + " is read only");
  Json in;
  std::string error;
  // Valid JSON that is not an object, such as [1, 2], is refused too. It leaves no parser message,
  // hence the text "not an object".
  if (!Json::Parse(args.words[1], &in, &error) || !in.IsObject()) {
    return UsageError("malformed JSON: " + (error.empty() ? std::string("not an object") : error));
  }
  int rc;
  auto port = OpenDevice(args, &rc);
  if (!port) return rc;
  if (!it->second.set(*port, in, &error)) {
    // The setters report two kinds of failure by the same false. A filled `error` means the JSON
    // did not fit and gives a usage error; an empty one means that the device could not be read or
    // written.
    if (!error.empty()) return UsageError(error);
    std::fprintf(stderr, "nbctl: writing %s failed\n", args.words[0].c_str());
    return kExitFailed;
  }
  return kExitOk;
}

// Prints every call, charge and diversion report as one JSON line until
// interrupted (or for the given number of seconds).
class WatchPrinter : public IncomingCallSink, public ChargeSink {
 public:
  // Calls go to `notifier` too, when given.
  explicit WatchPrinter(CallNotifier* notifier) : notifier_(notifier) {}

  void AddIncomingCall(const CIncomingCall& c) override {
    if (notifier_ != nullptr) notifier_->Add(c);
    Print(Json::Object()
              .Set("event", "call")
              .Set("slot", Json(c.slot))
              .Set("number", c.number)
              .Set("time", Time(c.time)));
  }
  void AddCharge(const CChargeRecord& c) override {
    Print(Json::Object()
              .Set("event", "charge")
              .Set("slot", Json(c.slot))
              .Set("number", c.number)
              .Set("units", Json(c.units))
              .Set("duration", Json(c.duration))
              .Set("time", Time(c.time)));
  }

 private:
  static std::string Time(const LocalTime& t) {
    char s[32];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return s;
  }
  void Print(const Json& j) {
    std::lock_guard<std::mutex> lock(mu_);
    std::printf("%s\n", j.Dump().c_str());
    std::fflush(stdout);
  }
  CallNotifier* notifier_;
  std::mutex mu_;
};

// Set by the signal handlers and polled by RunWatch. volatile sig_atomic_t is a type the language
// lets a handler write to.
volatile std::sig_atomic_t g_stop = 0;

const char kWatchUsage[] = "watch [SECONDS] [--notify [--book BOOK.dbf]]";

int RunWatch(const Args& args) {
  std::vector<std::string> words = args.words;
  bool notify = false;
  for (auto it = words.begin(); it != words.end();) {
    if (*it == "--notify") {
      notify = true;
      it = words.erase(it);
    } else {
      ++it;
    }
  }
  std::string book;
  bool book_given = std::find(words.begin(), words.end(), "--book") != words.end();
  if (book_given && !notify) return UsageError("--book belongs to --notify");
  if (notify) {
    book = TakeAddressBook(&words, false);
    if (book.empty() && book_given) return kExitUsage;
    if (book.empty()) std::fprintf(stderr, "nbctl: callers are notified without names\n");
  }
  long seconds = -1;
  if (words.size() == 1) {
    char* end = nullptr;
    seconds = std::strtol(words[0].c_str(), &end, 10);
    if (*end != '\0' || seconds < 0) return UsageError(kWatchUsage);
  } else if (!words.empty()) {
    return UsageError(kWatchUsage);
  }
  std::unique_ptr<CallNotifier> notifier;
  if (notify && (notifier = CallNotifier::Create(book)) == nullptr) return kExitFailed;
  int rc;
  auto port = OpenDevice(args, &rc);
  if (!port) return rc;
  WatchPrinter printer(notifier.get());
  port->SetIncomingCallSink(&printer);
  port->SetChargeSink(&printer);
  std::fprintf(stderr, "watching; Ctrl-C ends\n");
  std::signal(SIGINT, [](int) { g_stop = 1; });
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  Deadline end(seconds < 0 ? -1 : seconds * 1000);
  while (!g_stop && !end.Expired()) {
    Clock::SleepMs(50);
    if (notifier) notifier->ShowPending();
  }
  port->CloseLink();
  if (notifier) notifier->ShowPending();
  return kExitOk;
}

}  // namespace

// Takes the names straight from the table's keys, in sorted order, so the list cannot drift from
// what get accepts.
std::vector<std::string> DeviceRecordNames() {
  std::vector<std::string> names;
  for (const auto& entry : Records()) names.push_back(entry.first);
  return names;
}

NB_NBCTL_VERB(ident, "[--port COMn | --capi] ident", RunIdent);
NB_NBCTL_VERB(get, "[--port COMn | --capi] get RECORD", RunGet);
NB_NBCTL_VERB(set, "[--port COMn | --capi] set RECORD JSON", RunSet);
NB_NBCTL_VERB(watch, "[--port COMn | --capi] watch [SECONDS] [--notify [--book BOOK.dbf]]",
              RunWatch);

}  // namespace nb::tool
