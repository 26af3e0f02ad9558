// The new-recording dialog's model (new_song_dialog.h): the metre and tempo controls, their
// working values, and the checks of the play-metronome and record buttons.
#include "dialogs/new_song_dialog.h"

#include <algorithm>
#include <iterator>

#include "audio/playback.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_chooser.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "rhythm/time_signature.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_table.h"

// Turns the dialog's metre and tempo choices into working values that stay apart from the song
// until recording is confirmed. `NewSong_Load` fills both the dialog and these globals from the
// track's signature and the metronome, and the choose and set functions then keep the two in step.
// A top or tempo of 0 marks a choice that cannot be used. `NewSong_CheckRecord` reads the custom
// fields again and refuses such values; `NewSong_ApplyRecord` writes to the song without checking,
// so it must come after a successful check. `NewSong_PlayMetronome` only borrows the track's
// numbers and the metronome tempo for playback.
int32_t NewSongTempo = 0;
int32_t NewSongSigTop = 0;
int32_t NewSongBeatCode = 0;
int32_t NewSongCommonTime = 0;
int32_t NewSongResult = 0;
// When 0, `NewSong_Load` disables the tempo-from-performance radio and picks a fixed tempo
// instead.
uint8_t NewSongAllowPerformanceTempo = 1;

namespace {

constexpr int kTextUnits = 256;
constexpr int kTempoAdagio = 60;
constexpr int kTempoModerato = 100;
constexpr int kTempoAllegro = 120;
constexpr uint8_t kStateFromPerformance = 0;
constexpr uint8_t kStateMetronomeAfterFirst = 1;
constexpr uint8_t kStateFixedTempo = 2;

// What each standard metre radio sets: top, beat code, common-time symbol.
struct MetreRow {
  NewSongMetre metre;
  int32_t top;
  int32_t bottom;
  int32_t common;
};
constexpr MetreRow kMetres[] = {
    {NewSongMetre::k22, 2, 2, 0},    {NewSongMetre::k24, 2, 4, 0}, {NewSongMetre::k34, 3, 4, 0},
    {NewSongMetre::k44, 4, 4, 0},    {NewSongMetre::k68, 6, 8, 0}, {NewSongMetre::kCommon44, 4, 4, 1},
    {NewSongMetre::kCut22, 2, 2, 1},
};

bool IsValidTop(int32_t top) { return std::ranges::find(kNewSongTops, top) != std::end(kNewSongTops); }
bool IsValidBottom(int32_t bottom) {
  return std::ranges::find(kNewSongBottoms, bottom) != std::end(kNewSongBottoms);
}

// 7 - log2(bottom) for the valid bottoms: 6 for 2, 5 for 4, 4 for 8.
int32_t BeatCode(int32_t bottom) { return bottom == 2 ? 6 : bottom == 4 ? 5 : 4; }
// The inverse of `BeatCode`: code 5 gives 1 << 2 = 4 and code 4 gives 1 << 3 = 8. The code must
// not be above 7, or the shift would be negative.
int32_t BottomOfCode(int32_t code) { return 1 << (7 - code); }

// The track whose time signature the dialog shows and sets: the current one, or slot 0.
TLTrack& SignatureTrack() {
  const int32_t current = g_TLCurrentTrack;
  // The negative case is tested first, since the cast would turn it into a huge number. An index
  // outside the table falls back to slot 0, so the caller gets a usable track even when none is
  // current.
  const bool inTable = current >= 0 && static_cast<uint32_t>(current) < TLMaxTracks();
  return g_TLTracks[inTable ? current : 0];
}

// The radio that a track's signature shows (the symbol byte matters only for 2/2 and 4/4).
NewSongMetre MetreOfSignature(int32_t top, int32_t bottom, bool common) {
  if (top == 2 && bottom == 4) return NewSongMetre::k24;
  if (top == 2 && bottom == 2) return common ? NewSongMetre::kCut22 : NewSongMetre::k22;
  if (top == 3 && bottom == 4) return NewSongMetre::k34;
  if (top == 4 && bottom == 4) return common ? NewSongMetre::kCommon44 : NewSongMetre::k44;
  if (top == 6 && bottom == 8) return NewSongMetre::k68;
  // Any other signature, such as 5/4 or 3/8, is shown as custom, whatever its symbol byte.
  return NewSongMetre::kCustom;
}

// A title without a readable number counts as 0.
int32_t TitleNumber(const std::u16string& title) { return Dialog_FieldNumber(title).value_or(0); }

// Works from `NewSongTempo`, so the callers must store the tempo before calling this.
void ShowMinNoteValue(NewSongDialog* dialog) {
  TCHAR format[kTextUnits] = {};
  TCHAR text[kTextUnits] = {};
  Msg_LookupKey("MGS_TLminnoteallowed", format, kTextUnits);
  Msg_FormatText(text, kTextUnits, format, AutoMinNoteValue(NewSongTempo));
  dialog->minNoteDuration = text;
}

// The enabled states that follow the tempo radios.
void UpdateTempoControls(NewSongDialog* dialog) {
  // The custom field is open only for a custom tempo, and the metronome after the first notes only
  // makes sense when the tempo comes from the playing. In that case there is no tempo yet to play
  // a metronome at, so that button is off.
  const bool fromPerformance = dialog->tempo == NewSongTempoChoice::kFromPerformance;
  dialog->customTempoEnabled = dialog->tempo == NewSongTempoChoice::kCustom;
  dialog->useMetronomeAfterFirstEnabled = fromPerformance;
  dialog->playMetronomeEnabled = !fromPerformance;
}

// Reads the custom tempo field into `NewSongTempo` while the custom radio is on.
void UpdateCustomTempo(NewSongDialog* dialog) {
  // With another radio on, the text in the field must not replace the tempo that radio has set.
  if (dialog->tempo != NewSongTempoChoice::kCustom) return;
  NewSongTempo = Dialog_FieldNumber(dialog->customTempoText).value_or(0);
  if (NewSongTempo >= kNewSongMinTempo && NewSongTempo <= kNewSongMaxTempo) {
    ShowMinNoteValue(dialog);
  } else {
    // 0 marks the tempo as unusable for the later checks, and the note-value line shows the
    // complaint instead.
    NewSongTempo = 0;
    dialog->minNoteDuration = Dialog_Text("MGS_TLbadtempo");
  }
}

void SetTrackSignature(int32_t top, int32_t code, int32_t common) {
  TLSetTrackTimeSignature(static_cast<uint16_t>(top), static_cast<uint16_t>(BottomOfCode(code)));
  // The symbol is stored on its own because the call above passes only the two numbers.
  SignatureTrack().timeSigType = static_cast<uint8_t>(common);
}

}  // namespace

