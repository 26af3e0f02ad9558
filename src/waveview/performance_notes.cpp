// The note bars of the performance view: their rows, looks, arrows, selection markers and the
// played portion under the playback cursor.
#include "waveview/performance_notes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/text/text.h"
#include "render/score_draw_state.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "waveview/pitch_traces.h"
#include "waveview/preview_painter.h"
#include "waveview/staff_line_tables.h"
#include "waveview/status_bar.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_state.h"

namespace {

// Track display flag bit 4: the bars show pitch accuracy instead of the instrument colours.
constexpr uint8_t kTrackFlagPitchAccuracy = 0x10;
// Tolerances of a note's nominal frequency f: f / 51.95146 is about a third of a semitone.
constexpr double kAccuracyDivisor = 51.95146;
const RGBColor kPlayedColour = Gdi_RGBConst(180, 180, 255);

// The previous note's end for the first note drawn: none.
constexpr int32_t kNoPreviousNote = INT32_MIN;

uint8_t RoundedNote(float pitch) { return static_cast<uint8_t>(std::clamp(std::lround(pitch), 0L, 127L)); }

void StaffRow(uint8_t note, const PerformancePaint& p, int32_t* upper, int32_t* lower) {
  const int32_t k = p.transposition;
  const uint8_t position = StaffPositionOfNote(note, k, nullptr);
  auto otherNatural = [&](int32_t n) {
    int8_t accidental;
    return StaffPositionOfNote(static_cast<uint8_t>(n), k, &accidental) != position && accidental == 0;
  };
  const FrequencyScale& s = p.scale;
  *lower = 0;
  *upper = 0;
  for (int32_t n = note - 1; n >= 1; --n) {
    if (!otherNatural(n)) continue;
    *lower = StaffNoteToY(static_cast<uint8_t>(n), k, s.height, s.lowPosition, s.highPosition);
    break;
  }
  for (int32_t n = note + 1; n <= 126; ++n) {
    if (!otherNatural(n)) continue;
    *upper = StaffNoteToY(static_cast<uint8_t>(n), k, s.height, s.lowPosition, s.highPosition);
    break;
  }
}

}  // namespace

NoteBarBox NoteBarBoxOf(float pitch, const PerformancePaint& p) {
  const uint8_t note = RoundedNote(pitch);
  const FrequencyScale& s = p.scale;
  int32_t upper = 0, lower = 0, forms = 0;
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) {
    int32_t u, l;
    StaffRow(note, p, &u, &l);
    upper += u;
    lower += l;
    ++forms;
  }
  if ((g_WaveviewScaleMode & kScaleModeLog) != 0) {
    lower += LogNoteToY(note - 1, s.height, s.pixelsPerLogUnit, s.logOfLowest) + 4;
    upper += LogNoteToY(note + 1, s.height, s.pixelsPerLogUnit, s.logOfLowest) - 3;
    ++forms;
  }
  NoteBarBox box;
  if (forms > 0) {
    box.upper = upper / forms;
    box.lower = lower / forms;
  }
  const int32_t q = (box.lower - box.upper) / 4;
  box.top = box.upper + q;
  box.height = (box.lower - q) - box.top;
  return box;
}

NoteBarLook NoteBarLookOf(const NoteBarLookInput& in) {
  NoteBarLook look;
  // A slot of 0 has nothing to compare with: any audible part is at full brightness.
  float b =
      in.harmonicMax > 0 ? static_cast<float>(in.level) / in.harmonicMax * 3.0f : (in.level > 0 ? 1.0f : 0);
  if (in.selected) b *= 2;
  if (in.floating) b *= 0.25f;
  look.brightness = std::clamp(b, 0.15f, 1.0f);

  const double f = NoteNumberToFrequency(RoundedNote(in.pitch), 440.0);
  const double tolerance = f / kAccuracyDivisor;
  const bool inTune = in.measuredHz >= f - tolerance && in.measuredHz <= f + tolerance;
  look.arrow = in.measuredHz < f - tolerance ? -1 : in.measuredHz > f + tolerance ? 1 : 0;
  const int red = inTune ? 0 : 255;
  const int blue = in.playbackModeBit1 ? 127 : 0;
  const bool currentLook = in.currentNote && !in.currentFirstPartSelected;
  if (currentLook) {
    look.red = static_cast<uint8_t>(std::min(255, red + 128));
    look.green = 128;
    look.blue = static_cast<uint8_t>(blue + 128);
  } else {
    look.red = static_cast<uint8_t>(red);
    look.blue = static_cast<uint8_t>(blue);
  }
  float opacity = look.brightness * (in.playbackModePending && !in.floating ? 160.0f : 255.0f);
  if (in.noteModePending) opacity /= 2;
  if (in.hasAnalysis && !in.pitchAccuracyColours) {
    const RGBColor c = in.percussive ? Gdi_RGBConst(192, 192, 192) : in.instrumentColour;
    look.red = static_cast<uint8_t>(Gdi_GetRValue(c));
    look.green = static_cast<uint8_t>(Gdi_GetGValue(c));
    look.blue = static_cast<uint8_t>(Gdi_GetBValue(c));
    if (currentLook) opacity /= 2;
  }
  look.opacity = static_cast<uint8_t>(std::clamp(opacity, 0.0f, 255.0f));
  return look;
}

