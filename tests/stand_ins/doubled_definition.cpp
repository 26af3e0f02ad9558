// A second, strong definition of a name that the engine defines: the definition check
// (cmake/check_definitions.sh) must refuse the engine's objects together with this one. Built,
// never linked into a program.
#include "song/note_selections.h"

int32_t GetNoteSelectionTrack(const NoteSelection* selection) {
  return selection != nullptr ? selection->track : -1;
}
