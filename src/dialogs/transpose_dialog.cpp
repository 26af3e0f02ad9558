// The transpose sheet's model and opener, and the transposing walk of one staff
// (transpose_dialog.h).
#include "dialogs/transpose_dialog.h"

#include <cstdlib>
#include <memory>

#include "editing/edit_frame.h"
#include "editing/note_pitch_volume.h"
#include "platform/messages/messages.h"
#include "platform/system/system_services.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/files/score_undo.h"
#include "score/score_document.h"
#include "score/theory/chord_transposer.h"
#include "score/theory/pitch_spelling.h"
#include "score/theory/transposition.h"
#include "score/view/score_zoom_state.h"
#include "score/walk/niff_writer_error.h"
#include "song/key_signature.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/undo_store.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Models the transpose sheet and carries out its interval on the tracks of the song or the staves
// of the score. Load picks the side from TransposeTrackMode, fills the scope list and starts from
// the remembered choices; Form shows the fields and Take writes them back. Validate does the work
// itself: it remembers the choices, stores undo data, then changes one track or staff after
// another. In the scope list item 0 stands for the whole set and the items from 1 on for single
// tracks or staves.
int32_t TransposeDiatonic = 7;
int32_t TransposeChromatic = 1;
uint8_t TransposeDown = 0;
uint8_t TransposeKeySigs = 1;
int32_t TransposeTrackMode = 0;

namespace {

std::unique_ptr<TransposeDialogModel> g_TransposeDialogSlot;

// The position in this list is the step count kept in `diatonic`, so "Unison" has to stay at 0 and
// "Octave" at 7.
const std::vector<std::string>& DiatonicItems() {
  static const std::vector<std::string> items = {"Unison", "Second", "Third",   "Fourth",
                                                 "Fifth",  "Sixth",  "Seventh", "Octave"};
  return items;
}

// The position is the chromatic index: TransposeInterval turns 0, 1 and 2 into the upward
// alterations 1, 0 and -1.
const std::vector<std::string>& ChromaticItems() {
  static const std::vector<std::string> items = {"Augmented", "Major or perfect", "Minor or diminished"};
  return items;
}

std::string KeyText(const char* key) { return Str_Utf16ToUtf8(Dialog_KeyText(key, 256)); }

bool AnyTrackSelected() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t)
    if (g_TLTrackMarks[t] != 0) return true;
  return false;
}

// The tracks of scope item `scope`: that track alone for 1 and more; for 0 the selected tracks
// when any is selected, else all.
std::vector<int32_t> ScopeTracks(int scope) {
  std::vector<int32_t> tracks;
  // Single items count from 1, so scope 1 gives track 0. A scope beyond the track count gives an
  // empty list rather than all tracks.
  if (scope >= 1) {
    if (static_cast<uint32_t>(scope) <= g_TLTrackCount) tracks.push_back(scope - 1);
    return tracks;
  }
  const bool selectedOnly = AnyTrackSelected();
  for (uint32_t t = 0; t < g_TLTrackCount; ++t)
    if (!selectedOnly || g_TLTrackMarks[t] != 0) tracks.push_back(static_cast<int32_t>(t));
  return tracks;
}

void TransposeTracks(const TransposeDialogModel& model) {
  const std::vector<int32_t> tracks = ScopeTracks(model.scope);
  int32_t notes = 0;
  // The notes of all the tracks are counted first, because one undo list is set up for the total
  // and then filled track by track.
  for (int32_t t : tracks) notes += static_cast<int32_t>(g_TLTracks[t].lists[0].count);
  TLUndoNoteList list{};
  InitUndoNoteList(&list, -1, notes);
  for (int32_t t : tracks) AddTrackNotesToUndoList(&list, t);
  // A false result alone does not stop the edit; it ends here only when the store also reports a
  // failure, before a note has changed.
  if (!TLStoreUndoStep(&list, 0, -1) && TLLastUndoStoreFailed()) return;
  if (tracks.empty()) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  for (int32_t t : tracks)
    TransposeTrackByDialogInterval(model.down, model.keySigs, t, model.diatonic, model.chromatic);
  EndNoteEdit();
}

}  // namespace

// Going down negates both parts of the upward interval. A minor third, diatonic 2 and chromatic 2,
// gives (2, -1) up and (-2, 1) down.
void TransposeInterval(bool down, int diatonic, int chromatic, int* steps, int* alteration) {
  *steps = down ? -diatonic : diatonic;
  *alteration = down ? chromatic - 1 : 1 - chromatic;
}

void TransposeTrackByDialogInterval(bool down, bool transposeKeys, int32_t track, int32_t diatonic,
                                    int32_t chromatic) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  // The size is computed upward for both directions. The notes take it with its sign turned for
  // down, while the key signature takes the unsigned direction size together with `down`.
  const int semitones = IntervalSemitones(false, diatonic, chromatic);
  TransposeTrackNotes(track, down ? -semitones : semitones);
  if (transposeKeys) {
    TLSetTrackKeySignature(
        track, static_cast<int8_t>(TransposeKeySignature(g_TLTracks[track].keySignature, semitones, down)));
  }
}

void TransposeWithReader(bool down, int staff, int diatonic, int chromatic, bool pass) {
  int steps = 0;
  int alteration = 0;
  TransposeInterval(down, diatonic, chromatic, &steps, &alteration);
  // The score window is invalidated only after a complete walk; a CNiffWriterError skips that and
  // ends in the message, so it does not reach the caller.
  try {
    CTransposer walker{CInterval(steps, alteration)};
    walker.SetStaff(staff + 1);
    walker.Run(pass);
    Window_Invalidate(g_ScoreZoom.scoreWindow);
  } catch (const CNiffWriterError&) {
    Msg_Report(0, "ER_transpose");
  }
}

