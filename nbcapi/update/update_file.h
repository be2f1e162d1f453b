// CUpdateFile: an update held in memory as blocks of update records.
//
// Filled either from an update file on disk (Load, then ReadFile) or from
// music-on-hold A-law samples (SetWaveType, AddWaveUpdate, AddEndRecords).
// The update procedure then takes the records out one by one with GetLine.
// Layout: update_file_format.h. Not thread-safe: one thread at a time (the
// update worker takes the object over once it is built).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nb {

class CUpdateFile {
 public:
  // Codes of ReadBlock (negative) and of LastReadError.
  enum ReadCode : int {
    kReadOk = 0,
    kReadEnded = -2,        // content ended where more was required, or no marker at all
    kReadBadRecord = -3,    // bad hexadecimal digit or record cut short
    kReadBadMarker = -4,    // ';' not followed by "block"
    kReadBadChecksum = -5,  // record checksum wrong
    kReadTooManyBlocks = -6,  // a 50th non-empty block (ReadFile only)
    kReadNotLoaded = -7,      // ReadFile without loaded content
  };

  // An update file at `path`: empty, not busy, nothing read yet.
  explicit CUpdateFile(std::string path);
  // A music-on-hold file from `length` A-law samples (only the first 65,536
  // are used). The samples are copied; no file name, no blocks.
  CUpdateFile(const uint8_t* samples, size_t length);

  CUpdateFile(const CUpdateFile&) = delete;
  CUpdateFile& operator=(const CUpdateFile&) = delete;

  // Reads the whole file into memory and marks the object busy. False when the
  // file cannot be opened or read (nothing changes then).
  bool Load();
  // As Load, from content already in memory (tools and fuzzing).
  void LoadContent(std::vector<uint8_t> content);
  // Parses the header and every block of the loaded content. True: not busy,
  // complete, content released. False: LastReadError says why; the object
  // stays busy and holds the blocks read so far.
  bool ReadFile();
  // Why the last ReadFile failed: a ReadCode, kReadOk after success.
  int LastReadError() const { return last_error_; }

  const std::string& GetName() const { return name_; }
  const std::string& GetVersion() const { return version_; }
  const std::string& GetFileName() const { return path_; }
  bool IsBusy() const { return busy_; }
  bool IsComplete() const { return complete_; }

  int GetBlockCount() const { return static_cast<int>(blocks_.size()); }
  // Used length of block `b`; 0 for a block that does not exist.
  size_t GetBlockLength(int b) const;
  // Sum of all blocks' used lengths.
  size_t GetTotalLength() const { return total_; }
  // Number of update records in block `b` (0 for a block that does not exist).
  int GetRecordCount(int b) const;

  // Copies the record at `*offset` of block `b` into `out` (room for 259
  // bytes), moves `*offset` past it and returns its length (LL + 4). Returns
  // -1 at the end of the block, for a block that does not exist, or where the
  // block holds no whole record at `*offset` (`*offset` then stays).
  int GetLine(int b, uint8_t* out, size_t* offset) const;

  // Seconds the device needs to restart after the last block:
  // (last block's used length / 65,536) * 2 + 8; 8 without blocks.
  int GetRestartWaitSeconds() const;

  // Music-on-hold type 0..3 for the block's type marker; other values are
  // ignored.
  void SetWaveType(int type);
  int GetWaveType() const { return wave_type_; }
  // Builds the 66,572-byte music-on-hold block from the samples. False only
  // when the object already has blocks or was made from a path.
  bool AddWaveUpdate();
  // Writes the short last record and the end record into the block built by
  // AddWaveUpdate; does nothing without it.
  void AddEndRecords();

  // Writes every block's used bytes in order into a new file renamed over
  // `path` (a new file is readable by the user only). False when the file
  // cannot be written, after the file-error report (file_error_report.h);
  // `path` is then untouched.
  bool WriteBlocks(const std::string& path) const;

  // One block of the loaded content from the read position: appends its
  // records in binary form to `out` and returns the number of bytes appended,
  // or a negative ReadCode. Used by ReadFile; public for the tool and tests.
  int ReadBlock(std::vector<uint8_t>* out);

 private:
  bool ReadHeader(std::string* version, std::string* name);
  // Next character of the content; false at its end.
  bool NextChar(char* c);
  bool ReadHexByte(uint8_t* value);

  std::string path_;
  std::string name_;
  std::string version_;
  std::vector<uint8_t> content_;
  size_t position_ = 0;
  bool busy_ = false;
  bool at_end_ = false;
  bool complete_ = false;
  bool marker_seen_ = false;
  bool from_samples_ = false;
  int wave_type_ = 0;
  int last_error_ = kReadOk;
  std::vector<std::vector<uint8_t>> blocks_;
  size_t total_ = 0;
};

}  // namespace nb
