// The new-recording dialog (its model): before the first track of a song is recorded, created or
// opened, it fixes the song's metre (a standard or custom time signature) and tempo (a preset, a
// custom tempo from 30 to 240, or the tempo of the performance, found later in what is played,
// with or without the metronome after the first recording). It shows the smallest note value the
// transcription allows at the chosen tempo (`AutoMinNoteValue`).
//
// What it leaves: the current track's time signature (the track slot 0 in an empty song) and
// common-time byte, the metronome settings (`g_TLMetronomeTempo`, `g_TLMetronomeState`), and
// `NewSongResult`. Working values: `NewSongTempo`, `NewSongSigTop`, `NewSongBeatCode`,
// `NewSongCommonTime`, with `NewSongAllowPerformanceTempo` set by the caller (dialogs_globals.h).
// Main task only.
#pragma once

#include <cstdint>
#include <string>

// The metre radios.
enum class NewSongMetre { k22, k24, k34, k44, k68, kCommon44, kCut22, kCustom };
// The tempo radios (`fromPerformance` is one of them).
enum class NewSongTempoChoice { kAdagio, kModerato, kAllegro, kCustom, kFromPerformance };

// The dialog's controls as the window shows them.
struct NewSongDialog {
  NewSongMetre metre = NewSongMetre::k44;
  std::u16string sigTopTitle;     // the selected item of the top pop-up ("2", "3", "4", "6", "9")
  std::u16string sigBottomTitle;  // the selected item of the bottom pop-up ("2", "4", "8")
  bool sigEnabled = false;        // both pop-ups: only with the custom metre
  NewSongTempoChoice tempo = NewSongTempoChoice::kAllegro;
  std::u16string customTempoText;
  bool customTempoEnabled = false;
  bool fromPerformanceEnabled = false;
  bool useMetronomeAfterFirst = false;
  bool useMetronomeAfterFirstEnabled = false;
  bool playMetronomeEnabled = false;
  std::u16string minNoteDuration;  // the label under the tempo
  std::u16string recordTitle;      // the record button ("INST_RECORD", "INST_CREATE", "INST_OPEN")
};

// The items of the two pop-ups, in order.
inline constexpr int kNewSongTops[] = {2, 3, 4, 6, 9};
inline constexpr int kNewSongBottoms[] = {2, 4, 8};
// The custom tempo's range, beats per minute.
inline constexpr int kNewSongMinTempo = 30;
inline constexpr int kNewSongMaxTempo = 240;

// Opening: the metre radio from the current track's time signature (an invalid top or bottom of a
// custom one becomes 2, and the track takes the corrected signature), the tempo from the metronome
// settings, the working values from both.
void NewSong_Load(NewSongDialog* dialog);
// A metre radio chosen.
void NewSong_ChooseMetre(NewSongDialog* dialog, NewSongMetre metre);
// A pop-up item chosen (its title: a number).
void NewSong_ChooseSigTop(NewSongDialog* dialog, const std::u16string& title);
void NewSong_ChooseSigBottom(NewSongDialog* dialog, const std::u16string& title);
// A tempo radio chosen.
void NewSong_ChooseTempo(NewSongDialog* dialog, NewSongTempoChoice tempo);
// The custom tempo field's text changed: read while the custom radio is on (0 outside 30..240,
// the label then saying so).
void NewSong_SetCustomTempoText(NewSongDialog* dialog, const std::u16string& text);
void NewSong_SetUseMetronomeAfterFirst(NewSongDialog* dialog, bool on);
// The play-metronome button: refused with "ER_TLbadtempots" (false) without a valid metre and
// tempo; otherwise the current track's common-time byte takes the dialog's. The metronome does not
// sound yet: the tracks' MIDI playback it plays through is not built.
bool NewSong_PlayMetronome(NewSongDialog* dialog);
// The record button: refused with "ER_TLbadtempots" (false, the dialog stays) without a valid
// metre, or without a valid tempo unless it comes from the performance; otherwise the current
// track's time signature and common-time byte and the metronome settings are set, any MIDI
// playback of the tracks is stopped, `NewSongResult` becomes 2, and the result is true.
// `NewSong_Record` is `NewSong_CheckRecord` (the reading of the controls and the refusal) followed,
// when it passes, by `NewSong_ApplyRecord` (the writing).
bool NewSong_Record(NewSongDialog* dialog);
bool NewSong_CheckRecord(NewSongDialog* dialog);
void NewSong_ApplyRecord(const NewSongDialog& dialog);

// Runs the dialog through the dialog layer: `NewSongResult` (2) when it was accepted, else 0.
int32_t OpenNewSongDialog();
// Runs the dialog for a first track of kind `mode` (`InstDialogMode`: 2 record, 3 empty, 4 opened
// file), the performance's tempo offered when `allowPerformanceTempo`: as `OpenNewSongDialog`.
int32_t RunNewSongDialog(int32_t mode, bool allowPerformanceTempo);