namespace {

void SetColour(int r, int g, int b, float opacity) {
  Gdi_SetColour(Gdi_RGB(r, g, b));
  Gdi_SetOpacity(static_cast<uint8_t>(std::clamp(opacity, 0.0f, 255.0f)));
}

// The drawing layer's rectangles and bars are opaque: their opacity is shown by blending the
// colour toward the white background of the view.
void SetOpaqueBlend(int r, int g, int b, float opacity) {
  const int a = static_cast<int>(std::clamp(opacity, 0.0f, 255.0f));
  auto toWhite = [a](int c) { return 255 - (255 - c) * a / 255; };
  Gdi_SetColour(Gdi_RGB(toWhite(r), toWhite(g), toWhite(b)));
  Gdi_SetOpacity(255);
}

// The keyboard key of a sounding note (its number plus the display transposition).
void MarkSoundingKey(PerformancePaint& p, int32_t note) {
  const int32_t key = note + p.transposition;
  if (note > 0 && key >= 0 && key < 128) p.soundingKeys[key] = true;
}

// Whether the playback plays a part: its note ends after the played range's start, and while only
// the selection plays, the part is selected.
bool PlaybackPlaysPart(const PerformancePaint& p, const TLNote& note, bool partSelected) {
  return note.end > p.playbackStart / 100.0 && (!p.playingSelection || partSelected);
}

// The status fields while the playback cursor lies in or just after a note: the playback's label
// and time, and while it sounds its measured frequency and name.
void ReportPlayingNote(PerformancePaint& p, int32_t index, const TLNote& note, const TLNotePart& part,
                       double t) {
  ReportPlayback(t);
  if (!(t < note.end)) return;
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  f.PointerFrequency = part.frequency;
  f.PointerNote = RoundedNote(part.pitch);
  f.SoundingNoteIndex = index;
  MarkSoundingKey(p, f.PointerNote);
  const std::string hz = std::to_string(static_cast<int>(std::lround(part.frequency))) + "Hz";
  const std::u16string wide = Str_Utf8ToUtf16(hz);
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, f.StatusFrequency);
  FormatNoteName(f.PointerNote, p.transposition, f.StatusNoteName, true, SpellingTable);
}

// The sharp or flat that the part's note takes on the staff form, at its bar's start (clear of
// the previous note's end), at the bar's middle, as dark as the bar is bright.
void DrawAccidental(const PerformancePaint& p, const TLNotePart& part, const NoteBarBox& box, int32_t x0,
                    int32_t previousEndX, float brightness) {
  int8_t accidental = 0;
  StaffPositionOfNote(RoundedNote(part.pitch), p.transposition, &accidental);
  if (accidental == 0) return;
  const int32_t space = g_WaveviewLayout.StaffSpace;
  const int32_t offset = accidental > 0 ? space * 8 / 7 : space * 5 / 4;
  int32_t x = std::max(p.origin - offset, x0 - 2 * space);
  // Clear of the previous note when that note ended before this one starts; a chord mate or an
  // overlapping note would push the sign over the bar.
  if (previousEndX != kNoPreviousNote && previousEndX <= x0) x = std::max(x, previousEndX - offset);
  x += offset + space / 5;
  const FrequencyScale& s = p.scale;
  const int32_t lineSpacing = StaffNoteToY(64, 0, s.height, s.lowPosition, s.highPosition) -
                              StaffNoteToY(67, 0, s.height, s.lowPosition, s.highPosition);
  float alpha = 255.0f * brightness;
  const bool fading =
      (g_WaveviewScaleMode & (kScaleModeStaff | kScaleModeLog)) == (kScaleModeStaff | kScaleModeLog) ||
      (g_WaveviewNoteMode & (kNoteModeNotes | kNoteModePitchBend)) == (kNoteModeNotes | kNoteModePitchBend);
  if (fading) alpha /= 2;
  const int grey = 255 - static_cast<int>(alpha);
  PreviewCanvas canvas;
  canvas.xOffset = p.dirty.left + p.scrollX;
  canvas.yOffset = p.dirty.top + p.scrollY;
  PreviewGlyph(canvas, Gdi_RGB(grey, grey, grey), accidental > 0 ? "sharp" : "flat", x,
               box.top + box.height / 2, std::trunc(ScaleMusicFontSize(true, 12.0 * lineSpacing)));
}

