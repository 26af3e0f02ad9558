// The current track's instrument name and the marked tracks': the name, and the written key
// moved with the instrument's transposition when the key is set for all tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_fixture.h"

namespace {

using TrackInstrumentNameTest = song_test::TrackStoreTest;

TEST_F(TrackInstrumentNameTest, MovesTheWrittenKeyWithTheTransposition) {
  struct Case {
    const char* what;
    const char16_t *from, *to;
    int8_t keyBefore;
    uint8_t keySet;
    int8_t keyAfter;
  };
  const std::vector<Case> cases = {
      {"piano to B flat trumpet: C concert is written D", u"Piano", u"Trumpet", 0, 1, 2},
      {"trumpet back to piano", u"Trumpet", u"Piano", 2, 1, 0},
      {"F horn: C concert is written G", u"Piano", u"Horn", 0, 1, 1},
      {"key not set for all tracks: the key stays", u"Piano", u"Trumpet", 0, 0, 0},
      {"the same name: nothing", u"Trumpet", u"Trumpet", 5, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    File_InitFolderPaths();  // the instrument list is read from the resources
    AddTracks(1);
    g_TLCurrentTrack = 0;
    Str_CopyPadded(g_TLTracks[0].instrumentName, c.from, kTLNameUnits);
    g_TLTracks[0].keySignature = c.keyBefore;
    g_TLKeySetForAllTracks = c.keySet;
    TLSetTrackInstrument(c.to, 0, 1);
    EXPECT_EQ(std::u16string(g_TLTracks[0].instrumentName), c.to);
    EXPECT_EQ(g_TLTracks[0].keySignature, c.keyAfter);
  }
}

TEST_F(TrackInstrumentNameTest, WithoutACurrentTrackOrNameNothingChanges) {
  TLSetTrackInstrument(u"Violin", 0, 1);  // no track at all
  AddTracks(1);
  g_TLCurrentTrack = 0;
  Str_CopyPadded(g_TLTracks[0].instrumentName, u"Flute", kTLNameUnits);
  TLSetTrackInstrument(nullptr, 0, 1);
  EXPECT_EQ(std::u16string(g_TLTracks[0].instrumentName), u"Flute");
}

}  // namespace
