/*
 * Checks CWaveConverter against sound files made on the spot with libsndfile. MakeWave writes a
 * tone or silence to disk and hands back the bytes; the tests pass them on, whole, cut or patched
 * through FindChunk and PutLe32, to SetWaveData, then call Convert and look at the returned count,
 * Samples and LastWaveCode. LevelDb turns A-law output back into a level, so a tone can be judged
 * without comparing bytes. Where questions matter, a ScopedMessageCapture is set up before
 * Convert, because it both supplies the answer and records what was asked.
 */
#include "nbcapi/update/wave_converter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "nbcapi/common/messages.h"
#include "nbcapi/update/moh_filters.h"
#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

constexpr double kPi = 3.14159265358979323846;
using Bytes = std::vector<uint8_t>;

// Writes a tone (or silence, hz = 0) with libsndfile and returns the file.
// Channel c carries sign[c] times the tone.
Bytes MakeWave(int format, int rate, double seconds, double hz, double amplitude,
               std::vector<double> sign = {1.0}) {
  // The name is fixed, so each call overwrites the file of the call before. The file is left in
  // place afterwards, and the ReadWaveFile test depends on finding it there.
  std::string path = testing::PrivateWorld::Dir("wave") + "/made.wav";
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(sign.size());
  info.format = format;
  SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(sf, nullptr) << sf_strerror(nullptr);
  if (sf == nullptr) return {};
  const sf_count_t frames = static_cast<sf_count_t>(rate * seconds);
  std::vector<double> buffer(static_cast<size_t>(frames) * sign.size());
  for (sf_count_t i = 0; i < frames; ++i) {
    double v = hz > 0 ? amplitude * std::sin(2 * kPi * hz * i / rate) : 0.0;
    // Frames are interleaved: with two channels, frame 3 fills buffer[6] and buffer[7].
    for (size_t c = 0; c < sign.size(); ++c) buffer[i * sign.size() + c] = sign[c] * v;
  }
  sf_writef_double(sf, buffer.data(), frames);
  sf_close(sf);
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the offset of the chunk's id, so its size field is at +4 and its body at +8. The walk
// starts at 12, after "RIFF", the RIFF size and "WAVE". A chunk of odd size is followed by a pad
// byte: size 5 moves the walk on by 8 + 5 + 1 = 14.
size_t FindChunk(const Bytes& file, const char* id) {
  for (size_t pos = 12; pos + 8 <= file.size();) {
    if (std::memcmp(&file[pos], id, 4) == 0) return pos;
    uint32_t size = file[pos + 4] | file[pos + 5] << 8 | file[pos + 6] << 16 | file[pos + 7] << 24;
    pos += 8 + size + (size & 1);
  }
  return std::string::npos;
}

// Overwrites four bytes in place, lowest byte first as RIFF stores them; the caller must make sure
// that at + 4 stays within the file.
void PutLe32(Bytes* file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}


// The level of the A-law output in dB relative to a full 16-bit sine of
// `amplitude`, decoding each code to the middle of its table interval.
double LevelDb(const Bytes& alaw, double amplitude, size_t skip) {
  // Inverts the encoder table. Index 4096 stands for sample 0 and one index step for 8 sample
  // units, so index 4100 counts as 32. Several indices share a code, and their mean becomes that
  // code's decoded value.
  std::map<uint8_t, std::pair<double, int>> mid;
  for (int index = 0; index < 8192; ++index) {
    auto& m = mid[AlawTable()[index]];
    m.first += (index - 4096) * 8.0;
    m.second += 1;
  }
  double sum = 0;
  size_t n = 0;
  // The first `skip` bytes and the last 22 stay out of the sum, so the edges of the signal do not
  // pull the level down.
  for (size_t i = skip; i + 22 < alaw.size(); ++i, ++n) {
    const auto& m = mid[alaw[i]];
    double v = m.first / m.second;
    sum += v * v;
  }
  // A sine of peak A has an RMS of A / sqrt(2), so an unchanged tone gives 0 dB and one at half
  // the amplitude about -6 dB.
  return 20 * std::log10(std::sqrt(sum / n) / (amplitude / std::sqrt(2)));
}

const int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

TEST(WaveConverterTest, FormatsAndRates) {
  struct Case {
    const char* name;
    int format;
    int rate;
    std::vector<double> sign;
    size_t count8k;  // A-law bytes of one second at 8 kHz
    int slack;       // ADPCM pads its last block
  } cases[] = {
      {"pcm16 16 kHz", kPcm16, 16000, {1.0}, 8000, 2},
      {"pcm8 8 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, {1.0}, 8000, 2},
      {"pcm24 22.05 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, {1.0}, 8000, 2},
      {"float 48 kHz", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, {1.0}, 8000, 2},
      {"stereo 44.1 kHz", kPcm16, 44100, {1.0, 1.0}, 8000, 2},
      {"ima adpcm 22.05 kHz", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, {1.0}, 8000, 400},
  };
  for (const Case& c : cases) {
    Bytes wave = MakeWave(c.format, c.rate, 1.0, 500, 0.3, c.sign);
    testing::ScopedMessageCapture shown;
    CWaveConverter converter;
    converter.SetWaveData(wave);
    const int n = converter.Convert(false);
    EXPECT_NEAR(n, static_cast<int>(c.count8k), c.slack) << c.name << " " << converter.LastError();
    // Well-formed files must convert without raising a question.
    EXPECT_EQ(shown.Count(), 0u) << c.name;
    // 0.3 of full scale at 500 Hz comes through within 1 dB (A-law and the
    // pre-filter's -0.4 dB included; ADPCM adds its own noise).
    EXPECT_NEAR(LevelDb(converter.Samples(), 0.3 * 32768, 400), 0.0, 1.0) << c.name;
    EXPECT_EQ(converter.Samples().back(), 0xAA) << c.name;  // past the signal
  }
}

TEST(WaveConverterTest, StereoIsTheMeanOfTheChannels) {
  // Opposite channels cancel: silence.
  Bytes wave = MakeWave(kPcm16, 44100, 1.0, 500, 0.5, {1.0, -1.0});
  CWaveConverter converter;
  converter.SetWaveData(wave);
  // Without this check an empty result would pass the loop below unnoticed.
  ASSERT_GT(converter.Convert(false), 0);
  for (uint8_t b : converter.Samples()) ASSERT_EQ(b, 0xAA);
}

TEST(WaveConverterTest, ToneAboveNyquistIsRemoved) {
  // The 8 kHz output can hold tones up to 4 kHz. Unfiltered, 5000 Hz would fold back to 8000 -
  // 5000 = 3000 Hz at nearly full level.
  Bytes wave = MakeWave(kPcm16, 44100, 1.0, 5000, 0.5);
  CWaveConverter converter;
  converter.SetWaveData(wave);
  ASSERT_GT(converter.Convert(false), 0);
  // -20 dB means that at most a tenth of the tone's amplitude is left.
  EXPECT_LT(LevelDb(converter.Samples(), 0.5 * 32768, 400), -20.0);
}

TEST(WaveConverterTest, TenSecondsFillTheBlock) {
  Bytes wave = MakeWave(kPcm16, 16000, 10.0, 440, 0.2);
  CWaveConverter converter;
  converter.SetWaveData(wave);
  // Ten seconds would need 80000 bytes at 8 kHz and 40000 at 4 kHz, so both results show the
  // limit, which is 8.192 seconds either way. The second call also relies on the wave data
  // surviving the first.
  EXPECT_EQ(converter.Convert(false), 65536);
  EXPECT_EQ(converter.Convert(true), 32768);
}

TEST(WaveConverterTest, SilenceIsSilenceFromTheFirstByte) {
  // No click at the start: decoding begins at the samples, not at the data
  // chunk's size field.
  Bytes wave = MakeWave(kPcm16, 16000, 1.0, 0, 0);
  for (bool four : {false, true}) {
    CWaveConverter converter;
    converter.SetWaveData(wave);
    ASSERT_EQ(converter.Convert(four), four ? 4000 : 8000);
    for (size_t i = 0; i < converter.Samples().size(); ++i) {
      ASSERT_EQ(converter.Samples()[i], 0xAA) << "byte " << i << (four ? " 4 kHz" : " 8 kHz");
    }
  }
}

TEST(WaveConverterTest, ChunkPastTheRiffSizeAsks) {
  Bytes wave = MakeWave(kPcm16, 16000, 0.5, 500, 0.3);
  const size_t data = FindChunk(wave, "data");
  ASSERT_NE(data, std::string::npos);
  // The true RIFF size is the file size less 8. Taking off another 1000 makes the data chunk end
  // beyond the RIFF chunk while all its bytes are still in the file.
  const uint32_t riff = static_cast<uint32_t>(wave.size() - 8 - 1000);
  PutLe32(&wave, 4, riff);
  // Holds only while "data" is the last chunk, as its body is taken to run to the end of the file.
  const uint32_t data_size = static_cast<uint32_t>(wave.size() - data - 8);
  const std::string text = "This wave file might be corrupt. The RIFF chunk.ckid '61746164' (data "
                           "offset at " + std::to_string(data + 8) + ") specifies a cksize of " +
                           std::to_string(data_size) +
                           " that extends beyond what the RIFF header cksize of " +
                           std::to_string(riff) + " allows. Attempt to load?";
  for (int answer : {kIdNo, kIdYes}) {
    testing::ScopedMessageCapture shown({answer});
    CWaveConverter converter;
    converter.SetWaveData(wave);
    const int n = converter.Convert(false);
    auto asked = shown.Messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "wioFileOpen");
    EXPECT_EQ(asked[0].text, text);
    EXPECT_EQ(asked[0].flags, kMbIconExclamation | kMbYesNo | kMbTaskModal);
    // "No" must end the conversion with a code of its own; "yes" must convert the full half
    // second, 4000 bytes at 8 kHz.
    if (answer == kIdNo) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(converter.LastWaveCode(), kWaveDeclined);
    } else {
      EXPECT_NEAR(n, 4000, 2);
    }
  }
}

TEST(WaveConverterTest, NonPcmWithoutFactAsks) {
  Bytes wave = MakeWave(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 0.5, 500, 0.3);
  size_t fact = FindChunk(wave, "fact");
  ASSERT_NE(fact, std::string::npos);
  // Rename the chunk: the walk skips it and libsndfile still reads the file.
  std::memcpy(&wave[fact], "junk", 4);
  const std::string text = "This wave file does not have a 'fact' chunk and requires one! This is "
                           "completely invalid and MUST be fixed! Attempt to load it anyway?";
  for (int answer : {kIdNo, kIdYes}) {
    testing::ScopedMessageCapture shown({answer});
    CWaveConverter converter;
    converter.SetWaveData(wave);
    const int n = converter.Convert(false);
    auto asked = shown.Messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "wioFileOpen");
    EXPECT_EQ(asked[0].text, text);
    // Zero bytes for "no" and more than none for "yes", in one comparison.
    EXPECT_EQ(n == 0, answer == kIdNo);
  }
  // PCM needs no "fact" chunk: no question.
  Bytes pcm = MakeWave(kPcm16, 16000, 0.5, 500, 0.3);
  // Makes sure the PCM file really lacks the chunk; otherwise the missing question would prove
  // nothing.
  ASSERT_EQ(FindChunk(pcm, "fact"), std::string::npos);
  testing::ScopedMessageCapture shown;
  CWaveConverter converter;
  converter.SetWaveData(pcm);
  EXPECT_GT(converter.Convert(false), 0);
  EXPECT_EQ(shown.Count(), 0u);
}

