#include "nbcapi/platform/registry_hive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <iterator>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/mutex.h"

namespace nb {
namespace {

std::mutex g_reporter_mu;
std::function<void(const std::string&)> g_reporter;

void Report(const std::string& line) {
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard<std::mutex> lock(g_reporter_mu);
    reporter = g_reporter;
  }
  if (reporter) {
    reporter(line);
  } else {
    std::cerr << line << std::endl;
  }
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

long CodeForErrno(int err) {
  if (err == EACCES || err == EPERM || err == EROFS) return kRegAccessDenied;
  return kRegIoFailed;
}

// Splits a key path into its components; empty components (doubled or
// trailing backslashes) are skipped. False for a component the hive cannot
// hold.
bool SplitPath(std::string_view path, std::vector<std::string>* parts) {
  parts->clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t bs = path.find('\\', start);
    if (bs == std::string_view::npos) bs = path.size();
    std::string_view part = path.substr(start, bs - start);
    if (!part.empty()) {
      if (!IsValidKeyName(part)) return false;
      parts->emplace_back(part);
    }
    start = bs + 1;
  }
  return true;
}

std::string JoinPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out.push_back('\\');
    out += p;
  }
  return out;
}

HiveKey* Navigate(const HiveKey& root, const std::vector<std::string>& parts) {
  HiveKey* key = const_cast<HiveKey*>(&root);
  for (const std::string& p : parts) {
    key = key->Find(p);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// One hive file as this process sees it.
class Hive {
 public:
  explicit Hive(HiveRoot root) : root_(root) {}

  // Runs `fn` on the current content.
  template <typename Fn>
  long Read(Fn fn) {
    MutexLock lock(&mu_);
    WaitForOtherThreadsBatch();
    if (batch_depth_ == 0 || batch_error_ != kRegOk) {
      long rc = Load(HivePath(root_), /*locked=*/false);
      if (rc != kRegOk) return rc;
    }
    return fn(static_cast<const HiveKey&>(tree_));
  }

  // Runs `fn(tree, &changed)` on the content read under the file lock and
  // writes the file when it reports a change.
  template <typename Fn>
  long Write(Fn fn) {
    MutexLock lock(&mu_);
    WaitForOtherThreadsBatch();
    if (batch_depth_ > 0) {
      if (batch_error_ != kRegOk) return batch_error_;
      bool changed = false;
      long rc = fn(tree_, &changed);
      batch_dirty_ = batch_dirty_ || changed;
      return rc;
    }
    std::string path = HivePath(root_);
    std::unique_ptr<FileLock> file_lock;
    long rc = LockForWriting(path, &file_lock);
    if (rc != kRegOk) return rc;
    rc = Load(path, /*locked=*/true);
    if (rc != kRegOk) return rc;
    bool changed = false;
    rc = fn(tree_, &changed);
    if (changed) {
      long wrc = Store(path);
      if (rc == kRegOk) rc = wrc;
    }
    return rc;
  }

  long CheckWritable() {
    std::string path = HivePath(root_);
    return !path.empty() && IsWritablePath(path) ? kRegOk : kRegAccessDenied;
  }

  void BeginBatch() {
    MutexLock lock(&mu_);
    WaitForOtherThreadsBatch();
    batch_owner_ = std::this_thread::get_id();
    if (batch_depth_++ > 0) return;
    batch_path_ = HivePath(root_);
    batch_dirty_ = false;
    batch_error_ = LockForWriting(batch_path_, &batch_lock_);
    if (batch_error_ == kRegOk) batch_error_ = Load(batch_path_, /*locked=*/true);
  }

  long EndBatch() {
    MutexLock lock(&mu_);
    if (batch_depth_ == 0 || --batch_depth_ > 0) return batch_error_;
    long rc = batch_error_;
    if (rc == kRegOk && batch_dirty_) rc = Store(batch_path_);
    batch_lock_.reset();
    batch_error_ = kRegOk;
    batch_done_.notify_all();
    return rc;
  }

 private:
  // A batch belongs to the thread that began it; the others wait for its end.
  void WaitForOtherThreadsBatch() REQUIRES(mu_) {
    while (batch_depth_ > 0 && batch_owner_ != std::this_thread::get_id()) batch_done_.wait(mu_);
  }

  mode_t FileMode() const { return root_ == HiveRoot::kCurrentUser ? 0600 : 0644; }
  mode_t DirMode() const { return root_ == HiveRoot::kCurrentUser ? 0700 : 0755; }

  long LockForWriting(const std::string& path, std::unique_ptr<FileLock>* file_lock)
      REQUIRES(mu_) {
    if (path.empty() || !IsWritablePath(path)) return kRegAccessDenied;
    int err = MakeDirectories(DirName(path), DirMode());
    if (err != 0) return CodeForErrno(err);
    *file_lock = std::make_unique<FileLock>(path + ".lock", FileMode());
    if ((*file_lock)->error() != 0) return CodeForErrno((*file_lock)->error());
    return kRegOk;
  }

  // Brings `tree_` up to the file's content.
  long Load(const std::string& path, bool locked) REQUIRES(mu_) {
    std::string bytes;
    int err = path.empty() ? ENOENT : ReadWholeFile(path, &bytes);
    if (err == ENOENT) {
      bytes.clear();
    } else if (err != 0) {
      cache_valid_ = false;
      return CodeForErrno(err);
    }
    if (cache_valid_ && path == cached_path_ && bytes == cached_bytes_) return kRegOk;
    HiveKey fresh;
    std::string error;
    if (ParseHive(bytes, HiveRootName(root_), &fresh, &error)) {
      tree_.values.swap(fresh.values);
      tree_.subkeys.swap(fresh.subkeys);
      cached_path_ = path;
      cached_bytes_ = std::move(bytes);
      cache_valid_ = true;
      return kRegOk;
    }
    cache_valid_ = false;
    if (!locked) {
      // Move it aside under the lock, so that no writer replaces it meanwhile.
      std::unique_ptr<FileLock> file_lock;
      if (LockForWriting(path, &file_lock) != kRegOk) {
          ReportStuck(path, bytes, error);
        return kRegBadDb;
      }
      return Load(path, /*locked=*/true);
    }
    std::string aside = MoveAside(path);
    if (aside.empty()) {
      ReportStuck(path, bytes, error);
      return kRegBadDb;
    }
    Report("registry hive " + path + " cannot be read (" + error + "); it was kept as " + aside +
           " and a new hive begins");
    tree_.values.clear();
    tree_.subkeys.clear();
    cached_path_ = path;
    cached_bytes_.clear();
    cache_valid_ = true;
    return kRegOk;
  }

  // Reports a hive that stays unreadable once, not at every operation.
  void ReportStuck(const std::string& path, const std::string& bytes, const std::string& error)
      REQUIRES(mu_) {
    if (stuck_path_ == path && stuck_bytes_ == bytes) return;
    stuck_path_ = path;
    stuck_bytes_ = bytes;
    Report("registry hive " + path + " cannot be read (" + error +
           ") and cannot be moved aside; it is left as it is");
  }

  // Renames a hive that cannot be parsed to a name of its own; empty on failure.
  static std::string MoveAside(const std::string& path) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm_now;
    gmtime_r(&now, &tm_now);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm_now);
    for (int n = 0; n < 100; ++n) {
      std::string aside = path + ".bad-" + stamp + "-" + std::to_string(getpid());
      if (n > 0) aside += "-" + std::to_string(n);
      if (::link(path.c_str(), aside.c_str()) == 0) {
        ::unlink(path.c_str());
        return aside;
      }
      if (errno != EEXIST) {
        if (::access(aside.c_str(), F_OK) != 0 && ::rename(path.c_str(), aside.c_str()) == 0) {
          return aside;
        }
        return std::string();
      }
    }
    return std::string();
  }

  long Store(const std::string& path) REQUIRES(mu_) {
    std::string text = FormatHive(tree_, HiveRootName(root_));
    int err = ReplaceFileAtomically(path, text, FileMode());
    if (err != 0) {
      cache_valid_ = false;  // tree_ now differs from the file
      return CodeForErrno(err);
    }
    cached_path_ = path;
    cached_bytes_ = std::move(text);
    cache_valid_ = true;
    return kRegOk;
  }

  const HiveRoot root_;
  Mutex mu_;
  HiveKey tree_ GUARDED_BY(mu_);
  bool cache_valid_ GUARDED_BY(mu_) = false;
  std::string cached_path_ GUARDED_BY(mu_);
  std::string cached_bytes_ GUARDED_BY(mu_);
  int batch_depth_ GUARDED_BY(mu_) = 0;
  bool batch_dirty_ GUARDED_BY(mu_) = false;
  long batch_error_ GUARDED_BY(mu_) = kRegOk;
  std::string batch_path_ GUARDED_BY(mu_);
  std::unique_ptr<FileLock> batch_lock_ GUARDED_BY(mu_);
  std::thread::id batch_owner_ GUARDED_BY(mu_);
  std::condition_variable_any batch_done_;
  std::string stuck_path_ GUARDED_BY(mu_);
  std::string stuck_bytes_ GUARDED_BY(mu_);
};