void NewSong_Load(NewSongDialog* dialog) {
  *dialog = NewSongDialog{};
  TLTrack& track = SignatureTrack();
  int32_t top = track.timeSigNumerator;
  int32_t bottom = track.timeSigDenominator;
  const bool common = track.timeSigType != 0;
  dialog->metre = MetreOfSignature(top, bottom, common);
  // Only a signature without its own radio can hold numbers the menus do not offer. Each such
  // number is replaced by 2, the other is kept, and the track is written only if something
  // changed. The bottom has to be valid before `BeatCode` sees it, because that treats everything
  // except 2 and 4 as 8.
  if (dialog->metre == NewSongMetre::kCustom) {
    const int32_t fixedTop = IsValidTop(top) ? top : 2;
    const int32_t fixedBottom = IsValidBottom(bottom) ? bottom : 2;
    if (fixedTop != top || fixedBottom != bottom) {
      TLSetTrackTimeSignature(static_cast<uint16_t>(fixedTop), static_cast<uint16_t>(fixedBottom));
    }
    top = fixedTop;
    bottom = fixedBottom;
  }
  dialog->sigTopTitle = Dialog_NumberText(top);
  dialog->sigBottomTitle = Dialog_NumberText(bottom);
  dialog->sigEnabled = dialog->metre == NewSongMetre::kCustom;

  const bool allowPerformance = NewSongAllowPerformanceTempo != 0;
  // The performance radio needs both a metronome that is not fixed and permission. Otherwise the
  // stored tempo picks the radio: with permission off and a tempo of 100, Moderato comes on even
  // if the state is not fixed.
  if (g_TLMetronomeState != kStateFixedTempo && allowPerformance) {
    dialog->tempo = NewSongTempoChoice::kFromPerformance;
    dialog->useMetronomeAfterFirst = g_TLMetronomeState == kStateMetronomeAfterFirst;
  } else if (g_TLMetronomeTempo == kTempoAllegro) {
    dialog->tempo = NewSongTempoChoice::kAllegro;
  } else if (g_TLMetronomeTempo == kTempoModerato) {
    dialog->tempo = NewSongTempoChoice::kModerato;
  } else if (g_TLMetronomeTempo == kTempoAdagio) {
    dialog->tempo = NewSongTempoChoice::kAdagio;
  } else {
    dialog->tempo = NewSongTempoChoice::kCustom;
  }
  dialog->fromPerformanceEnabled = allowPerformance;
  UpdateTempoControls(dialog);
  dialog->customTempoText = Dialog_NumberText(g_TLMetronomeTempo);
  // Must be set before `ShowMinNoteValue` below, which computes its text from it.
  NewSongTempo = g_TLMetronomeTempo;
  if (dialog->tempo == NewSongTempoChoice::kFromPerformance) {
    dialog->minNoteDuration = Dialog_Text("MGS_TLminnoteauto");
  } else {
    ShowMinNoteValue(dialog);
  }

  NewSongSigTop = top;
  NewSongBeatCode = BeatCode(bottom);
  NewSongCommonTime = common ? 1 : 0;
  // The button is named after what follows the dialog: opening a file, creating an empty track or,
  // in every other mode, recording.
  const char* recordKey = InstDialogMode == kInstModeOpenTrack    ? "INST_OPEN"
                          : InstDialogMode == kInstModeEmptyTrack ? "INST_CREATE"
                                                                  : "INST_RECORD";
  dialog->recordTitle = Dialog_Text(recordKey);
}

