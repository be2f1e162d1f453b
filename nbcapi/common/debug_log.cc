#include "nbcapi/common/debug_log.h"

#include <cerrno>
#include <cstring>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb {

Mutex CDebugLog::mu_;
CDebugLog* CDebugLog::global_ = nullptr;

namespace {
// Messages shown without a user interface land in the log too. Wherever this
// file is linked in there can be a global log, so the hook-up lives here.
[[maybe_unused]] const bool kMessagesLogged = (SetMessageLogSink(&NbLogText), true);
}  // namespace

CDebugLog::CDebugLog() {
  MutexLock lock(&mu_);
  line_[0] = '\0';
}

CDebugLog::~CDebugLog() {
  MutexLock lock(&mu_);
  if (global_ == this) global_ = nullptr;
  CloseLocked();
}

int CDebugLog::Open(const std::string& path) {
  MutexLock lock(&mu_);
  return OpenLocked(path);
}

int CDebugLog::OpenLocked(const std::string& path) {
  CloseLocked();
  int error = 0;
  file_ = platform::OpenForWritingNoTruncate(path, &error);
  opened_ = file_ != nullptr;
  if (!opened_) return error != 0 ? error : EIO;
  if (&path != &path_) path_ = path;
  // The file begins with its own path; every reopen writes it there again.
  std::fwrite(path_.data(), 1, path_.size(), file_);
  return 0;
}

void CDebugLog::Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void CDebugLog::WriteV(const char* format, va_list args) {
  MutexLock lock(&mu_);
  WriteVLocked(format, args);
}

void CDebugLog::WriteVLocked(const char* format, va_list args) {
  // Only a log that was opened once is reopened; without a path the reopen
  // could not succeed, and trying costs a system call per line.
  if (path_.empty()) return;
  // One byte more than a line may hold, so the cut can tell whether the byte
  // after the limit continues a character.
  int n = std::vsnprintf(line_, kMaxLineText + 2, format, args);
  if (n < 0) return;
  size_t length = static_cast<size_t>(n);
  if (length > kMaxLineText) {
    length = CutUtf8(std::string_view(line_, kMaxLineText + 1), kMaxLineText).size();
  }
  WriteLineLocked(length);
}

bool CDebugLog::WriteText(std::string_view text) {
  MutexLock lock(&mu_);
  return WriteTextLocked(text);
}

bool CDebugLog::WriteTextLocked(std::string_view text) {
  if (path_.empty()) return false;
  std::string_view cut = CutUtf8(text, kMaxLineText);
  std::memcpy(line_, cut.data(), cut.size());
  return WriteLineLocked(cut.size());
}

bool CDebugLog::WriteLineLocked(size_t length) {
  if (file_ == nullptr && OpenLocked(path_) != 0) return false;
  if (!opened_) {
    CloseLocked();
    return false;
  }
  std::fseek(file_, 0, SEEK_END);
  line_[length] = '\r';
  line_[length + 1] = '\n';
  line_[length + 2] = '\0';
  std::fwrite(line_, 1, length + 2, file_);
  CloseLocked();
  // Standard error gets the text with the platform's line end, in one write.
  line_[length] = '\n';
  std::fwrite(line_, 1, length + 1, stderr);
  std::fflush(stderr);
  line_[length] = '\0';
  return true;
}

void CDebugLog::Close() {
  MutexLock lock(&mu_);
  CloseLocked();
}

void CDebugLog::CloseLocked() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void SetGlobalDebugLog(CDebugLog* log) {
  MutexLock lock(&CDebugLog::mu_);
  CDebugLog::global_ = log;
}

void NbLog(const char* format, ...) {
  MutexLock lock(&CDebugLog::mu_);
  if (CDebugLog::global_ == nullptr) return;
  va_list args;
  va_start(args, format);
  CDebugLog::global_->WriteVLocked(format, args);
  va_end(args);
}

bool NbLogText(std::string_view text) {
  MutexLock lock(&CDebugLog::mu_);
  return CDebugLog::global_ != nullptr && CDebugLog::global_->WriteTextLocked(text);
}

}  // namespace nb
