// The library's global state and its lifecycle: what the initialisation entry
// point creates, in which order, and how exit saves and destroys it.
//
// One instance per process. The entry points run on the Java threads, one at
// a time (the Java program's promise); only the port object's reader thread
// runs besides them, and it reaches the call lists through the port's sinks.
// The port object is destroyed first on exit, which stops that thread before
// the lists go.
//
// Nothing here includes jni.h: the JNI skin converts the Java values and calls
// these functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/charge_list.h"
#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/system_environment.h"
#include "nbcapi/config/registry_store.h"
#include "nbcapi/config/settings.h"
#include "nbcapi/device/call_sinks.h"
#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/update/orbis_update_port.h"
#include "nbcapi/update/update_thread.h"

namespace nb {

// The model name for InitPort's first argument: 2 "Merak Duo SE", 3 "Merak
// Quattro", anything else "Datis K200 DSL".
const char* ModelName(int model);

// Results of the entry points beside their own codes.
enum EntryResult : int {
  kEntryBadArgument = -4,     // a null or too short Java argument; nothing done
  kEntryNotInitialised = -6,  // no port object (InitPort not called, or Exit done)
  kEntryException = -8,       // an exception was caught at the entry point
};

class LibraryState {
 public:
  using PortObject = COrbisPortDll;

  LibraryState() = default;
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  // Creates every global object and opens the link; returns the link's open
  // result (0 connected, 1, 2, 48, 255). Failures of the settings file, the
  // folders or the tables change nothing of the result. A second call while
  // initialised shuts the first state down as Exit does before starting again,
  // so two port objects never compete for one link.
  //
  // `com_port` 1 to 9 opens exactly that COM port instead (no CAPI, no
  // search, no question): 0 when the device there answers its
  // identification, 48 when it does not (the port is closed again),
  // otherwise the COM open's result (1 cannot be opened, 16, 32, 33, 2).
  int InitPort(int model, int com_port = 0);
  // Saves and destroys the global objects, the port object first and the
  // debug log last: -1 when it ran to its end, -8 when an exception stopped
  // it (what was not yet destroyed stays). A running MSN detection is ended
  // first, as BeendeMsnErmittlung ends it.
  int Exit();
  // 0 when the device confirmed the save request, -2 when not (the settings
  // are written all the same), -1 without a settings object.
  int SaveAllSettings();
  // 0 for 2 or 4 (stored), -1 otherwise (unchanged).
  int SetAnzahlNebenstellen(int count);

  // The objects; null while absent.
  PortObject* port() const { return port_.get(); }
  CSettings* settings() const { return settings_.get(); }
  CSystemEnvironment* environment() const { return environment_.get(); }
  CChargeList* charges() const { return charges_.get(); }
  CIncomingCallList* calls() const { return calls_.get(); }
  CAddrBook* addr_book() const { return addr_book_.get(); }
  // The registry store, once InitPort has given it the model's base key; it
  // then lives until the library is unloaded (null before).
  CRegistryStore* registry() const { return registry_ready_ ? &RegistryStore() : nullptr; }

  // The number of extensions the configurator works with: 2 or 4.
  int extensions() const { return extensions_; }
  const std::string& model_name() const { return model_name_; }
  // Set while MSN detection runs.
  bool detection_active = false;
  // The update file last loaded in this process (empty until then).
  std::string last_update_file;

  // The address book slot of the address book entry points.
  void SetAddrBook(std::unique_ptr<CAddrBook> book);

  // The update worker slot (update_worker_slot.cc); null while empty.
  CUpdateThread* update_worker() const { return update_.get(); }
  // The port adapter a new worker runs over; null without a port object.
  UpdatePort* update_port();
  // Ends the worker in the slot first (EndUpdateWorker), then keeps `worker`.
  void SetUpdateWorker(std::unique_ptr<CUpdateThread> worker);
  // Empties the slot. A worker still running (waiting for the device's
  // restart, say) is asked to stop at its next step. One that has not ended
  // within a second is kept aside, still owned, and joined before the next
  // worker starts and on Exit before the port goes: it is never destroyed
  // while its thread runs, and the entry point does not wait for its step.
  void EndUpdateWorker();
  // Joins and destroys the workers kept aside (each ends within its step).
  void JoinStoppedWorkers();

 private:
  // Hands the port's calls and charges to the two lists (reader thread).
  class ListSinks : public IncomingCallSink, public ChargeSink {
   public:
    explicit ListSinks(LibraryState* state) : state_(state) {}
    void AddIncomingCall(const CIncomingCall& call) override;
    void AddCharge(const CChargeRecord& charge) override;

   private:
    LibraryState* state_;
  };

  void Create(int model);
  // InitPort on exactly COM<com_port>.
  int OpenChosenPort(int com_port);

  ListSinks sinks_{this};

  std::unique_ptr<PortObject> port_;
  std::unique_ptr<CSystemEnvironment> environment_;
  std::unique_ptr<CSettings> settings_;
  std::unique_ptr<CDebugLog> log_;
  std::unique_ptr<CChargeList> charges_;
  std::unique_ptr<CIncomingCallList> calls_;
  std::unique_ptr<CAddrBook> addr_book_;
  // Declared after the port: the worker runs over the adapter, the adapter
  // over the port, and Exit ends the worker before the port goes.
  std::unique_ptr<COrbisUpdatePort> update_port_;
  std::unique_ptr<CUpdateThread> update_;
  std::vector<std::unique_ptr<CUpdateThread>> stopped_workers_;
  bool registry_ready_ = false;
  bool initialised_ = false;
  int extensions_ = 2;
  std::string model_name_;
};

// The process's one state.
LibraryState& Library();

}  // namespace nb