// One part of a note in note mode.
void DrawNoteBar(PerformancePaint* p, int32_t index, const TLNote& note, int32_t part, int32_t x0, int32_t x1,
                 int32_t previousEndX) {
  const TLNotePart& np = note.parts[part];
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  const NoteBarBox box = NoteBarBoxOf(np.pitch, *p);
  if (box.height <= 0 && box.top == 0) return;

  NoteBarLookInput in;
  in.measuredHz = np.frequency;
  in.pitch = np.pitch;
  in.level = np.level;
  const TLNoteAnalysis* analysis = np.analysis;
  in.hasAnalysis = analysis != nullptr;
  in.percussive = analysis != nullptr && IsPercussive(analysis);
  in.harmonicMax = p->harmonicMax[in.percussive ? 1 : 0];
  in.selected = TLIsCurrentTrackNoteSelected(index, part, nullptr);
  in.currentNote = index == g_WaveviewPointerNote;
  in.currentFirstPartSelected = in.currentNote && TLIsCurrentTrackNoteSelected(index, 0, nullptr);
  in.playbackModeBit1 = (g_WaveviewPlaybackMode & 2) != 0;
  in.pitchAccuracyColours = (track.flags & kTrackFlagPitchAccuracy) != 0;
  if (analysis != nullptr) {
    in.instrumentColour = TLGetInstrumentColour(p->inputBusy ? 1 : analysis->instruments[0].instrumentId);
  }
  const NoteBarLook look = NoteBarLookOf(in);

  // Outline.
  const bool lightPen =
      p->pitchBendTrack &&
      (in.selected || (analysis != nullptr && analysis->instruments[0].instrumentId != kTLNoInstrument));
  float outline = 255;
  if (p->pitchBendTrack && !in.selected) outline *= look.brightness;
  SetOpaqueBlend(lightPen ? 224 : 0, lightPen ? 224 : 0, lightPen ? 224 : 0, outline);
  const int32_t width = std::max(1, x1 - x0 - 1);
  const int32_t height = std::max(1, box.height - 1) + 1;
  PerfFillRect(*p, x0, box.top, width, 1);
  PerfFillRect(*p, x0, box.top + height - 1, width, 1);
  PerfFillRect(*p, x0, box.top, 1, height);
  PerfFillRect(*p, x0 + width - 1, box.top, 1, height);

  // The played portion under the playback cursor, then the unplayed bar.
  int32_t playX = x0;
  if (p->playbackPosition >= 0 && !p->inputBusy && p->playbackPosition < p->playbackEnd &&
      PlaybackPlaysPart(*p, note, in.selected)) {
    double t = (p->playbackPosition + 1) / 100.0;
    double snapped = t;
    TLSnapToFrame(t, &snapped);
    const int32_t xt = PerformanceTimeX(*p, snapped);
    if (xt > x0 && t - note.end < 0.5) {
      playX = xt - 1;
      RGBColor played = kPlayedColour;
      if (t > note.end) {
        const int mix = std::clamp(static_cast<int>(2 * (t - note.end) * 255), 0, 255);
        auto blend = [mix](int from, int to) { return from + (to - from) * mix / 255; };
        played = Gdi_RGB(blend(180, look.red), blend(180, look.green), blend(255, look.blue));
      }
      ReportPlayingNote(*p, index, note, np, t);
      Gdi_SetColour(played);
      Gdi_SetOpacity(255);
      PerfShadedBar(*p, x0 + 1, box.top + 1, std::max(1, xt - x0 - 2), std::max(1, box.height - 2), false);
      if (xt < x1) p->noteSounding = true;
    }
  }
  SetOpaqueBlend(look.red, look.green, look.blue, look.opacity);
  if (x1 - 2 - playX > 0) {
    PerfShadedBar(*p, playX + 1, box.top + 1, x1 - 2 - playX, std::max(1, box.height - 2),
                  TLIsCurrentNoteSelected(index, nullptr));
  }

  // The pitch arrow.
  if (look.arrow != 0) {
    const int32_t w = x1 - x0;
    const int32_t h = box.height;
    int32_t inset, arrowWidth, margin = 10;
    if (w >= 20) {
      inset = 3;
      arrowWidth = 16;
      if (h < 40) margin = std::max(0, (h - 16) / 2);
    } else {
      inset = std::max(0, w - 17);
      arrowWidth = inset + 16 < w ? 16 : w - 1 - inset;
      if (h < arrowWidth + 24) margin = std::max(0, (h - arrowWidth) / 2);
    }
    SetColour(255, 255, 255, 208.0f * look.brightness);
    const float left = static_cast<float>(x0 + inset);
    const float right = static_cast<float>(x0 + inset + arrowWidth - 1);
    const float middle = static_cast<float>(x0 + inset + (arrowWidth - 1) / 2);
    const float top = static_cast<float>(box.top + margin);
    const float bottom = static_cast<float>(box.top + box.height - margin);
    if (look.arrow < 0) {
      PerfTriangle(*p, left, top + 2, right, top + 2, middle, bottom - 1);
    } else {
      PerfTriangle(*p, left, bottom - 2, right, bottom - 2, middle, top + 1);
    }
  }

  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0)
    DrawAccidental(*p, np, box, x0, previousEndX, look.brightness);

  // The selection marker at the measured frequency.
  if (in.selected) {
    const FrequencyScale& s = p->scale;
    const float y = static_cast<float>(FrequencyToY(p->transposition, s.height, s.lowPosition, s.highPosition,
                                                    np.frequency, s.pixelsPerLogUnit, s.logOfLowest));
    SetColour(0, 0, 0, 208.0f * look.brightness);
    PerfTriangle(*p, static_cast<float>(x1 - 1), y, static_cast<float>(x1 + 8), y - 8,
                 static_cast<float>(x1 + 8), y + 8);
  }
  Gdi_SetOpacity(255);
}