void NewSong_ChooseMetre(NewSongDialog* dialog, NewSongMetre metre) {
  dialog->metre = metre;
  // Custom starts from the titles the last metre left, so after 6/8 the menus still show 6 and 8.
  // The common-time value is not touched here; `NewSong_CheckRecord` clears it for a custom metre.
  if (metre == NewSongMetre::kCustom) {
    dialog->sigEnabled = true;
    const int32_t top = TitleNumber(dialog->sigTopTitle);
    const int32_t bottom = TitleNumber(dialog->sigBottomTitle);
    NewSongSigTop = IsValidTop(top) ? top : 0;
    if (IsValidBottom(bottom)) NewSongBeatCode = BeatCode(bottom);
    return;
  }
  dialog->sigEnabled = false;
  // Cleared first, so that a metre with no row in the table would count as unusable rather than
  // keep the previous top.
  NewSongSigTop = 0;
  for (const MetreRow& row : kMetres) {
    if (row.metre != metre) continue;
    NewSongSigTop = row.top;
    NewSongBeatCode = BeatCode(row.bottom);
    NewSongCommonTime = row.common;
    dialog->sigTopTitle = Dialog_NumberText(row.top);
    dialog->sigBottomTitle = Dialog_NumberText(row.bottom);
  }
}

void NewSong_ChooseSigTop(NewSongDialog* dialog, const std::u16string& title) {
  dialog->sigTopTitle = title;
  const int32_t top = TitleNumber(title);
  NewSongSigTop = IsValidTop(top) ? top : 0;
}

void NewSong_ChooseSigBottom(NewSongDialog* dialog, const std::u16string& title) {
  dialog->sigBottomTitle = title;
  const int32_t bottom = TitleNumber(title);
  if (IsValidBottom(bottom)) {
    NewSongBeatCode = BeatCode(bottom);
  } else {
    // There is no separate mark for a bad bottom, so the top is cleared to make the checks refuse
    // the metre. The beat code keeps its last valid value.
    NewSongSigTop = 0;
  }
}

void NewSong_ChooseTempo(NewSongDialog* dialog, NewSongTempoChoice tempo) {
  // A choice of the disabled radio changes nothing, neither the dialog nor the working tempo.
  if (tempo == NewSongTempoChoice::kFromPerformance && !dialog->fromPerformanceEnabled) return;
  dialog->tempo = tempo;
  UpdateTempoControls(dialog);
  switch (tempo) {
    case NewSongTempoChoice::kCustom:
      // The field still holds the last preset's number, so going from Adagio to custom starts at
      // 60.
      UpdateCustomTempo(dialog);
      return;
    case NewSongTempoChoice::kFromPerformance:
      // `NewSongTempo` keeps its old value, which is not used for recording while this radio is
      // on.
      dialog->minNoteDuration = Dialog_Text("MGS_TLminnoteauto");
      return;
    case NewSongTempoChoice::kAdagio:
      NewSongTempo = kTempoAdagio;
      break;
    case NewSongTempoChoice::kModerato:
      NewSongTempo = kTempoModerato;
      break;
    case NewSongTempoChoice::kAllegro:
      NewSongTempo = kTempoAllegro;
      break;
  }
  // The presets also fill the custom field, ready for a later switch to custom.
  dialog->customTempoText = Dialog_NumberText(NewSongTempo);
  ShowMinNoteValue(dialog);
}

