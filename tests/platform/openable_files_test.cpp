// The one list of openable files: each path's kind by its extension, the same for UTF-8 and
// 16-bit paths, and for an extension given on its own (as the ripping queue holds them).
#include "platform/files/openable_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(OpenableFiles, KindsFollowTheExtension) {
  struct Case {
    std::string path;
    OpenableKind kind;
  } const cases[] = {
      {"/a/b.wav", OpenableKind::kWave},        {"/a/B.WAV", OpenableKind::kWave},
      {"/a/b.wave", OpenableKind::kWave},       {"/a/b.flac", OpenableKind::kConverted},
      {"/a/b.FLAC", OpenableKind::kConverted},  {"/a/b.Aiff", OpenableKind::kConverted},
      {"/a/b.aif", OpenableKind::kConverted},   {"/a/b.aifc", OpenableKind::kConverted},
      {"/a/b.ogg", OpenableKind::kConverted},   {"/a/b.oga", OpenableKind::kConverted},
      {"/a/b.mp3", OpenableKind::kMp3},         {"/a/b.qtl", OpenableKind::kProject},
      {"/a/b.opt", OpenableKind::kScore},       {"/a/b.OPT", OpenableKind::kScore},
      {"/a/b.mid", OpenableKind::kMidi},        {"/a/b.MIDI", OpenableKind::kMidi},
      {"/a/b.txt", OpenableKind::kUnknown},     {"/a/b.midx", OpenableKind::kUnknown},
      {"/a/b.wav.txt", OpenableKind::kUnknown}, {"/a.wav/b", OpenableKind::kUnknown},
      {"noextension", OpenableKind::kUnknown},  {"/a/b.", OpenableKind::kUnknown},
      {"tune.flac", OpenableKind::kConverted},  {"", OpenableKind::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(File_OpenableKind(std::string_view(c.path)), c.kind) << c.path;
    EXPECT_EQ(File_OpenableKind(std::u16string_view(Wide(c.path))), c.kind) << c.path;
  }
  // A letter beyond ASCII is never folded into one of the listed extensions.
  EXPECT_EQ(File_OpenableKind(std::u16string_view(u"/a/b.\u0175av")), OpenableKind::kUnknown);
}

TEST(OpenableFiles, ExtensionsOnTheirOwnAndWhichKindsAreAudio) {
  EXPECT_EQ(File_OpenableExtensionKind(u".flac"), OpenableKind::kConverted);
  EXPECT_EQ(File_OpenableExtensionKind(u".WAV"), OpenableKind::kWave);
  EXPECT_EQ(File_OpenableExtensionKind(u".mp3"), OpenableKind::kMp3);
  // Not an extension: no dot first, a path, nothing.
  for (const std::u16string bad : {u"flac", u"/a/b.wav", u"", u".tif"}) {
    EXPECT_EQ(File_OpenableExtensionKind(bad), OpenableKind::kUnknown);
  }
  struct Case {
    OpenableKind kind;
    bool audio;
  } const cases[] = {
      {OpenableKind::kWave, true},     {OpenableKind::kConverted, true}, {OpenableKind::kMp3, true},
      {OpenableKind::kMidi, false},    {OpenableKind::kProject, false},  {OpenableKind::kScore, false},
      {OpenableKind::kUnknown, false},
  };
  for (const Case& c : cases) EXPECT_EQ(File_IsOpenableAudio(c.kind), c.audio) << static_cast<int>(c.kind);
}

}  // namespace