TEST(WaveConverterTest, DamagedAndForeignFiles) {
  Bytes good = MakeWave(kPcm16, 16000, 0.5, 500, 0.3);
  // Half of a half-second file leaves about a quarter second, or 2000 bytes at 8 kHz. The header
  // takes up part of that half, which the tolerance of 40 below absorbs.
  Bytes truncated(good.begin(), good.begin() + good.size() / 2);
  Bytes header_only(good.begin(), good.begin() + 30);  // cut inside "fmt "
  Bytes aiff = MakeWave(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16000, 0.5, 500, 0.3);
  std::string text = "just some text, not a wave file at all";
  Bytes no_fmt = good;
  // Same length, other id: the walk over the chunks still works but finds no format.
  std::memcpy(&no_fmt[FindChunk(good, "fmt ")], "fmx ", 4);
  struct Case {
    const char* name;
    Bytes file;
    int count;
    int code;
  } cases[] = {
      {"truncated file converts what is there", truncated, 2000, kWaveOk},
      {"cut inside the format chunk", header_only, 0, kWaveBadFile},
      {"aiff is no wave", aiff, 0, kWaveBadFile},
      {"text", Bytes(text.begin(), text.end()), 0, kWaveBadFile},
      {"empty", Bytes(), 0, kWaveBadFile},
      {"no format chunk", no_fmt, 0, kWaveNoFormat},
  };
  for (const Case& c : cases) {
    // Any question about a damaged file is answered "yes", so the codes checked below come from
    // the file and not from a refusal.
    testing::ScopedMessageCapture shown({kIdYes});
    CWaveConverter converter;
    converter.SetWaveData(c.file);
    EXPECT_NEAR(converter.Convert(false), c.count, 40) << c.name;
    EXPECT_EQ(converter.LastWaveCode(), c.code) << c.name;
  }
}

TEST(WaveConverterTest, ReadWaveFile) {
  // Called for the file it leaves on disk; the returned bytes are not used.
  Bytes good = MakeWave(kPcm16, 16000, 0.2, 500, 0.3);
  std::string dir = testing::PrivateWorld::Dir("wave");
  CWaveConverter converter;
  EXPECT_TRUE(converter.ReadWaveFile(dir + "/made.wav"));
  EXPECT_FALSE(converter.ReadWaveFile(dir + "/missing.wav"));
  // A directory can exist under the given path and must still be refused, just like a missing or
  // an empty file.
  EXPECT_FALSE(converter.ReadWaveFile(dir));
  std::ofstream(dir + "/empty.wav").close();
  EXPECT_FALSE(converter.ReadWaveFile(dir + "/empty.wav"));
}

}  // namespace
}  // namespace nb
