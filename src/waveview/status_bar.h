// The waveform window's status bar: a black strip `StatusBarHeight` high that shows what the
// pointer is over or what the input is doing (a label and one or two values), otherwise the time
// span in view; the frequency and note name; a tuning indicator of ten boxes; the song's tempo
// and the bars shown in note mode.
//
// Global records (status_bar.cpp, declared in waveview_globals.h): `g_WaveviewStatusFields`,
// written by the pointer tracking, the button hover help and the paint pass, drawn here.
// Main task only.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// `WaveviewStatusFields`: the texts the bar shows (UTF-16, terminated).
struct WaveviewStatusFields {
  TCHAR StatusLabel[256] = {};     // what the values mean; empty: nothing reported
  TCHAR StatusTime[64] = {};       // first value: a time or a percentage
  TCHAR StatusEndTime[64] = {};    // second value (the end of a span)
  TCHAR StatusFrequency[64] = {};  // frequency text
  TCHAR StatusNoteName[64] = {};   // note name text
  float PointerFrequency = 0;      // Hz shown on the tuning indicator; 0 none
  uint8_t PointerNote = 0;         // note number the frequency belongs to; 0 none
  int32_t SoundingNoteIndex = -1;  // the current track's note drawn as sounding; -1 none
};

// The fields for a running playback at t seconds: "MGS_TLpaused" or "MGS_TLplayback" as the
// label, t as the time, the other texts empty, no pointer frequency or note, no sounding note.
void ReportPlayback(double t);

// The fields of an input session: `title` as the label, `position` as the time, `length` as the
// end time; the other texts empty, no pointer frequency or note, no sounding note.
void ReportInputStatus(const TCHAR* title, const TCHAR* position, const TCHAR* length);

// The boxes the tuning indicator lights for frequency f (Hz) against note n: 0 within about
// 12.5 cents (or without a frequency or note), else about one box per 10 cents, at most 5;
// positive sharp (boxes right of the centre), negative flat.
int32_t TuningIndicatorBoxes(float frequency, uint8_t note);

// Paints the whole bar into the drawing layer's current context, `GetWaveviewVisibleArea`'s
// width wide (both arguments ignored).
void DrawWaveviewStatusBar(int32_t ignored1, int32_t ignored2);
// The same with the bar's top left corner at (left, top) of the context (y downwards).
void DrawWaveviewStatusBarAt(int32_t left, int32_t top);

// The pointer's frequency (Hz) and the note it belongs to, for the tuning indicator; 0 none.
void SetWaveviewPointerValues(float frequency, uint8_t note);

// The texts of the bar, as bits: the label, the two values, the note name and the frequency.
inline constexpr uint32_t kWaveviewStatusLabel = 0x01;
inline constexpr uint32_t kWaveviewStatusTime = 0x02;
inline constexpr uint32_t kWaveviewStatusEndTime = 0x04;
inline constexpr uint32_t kWaveviewStatusNoteName = 0x08;
inline constexpr uint32_t kWaveviewStatusFrequency = 0x10;
inline constexpr uint32_t kWaveviewStatusValues =
    kWaveviewStatusTime | kWaveviewStatusEndTime | kWaveviewStatusNoteName | kWaveviewStatusFrequency;
// Empties the texts whose bits are in `texts`, leaving the others.
void ClearWaveviewStatusTexts(uint32_t texts);
// Sets the texts whose bits are in `texts` to `value` (terminated), cut to each field's length.
void SetWaveviewStatusTexts(uint32_t texts, const TCHAR* value);