void NewSong_SetCustomTempoText(NewSongDialog* dialog, const std::u16string& text) {
  dialog->customTempoText = text;
  UpdateCustomTempo(dialog);
}

void NewSong_SetUseMetronomeAfterFirst(NewSongDialog* dialog, bool on) {
  dialog->useMetronomeAfterFirst = on;
}

namespace {
constexpr float kMetronomeBars = 2.0f;  // the bars of metronome that "Hear the Metronome" plays
}  // namespace

bool NewSong_PlayMetronome(NewSongDialog* dialog) {
  // Reads the custom field once more, so that the test below sees the text as it stands now.
  UpdateCustomTempo(dialog);
  if (NewSongSigTop == 0 || NewSongTempo == 0) {
    Msg_Report(0, "ER_TLbadtempots");
    return false;
  }
  // The metronome plays at the dialog's metre and tempo through the tracks' MIDI playback (a song
  // without tracks plays the metronome alone): the track's signature and the metronome tempo are
  // set for it and put back after it; only the common-time byte keeps the dialog's value.
  TLTrack& track = SignatureTrack();
  // These must be read before the dialog's values overwrite them, as they are what is put back at
  // the end.
  const uint16_t top = track.timeSigNumerator;
  const uint16_t bottom = track.timeSigDenominator;
  const int32_t tempo = g_TLMetronomeTempo;
  track.timeSigNumerator = static_cast<uint16_t>(NewSongSigTop);
  // The beat code turned back into a note value: for 6/8 the code is 4, and 1 << 3 gives 8.
  track.timeSigDenominator = static_cast<uint16_t>(1 << (7 - NewSongBeatCode));
  track.timeSigType = static_cast<uint8_t>(NewSongCommonTime);
  SetMetronomeTempo(NewSongTempo);
  // Playback that is already running is stopped before the metronome starts. The old values return
  // right after the play call, so that call must have taken up the metre and tempo by the time it
  // returns.
  if (TLIsMidiPlaying(false)) TLStopMidiPlayback();
  TLPlayTracksMidi(true, false, nullptr, false, 0.0f, -1.0f, kMetronomeBars);
  track.timeSigNumerator = top;
  track.timeSigDenominator = bottom;
  SetMetronomeTempo(tempo);
  return true;
}

bool NewSong_Record(NewSongDialog* dialog) {
  // A refused check ends here, before the song has been touched and with `NewSongResult`
  // unchanged.
  if (!NewSong_CheckRecord(dialog)) return false;
  NewSong_ApplyRecord(*dialog);
  return true;
}

bool NewSong_CheckRecord(NewSongDialog* dialog) {
  UpdateCustomTempo(dialog);
  if (dialog->metre == NewSongMetre::kCustom) {
    const int32_t top = TitleNumber(dialog->sigTopTitle);
    // The top is set before the bottom is tested, because a bad bottom clears it. In the other
    // order a valid top would hide the bad bottom.
    NewSongSigTop = IsValidTop(top) ? top : 0;
    const int32_t bottom = TitleNumber(dialog->sigBottomTitle);
    if (IsValidBottom(bottom)) {
      NewSongBeatCode = BeatCode(bottom);
    } else {
      NewSongSigTop = 0;
    }
    // The symbol belongs to the two radios that carry it, so one left from an earlier choice must
    // not stay with custom numbers.
    NewSongCommonTime = 0;
  }
  const bool fromPerformance = dialog->tempo == NewSongTempoChoice::kFromPerformance;
  // A tempo of 0 is accepted when it will come from the performance; the metre must be valid in
  // every case.
  if (NewSongSigTop == 0 || (NewSongTempo == 0 && !fromPerformance)) {
    Msg_Report(0, "ER_TLbadtempots");
    return false;
  }
  return true;
}

void NewSong_ApplyRecord(const NewSongDialog& dialog) {
  SetTrackSignature(NewSongSigTop, NewSongBeatCode, NewSongCommonTime);
  if (dialog.tempo == NewSongTempoChoice::kFromPerformance) {
    // Only the state is set here; the stored metronome tempo stays as it was, since the playing
    // will give the tempo.
    SetMetronomeState(dialog.useMetronomeAfterFirst ? kStateMetronomeAfterFirst : kStateFromPerformance);
  } else {
    SetMetronomeTempo(NewSongTempo);
    SetMetronomeState(kStateFixedTempo);
  }
  TLStopMidiPlayback();
  NewSongResult = 2;
}