void TransposeDialogModel::Load() {
  trackMode = TransposeTrackMode != 0;
  scopeItems.clear();
  if (trackMode) {
    scopeItems.push_back(KeyText(AnyTrackSelected() ? "MGS_TLselectedtracks" : "MGS_TLalltracks"));
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) scopeItems.push_back(Str_Utf16ToUtf8(g_TLTracks[t].name));
    // The list has the summary item in front, so track t sits at t + 1. Without a current track
    // (-1) this gives item 0.
    scope = AnyTrackSelected() ? 0 : g_TLCurrentTrack + 1;
  } else {
    scopeItems.push_back(KeyText("MGS_wholescore"));
    // Staff names start at slot 1, so g_StaffCount is one more than the staves listed: a count of
    // 3 lists slots 1 and 2.
    for (int slot = 1; slot < g_StaffCount; ++slot) {
      const std::u16string name = g_ScoreDocument.staffNames[slot];
      scopeItems.push_back(name.empty() ? KeyText("INST_STAVE") + " " + std::to_string(slot)
                                        : Str_Utf16ToUtf8(name));
    }
    int staff = 0;
    // `staff` is 0-based and moves up by one past the whole-score item. Without a caret object the
    // first staff is chosen.
    scope = ScoreCaretObject(&staff) != nullptr ? staff + 1 : 1;
  }
  // A scope outside the list, such as staff 1 in a score without staves, falls back to the summary
  // item.
  if (scope < 0 || scope >= static_cast<int>(scopeItems.size())) scope = 0;
  diatonic = TransposeDiatonic;
  chromatic = TransposeChromatic;
  down = TransposeDown != 0;
  keySigs = TransposeKeySigs != 0;
}

DialogForm TransposeDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("TransposeDialog", "Transpose", host::ui::DialogMode::Sheet, 360);
  DialogField keys = host::ui::DialogField_Make("keySigs", DialogFieldKind::Check, "Transpose key signatures",
                                                keySigs ? "1" : "0");
  // The check box is disabled for tracks, but `keySigs` keeps its value and TransposeTracks still
  // passes it on.
  keys.enabled = !trackMode;
  form.fields = {
      host::ui::DialogField_Make("instrument", DialogFieldKind::Choice, trackMode ? "Tracks" : "Staves",
                                 std::to_string(scope), scopeItems),
      host::ui::DialogField_Make("direction", DialogFieldKind::Choice, "Direction", down ? "1" : "0",
                                 {"Up", "Down"}),
      host::ui::DialogField_Make("diatonic", DialogFieldKind::Choice, "Interval", std::to_string(diatonic),
                                 DiatonicItems()),
      host::ui::DialogField_Make("chromatic", DialogFieldKind::Choice, "Quality", std::to_string(chromatic),
                                 ChromaticItems()),
      keys,
  };
  Dialog_AddOkCancel(form);
  return form;
}

void TransposeDialogModel::Take(const DialogField& field) {
  // Choice fields carry the item's position as text, and text without a leading number reads as 0,
  // the first item.
  const int value = std::atoi(field.value.c_str());
  if (field.name == "instrument")
    scope = value;
  else if (field.name == "direction")
    down = value == 1;
  else if (field.name == "diatonic")
    diatonic = value;
  else if (field.name == "chromatic")
    chromatic = value;
  else if (field.name == "keySigs")
    keySigs = field.value == "1";
}

bool TransposeDialogModel::Validate() {
  // The choices are remembered before the staff check, so they stay for the next opening even when
  // the sheet is refused.
  TransposeDiatonic = diatonic;
  TransposeChromatic = chromatic;
  TransposeDown = down ? 1 : 0;
  TransposeKeySigs = keySigs ? 1 : 0;
  if (trackMode) {
    TransposeTracks(*this);
    return true;
  }
  if (scope >= 1 && scope > g_StaffCount - 1) {  // beyond the last staff
    Sys_Beep();
    return false;
  }
  // One saved state comes before the loop, so it covers all the staves changed below.
  SaveScoreUndoState();
  const int first = scope >= 1 ? scope - 1 : 0;
  // Staves are 0-based here: with g_StaffCount 3, scope 0 runs staves 0 to 1 and scope 2 only
  // staff 1. With a count of 1, scope 0 gives last = -1 and the loop does not run.
  const int last = scope >= 1 ? scope - 1 : g_StaffCount - 2;
  for (int staff = first; staff <= last; ++staff) {
    TransposeStaffByInterval(down, keySigs, staff, diatonic, chromatic);
    TransposeWithReader(down, staff, diatonic, chromatic, true);
  }
  return true;
}

void OpenTransposeDialog() { Dialog_RunModel(Dialog_NewInSlot(g_TransposeDialogSlot)); }

void RunTransposeDialog(int32_t trackMode) {
  // The mode has to be set before the sheet opens, because Load copies it into the model.
  TransposeTrackMode = trackMode;
  OpenTransposeDialog();
}

void TLResetTransposeDialogForTests() {
  // Drops the model and puts back the start values; these repeat the initial values at the top and
  // must change with them.
  g_TransposeDialogSlot.reset();
  TransposeDiatonic = 7;
  TransposeChromatic = 1;
  TransposeDown = 0;
  TransposeKeySigs = 1;
  TransposeTrackMode = 0;
}
