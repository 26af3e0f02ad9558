// The track store's note passes in the worker's build of the engine.
#include "song/note_passes_check.h"

TEST(NotePassesWorkerTest, EveryLayerFilledInItsPasses) { song_test::ExpectEveryNotePassInPlace(); }