Hive& HiveFor(HiveRoot root) {
  static Hive* user = new Hive(HiveRoot::kCurrentUser);      // never destroyed:
  static Hive* machine = new Hive(HiveRoot::kLocalMachine);  // used until exit
  return root == HiveRoot::kCurrentUser ? *user : *machine;
}

}  // namespace

std::string HivePath(HiveRoot root) {
  if (root == HiveRoot::kLocalMachine) {
    std::string p = Env("NBCAPI_MACHINE_HIVE");
    return p.empty() ? std::string("/etc/Kemlo/registry.reg") : p;
  }
  std::string p = Env("NBCAPI_USER_HIVE");
  if (!p.empty()) return p;
  // Relative folders are ignored, as the XDG rules say; without any absolute
  // folder there is no per-user hive (never one at the root).
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    std::string home = Env("HOME");
    if (home.empty() || home[0] != '/') return std::string();
    config = home + "/.config";
  }
  return config + "/Kemlo/registry.reg";
}

void SetHiveReporter(std::function<void(const std::string&)> reporter) {
  std::lock_guard<std::mutex> lock(g_reporter_mu);
  g_reporter = std::move(reporter);
}

long RegKey::Open(HiveRoot root, std::string_view path, RegAccess access, RegKey* key) {
  *key = RegKey();
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return kRegInvalidParameter;
  Hive& hive = HiveFor(root);
  if (access == RegAccess::kWrite && hive.CheckWritable() != kRegOk) return kRegAccessDenied;
  long rc = hive.Read([&](const HiveKey& tree) {
    return Navigate(tree, parts) != nullptr ? kRegOk : kRegNotFound;
  });
  if (rc != kRegOk) return rc;
  key->root_ = root;
  key->path_ = JoinPath(parts);
  key->access_ = access;
  key->valid_ = true;
  return kRegOk;
}