// One part of a note in pitch-bend display: its trace, fainter before the playback cursor while
// the cursor lies in or just after the note, whose sounding pitch the status fields then read.
void DrawNoteTrace(PerformancePaint* p, int32_t index, const TLNote& note, int32_t part, int32_t x0,
                   int32_t x1) {
  NoteTraceRequest request;
  request.note = &note;
  request.part = part;
  request.selected = TLIsCurrentTrackNoteSelected(index, part, nullptr);
  request.dim = index == g_WaveviewPointerNote;
  request.firstFrame = p->firstFrame;
  request.endFrame = p->lastFrame;
  request.columnLeft = p->visible.left;
  request.columnRight = p->visible.right;
  if (p->playbackPosition >= 0 && !p->inputBusy && p->playbackPosition < p->playbackEnd &&
      PlaybackPlaysPart(*p, note, request.selected)) {
    const double t = (p->playbackPosition + 1) / 100.0;
    double snapped = t;
    TLSnapToFrame(t, &snapped);
    const int32_t xt = PerformanceTimeX(*p, snapped);
    if (xt > x0 && t - note.end < 0.5) {
      request.fadeTime = t;
      ReportPlayback(t);
      if (t < note.end) {
        const float hz = TLGetNotePartFrequencyAt(&note, part, TimeToFrame(g_TLCurrentTrack, t));
        WaveviewStatusFields& f = g_WaveviewStatusFields;
        f.PointerFrequency = hz;
        f.PointerNote = hz > 0 ? NearestNoteNumber(hz, 440.0) : 0;
        f.SoundingNoteIndex = index;
        MarkSoundingKey(*p, f.PointerNote);
        FormatNoteName(f.PointerNote, p->transposition, f.StatusNoteName, true, SpellingTable);
      }
      if (xt < x1) p->noteSounding = true;
    }
  }
  DrawPerformanceNoteTrace(request, *p);
}

