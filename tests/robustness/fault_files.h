// Small input files for the update operations of the fault tests.
#pragma once

#include <string>

namespace nb::testing {

// A firmware update file of `blocks` short blocks, written into `dir`.
std::string WriteFirmwareFile(const std::string& dir, int blocks = 1);
// A wave file (RIFF PCM, 8 kHz, 8 bits, mono) of `samples` samples.
std::string WriteWaveFile(const std::string& dir, int samples);

}  // namespace nb::testing
