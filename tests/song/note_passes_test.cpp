// The track store's note passes in the application's build of the engine.
#include "song/note_passes_check.h"

TEST(NotePassesTest, EveryLayerFilledInItsPasses) { song_test::ExpectEveryNotePassInPlace(); }