// Ledger lines of a note above or below the staff (staff mode): every natural note number
// between the staff and the note's parts whose staff position is a line's.
void DrawLedgerLines(const PerformancePaint& p, const TLNote& note, int32_t x0, int32_t x1) {
  const int32_t t = p.transposition;
  int32_t lowest = 128, highest = -1, parity = 0;
  bool between = false;  // a part's own ledger range lies between the staves of a grand staff
  int32_t staffLow, staffHigh;
  GetStaffPitchRange(&p.clefs, t, &staffLow, &staffHigh);
  const bool grand = p.clefs.clefs[0] == kClefTrebleAndBass;
  InstrumentClefInfo treble{{2}, {0}, 1}, bass{{8}, {0}, 1};
  int32_t trebleLow = 0, trebleHigh = 0, bassLow = 0, bassHigh = 0;
  if (grand) {
    GetStaffPitchRange(&treble, t, &trebleLow, &trebleHigh);
    GetStaffPitchRange(&bass, t, &bassLow, &bassHigh);
  }
  for (int32_t k = 0; k < note.partCount && k < kTLMaxNoteParts; ++k) {
    int32_t first, last;
    GetLedgerPitchRange(&p.clefs, t, RoundedNote(note.parts[k].pitch), &first, &last, &parity);
    if (first > last) continue;
    lowest = std::min(lowest, first);
    highest = std::max(highest, last);
    if (grand && first > bassHigh && last < trebleLow) between = true;
  }
  if (highest < lowest) return;
  const int32_t style = g_WaveviewNoteMode == kNoteModeNotes ? 3 : 2;
  const FrequencyScale& s = p.scale;
  const int32_t areaTop = g_WaveviewLayout.FrequencyOriginY;
  for (int32_t n = std::max(0, lowest); n <= std::min(127, highest); ++n) {
    if (grand) {
      if ((n >= trebleLow && n <= trebleHigh) || (n >= bassLow && n <= bassHigh)) continue;
      if (n > bassHigh && n < trebleLow && !between) continue;
    } else if (n >= staffLow && n <= staffHigh) {
      continue;
    }
    int8_t accidental;
    const uint8_t position = StaffPositionOfNote(static_cast<uint8_t>(n), t, &accidental);
    if (accidental != 0 || position % 2 != parity) continue;
    const int32_t y = StaffNoteToY(static_cast<uint8_t>(n), t, s.height, s.lowPosition, s.highPosition);
    if (y < areaTop || y > areaTop + s.height) continue;
    SetOpaqueBlend(0, 0, 0, 40);
    PerfFillRect(p, x0 - 7, y - 2, x1 - x0 + 12, style);
    SetOpaqueBlend(0, 0, 0, 255);
    PerfFillRect(p, x0 - 7, y - 1, x1 - x0 + 13, style - 1);
  }
}

}  // namespace

void DrawPerformanceNotes(PerformancePaint* p) {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return;
  const TLNoteList& notes = g_TLTracks[g_TLCurrentTrack].lists[0];
  int32_t previousEndX = kNoPreviousNote;
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& note = notes.notes[i];
    if (!NotePassesLevelFilter(&note, g_TLCurrentTrack, -1.0f)) continue;
    if (note.chordEnd < p->firstVisibleTime) continue;
    if (note.chordStart > p->visibleEnd) {
      // Notes are sorted by start; while a file is being opened the list may still grow unsorted.
      if (TLOpeningFile.load() == 0) break;
      continue;
    }
    double start = note.start, end = note.end;
    TLSnapToFrame(note.start, &start);
    TLSnapToFrame(note.end, &end);
    const int32_t x0 = PerformanceTimeX(*p, start);
    const int32_t x1 = PerformanceTimeX(*p, end);
    if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) DrawLedgerLines(*p, note, x0, x1);
    // While a note-mode change fades both displays are drawn.
    const bool busyPitchBend = p->inputBusy && p->pitchBendTrack;
    const bool traces = (g_WaveviewNoteMode & kNoteModePitchBend) != 0 || busyPitchBend;
    const bool bars = (g_WaveviewNoteMode & kNoteModeNotes) != 0 && !busyPitchBend;
    for (int32_t part = 0; part < note.partCount && part < kTLMaxNoteParts; ++part) {
      if (traces) DrawNoteTrace(p, static_cast<int32_t>(i), note, part, x0, x1);
      if (bars) DrawNoteBar(p, static_cast<int32_t>(i), note, part, x0, x1, previousEndX);
    }
    previousEndX = x1;
  }
}
