// The device's end of a pseudo-terminal pair, with a symbolic link to the PC's
// end. The master side stays open for the simulator's whole life, and so does
// one descriptor of the slave side: the line never hangs up between two PC
// sessions and its raw settings (no echo, no flow control until the PC sets
// them) survive a PC closing the port.
#pragma once

#include <memory>
#include <string>

#include "sim/transport.h"

namespace nb::sim {

class Pty : public Transport {
 public:
  // Creates the pair and makes `link_path` a symbolic link to the slave (its
  // folder is created when missing; an existing symbolic link is replaced,
  // anything else at that path is refused). Null with *error set on failure.
  static std::unique_ptr<Pty> Create(const std::string& link_path, std::string* error);
  ~Pty() override;  // removes the link if it still points to this slave

  const std::string& LinkPath() const { return link_path_; }
  const std::string& SlavePath() const { return slave_path_; }

  int Read(uint8_t* buffer, size_t size, int timeout_ms, int stop_fd) override;
  bool Write(const uint8_t* data, size_t size, int stop_fd) override;

  // Before the line goes away: waits until the PC's side has read what was
  // written, for up to `real_ms` (the PC may not be reading at all).
  void WaitUntilTaken(int real_ms);

 private:
  Pty(int master, int slave, std::string slave_path, std::string link_path);

  const int master_;
  const int slave_keep_;
  const std::string slave_path_;
  const std::string link_path_;
};

}  // namespace nb::sim