long RegKey::Create(HiveRoot root, std::string_view path, RegKey* key, bool* created) {
  *key = RegKey();
  if (created != nullptr) *created = false;
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return kRegInvalidParameter;
  bool made = false;
  long rc = HiveFor(root).Write([&](HiveKey& tree, bool* changed) {
    HiveKey* k = &tree;
    for (const std::string& p : parts) {
      HiveKey* next = k->Find(p);
      if (next == nullptr) {
        next = k->FindOrAdd(p);
        made = true;
      }
      k = next;
    }
    *changed = made;
    return kRegOk;
  });
  if (rc != kRegOk) return rc;
  if (created != nullptr) *created = made;
  key->root_ = root;
  key->path_ = JoinPath(parts);
  key->access_ = RegAccess::kWrite;
  key->valid_ = true;
  return kRegOk;
}

template <typename Fn>
long RegKey::ReadOpened(Fn fn) const {
  if (!valid_) return kRegKeyDeleted;
  std::vector<std::string> parts;
  SplitPath(path_, &parts);
  return HiveFor(root_).Read([&](const HiveKey& tree) {
    const HiveKey* k = Navigate(tree, parts);
    return k == nullptr ? kRegKeyDeleted : fn(*k);
  });
}

template <typename Fn>
long RegKey::WriteOpened(Fn fn) const {
  if (!valid_) return kRegKeyDeleted;
  if (access_ != RegAccess::kWrite) return kRegAccessDenied;
  std::vector<std::string> parts;
  SplitPath(path_, &parts);
  return HiveFor(root_).Write([&](HiveKey& tree, bool* changed) {
    HiveKey* k = Navigate(tree, parts);
    return k == nullptr ? kRegKeyDeleted : fn(*k, changed);
  });
}

