// Shared by the audio tests: a fixture that puts every record the audio code touches back to its
// start-up state, and a builder of WAV bytes chunk by chunk (so each test states the defect it
// shows).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "audio/audio_globals.h"
#include "audio/audio_reset.h"
#include "audio/input_session.h"
#include "audio/mp3_decode.h"
#include "audio/open_wave_file.h"
#include "audio/recording.h"
#include "audio/wave_format.h"
#include "common/call_log.h"
#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/power.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/messages.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace audio_test {

namespace fs = std::filesystem;

// Little-endian bytes.
class Bytes {
 public:
  Bytes& U8(uint32_t v) {
    data_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes& Id(const char* id) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(id[i]));
    return *this;
  }
  Bytes& Raw(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) data_.push_back(byte);
    return *this;
  }
  // A chunk: id, the size (the body's unless given), the body and a pad byte for odd sizes.
  Bytes& Chunk(const char* id, const std::vector<uint8_t>& body, int64_t claimedSize = -1) {
    Id(id).U32(claimedSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(claimedSize));
    Raw(body);
    if (body.size() % 2 == 1) U8(0);
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return data_; }
  size_t Size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

// The body of a "fmt " chunk: 16 bytes, or more with the extra size and extra bytes.
inline std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                    int extraSize = -1, std::vector<uint8_t> extra = {}) {
  Bytes b;
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  b.U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
  if (extraSize >= 0) b.U16(static_cast<uint32_t>(extraSize)).Raw(extra);
  return b.Data();
}

// A RIFF "WAVE" around the given sub-chunk bytes; the RIFF size is the sub-chunks' unless given.
inline std::vector<uint8_t> Riff(const Bytes& chunks, int64_t claimedSize = -1) {
  Bytes b;
  b.Id("RIFF").U32(claimedSize < 0 ? static_cast<uint32_t>(chunks.Size() + 4)
                                   : static_cast<uint32_t>(claimedSize));
  b.Id("WAVE").Raw(chunks.Data());
  return b.Data();
}

// Interleaved 16-bit samples as bytes.
inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// A plain PCM WAV of `frames` frames whose sample (frame f, channel c) comes from `value`.
template <typename ValueOf>
std::vector<uint8_t> PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                             ValueOf value) {
  Bytes data;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint16_t c = 0; c < channels; ++c) {
      const int32_t v = value(f, c);  // on the 16-bit scale
      if (bits == 8) data.U8(static_cast<uint32_t>((v >> 8) + 128));
      if (bits == 16) data.U16(static_cast<uint32_t>(v));
      if (bits == 24) data.U8(0x80).U16(static_cast<uint32_t>(v));
    }
  }
  Bytes chunks;
  chunks.Chunk("fmt ", FmtBody(1, channels, rate, bits)).Chunk("data", data.Data());
  return Riff(chunks);
}

// A note of the current track: its onset (s) and nearest MIDI pitch.
struct FoundNote {
  double onset;
  int pitch;
};

inline std::vector<FoundNote> CurrentTrackNotes() {
  std::vector<FoundNote> notes;
  const TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (uint32_t i = 0; i < list.count; ++i) {
    if (list.notes[i].partCount > 0)
      notes.push_back({list.notes[i].start, static_cast<int>(std::lround(list.notes[i].parts[0].pitch))});
  }
  return notes;
}

// "pitch@onset ..." for a failure's trace.
inline std::string Describe(const std::vector<FoundNote>& notes) {
  std::string text;
  for (const FoundNote& n : notes) text += std::to_string(n.pitch) + "@" + std::to_string(n.onset) + " ";
  return text;
}

inline fs::path Folder() {
  const fs::path folder = melo_test::TestHome() / "audio";
  fs::create_directories(folder);
  return folder;
}

inline fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path path = Folder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::u16string Wide(const fs::path& path) { return Str_Utf8ToUtf16(path.string()); }

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The message keys' texts of the alerts shown so far.
inline std::vector<std::u16string> AlertTexts() {
  std::vector<std::u16string> texts;
  for (const auto& record : host::ui::Headless_Alerts()) {
    std::u16string text = record.alert.message;
    if (!record.alert.informativeText.empty()) text += u"\n\n" + record.alert.informativeText;
    texts.push_back(text);
  }
  return texts;
}

inline std::u16string KeyText(const char* key) {
  TCHAR text[512];
  Msg_LookupKey(key, text, 512);
  return text;
}

// How many alerts shown so far hold the text of message key `key`.
inline int CountAlertsWith(const char* key) {
  const std::u16string text = KeyText(key);
  int count = 0;
  for (const std::u16string& shown : AlertTexts())
    if (shown.find(text) != std::u16string::npos) ++count;
  return count;
}

// Every audio record back to its start-up state, a fresh folder tree, no alerts. The audio tests
// follow the open and not the notes: the analysis runs with no notes searched (its frame pass is
// skipped), which keeps them quick.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    File_InitFolderPaths();
    RemoveEarlierFiles();
    File_CreateSharedFolders(false);
    host::Power_SetUseLogind(false);
  }
  void TearDown() override {
    TLWaitForOpenTask(20000);
    host::MainLoop_PumpPending();
    ResetAll();
  }
  // Files left by earlier tests of this process (or an earlier --gtest_repeat round) would change
  // what a test finds (a taken copy name, an existing target): every test starts without them.
  static void RemoveEarlierFiles() {
    std::error_code ignored;
    fs::remove_all(melo_test::TestHome() / "audio", ignored);
    for (const char16_t* name : {u"RipWaves", u"TDir", u"AIFFTemp"}) {
      TCHAR shared[kFolderPathUnits];
      File_SharedPath(shared, name);
      fs::remove_all(Str_Utf16ToUtf8(shared), ignored);
    }
  }
  static void ResetAll() {
    melo_test::ResetEngine();
    g_TLMaxNotesMode = 0;
    host::Power_SetUseLogind(false);
  }
};

// What a take needs before it starts, as the program sets it up: up to twelve notes at once, the
// processors counted, the instruments and their store, the recording formats.
inline void PrepareWaveRecording() {
  g_TLMaxNotesMode = 12;
  Sys_GetProcessorInfo();
  TLInitInstruments(nullptr);
  TLBuildInstrumentStore();
  TLInitRecordingFormats();
}

}  // namespace audio_test