long RegKey::QueryValue(std::string_view name, uint32_t* type, std::string* data) const {
  data->clear();
  return ReadOpened([&](const HiveKey& k) {
    auto it = k.values.find(FoldName(name));
    if (it == k.values.end()) return kRegNotFound;
    if (type != nullptr) *type = it->second.type;
    *data = it->second.data;
    return kRegOk;
  });
}

long RegKey::SetValue(std::string_view name, uint32_t type, std::string_view data) const {
  if (valid_ && !IsValidValueName(name)) return kRegInvalidParameter;
  return WriteOpened([&](HiveKey& k, bool* changed) {
    std::string folded = FoldName(name);
    auto it = k.values.find(folded);
    if (it != k.values.end() && it->second.type == type && it->second.data == data) {
      return kRegOk;  // already so: the file stays as it is
    }
    HiveValue& v = k.values[folded];
    if (it == k.values.end()) v.name = std::string(name);
    v.type = type;
    v.data = std::string(data);
    *changed = true;
    return kRegOk;
  });
}

long RegKey::DeleteValue(std::string_view name) const {
  return WriteOpened([&](HiveKey& k, bool* changed) {
    if (k.values.erase(FoldName(name)) == 0) return kRegNotFound;
    *changed = true;
    return kRegOk;
  });
}

long RegKey::EnumKey(uint32_t index, std::string* name) const {
  name->clear();
  return ReadOpened([&](const HiveKey& k) {
    if (index >= k.subkeys.size()) return kRegNoMoreItems;
    *name = std::next(k.subkeys.begin(), index)->second->name;
    return kRegOk;
  });
}

long RegKey::EnumValue(uint32_t index, std::string* name) const {
  name->clear();
  return ReadOpened([&](const HiveKey& k) {
    if (index >= k.values.size()) return kRegNoMoreItems;
    *name = std::next(k.values.begin(), index)->second.name;
    return kRegOk;
  });
}

long RegKey::DeleteKey(std::string_view name) const {
  std::vector<std::string> sub;
  if (valid_ && (!SplitPath(name, &sub) || sub.empty())) return kRegInvalidParameter;
  return WriteOpened([&](HiveKey& k, bool* changed) {
    HiveKey* parent = Navigate(k, std::vector<std::string>(sub.begin(), sub.end() - 1));
    HiveKey* target = parent != nullptr ? parent->Find(sub.back()) : nullptr;
    if (target == nullptr) return kRegNotFound;
    if (!target->subkeys.empty()) return kRegAccessDenied;
    parent->subkeys.erase(FoldName(sub.back()));
    *changed = true;
    return kRegOk;
  });
}

long RegKey::DeleteTree(std::string_view name) const {
  std::vector<std::string> sub;
  if (valid_ && !SplitPath(name, &sub)) return kRegInvalidParameter;
  return WriteOpened([&](HiveKey& k, bool* changed) {
    if (sub.empty()) {
      *changed = !k.values.empty() || !k.subkeys.empty();
      k.values.clear();
      k.subkeys.clear();
      return kRegOk;
    }
    HiveKey* parent = Navigate(k, std::vector<std::string>(sub.begin(), sub.end() - 1));
    if (parent == nullptr || parent->subkeys.erase(FoldName(sub.back())) == 0) {
      return kRegNotFound;
    }
    *changed = true;
    return kRegOk;
  });
}

HiveBatch::HiveBatch(HiveRoot root) : root_(root) { HiveFor(root_).BeginBatch(); }

HiveBatch::~HiveBatch() { Commit(); }

long HiveBatch::Commit() {
  if (!open_) return kRegOk;
  open_ = false;
  return HiveFor(root_).EndBatch();
}

}  // namespace nb
