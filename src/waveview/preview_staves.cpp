// The staves of one note-mode track in the score preview: staff lines (through the glyph
// painter's helper), barlines with the overflow message, clef changes, the voice passes through
// the glyph painter and the whole rests of bars without transcription.
#include "waveview/preview_staves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "score/staff/staff_instrument.h"
#include "song/audio_records.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "waveview/preview_headers.h"
#include "waveview/preview_painter.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_palette.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

// Draws the staves of one track into the preview and answers the bar, part, group and overflow
// questions this needs. For each staff, `DrawTrackStaves` draws lines and barlines, then fills a
// table of clef changes from the bar-sorted part list, and only then walks the voices, because
// each note looks its clef up in that table. Each voice pass hands its notes in order to the glyph
// painter, with accidental and painter state that lives for that pass alone. Notes outside the
// view may still be passed on so that this state stays complete. A nonzero `ScorePreviewPass`
// turns off the view limits for notes and whole rests.
uint8_t ScorePreviewPass = 0;

namespace {

// The clef a staff shows before any part chose one: the instrument's first clef on the first
// staff (treble for a keyboard), its second on the second (bass for a keyboard or when it names
// only one).
ClefPair InstrumentClefForStaff(const StaffClefState& state, int32_t staff) {
  const bool keyboard = state.instrumentFirst.type == kClefKeyboard;
  if (staff <= 0) return keyboard ? ClefPair{kClefTreble, 0} : state.instrumentFirst;
  // A second clef of type 0 or of the keyboard type falls through to bass, whatever the first clef
  // is.
  if (state.instrumentSecond.type != 0 && state.instrumentSecond.type != kClefKeyboard)
    return state.instrumentSecond;
  return ClefPair{kClefBass, 0};
}

constexpr int32_t s = kPreviewLineSpacing;
// Tolerance in seconds for comparing note times with bar times, so that a note merely touching a
// barline does not count as reaching into the next bar.
constexpr double kOverlap = 0.0001;

// List 0 holds the notes of both staves. `TLNote::staff` tells them apart, and the track's list
// count is used only to decide how many staves to draw.
const TLNoteList& Notes(int32_t track) { return g_TLTracks[track].lists[0]; }
// Caps the stored count before it bounds any index into `barTimes` and `barValues`.
uint32_t BarCount(const TLTrack& t) { return std::min(t.barCount, kTLMaxBars); }
bool Visible(const TLNote& n, int32_t track) { return NotePassesLevelFilter(&n, track, -1.0f); }
// Only -1 means not transcribed. A count of 0 passes, so callers clamp the count and may then find
// no parts.
bool Transcribed(const TLNote& n) { return n.notationCount != -1; }
// A voice number that counts: the codes 253..255 mark notes left out or without a voice, and
// voices beyond 7 are never assigned.
bool CountedVoice(uint8_t voice) { return voice < 8; }
int32_t StaffCount(const TLTrack& t) { return t.listCount > 1 ? 2 : 1; }

// `barTimes[i]` is the end of bar i, so a bar starts where the one before it ends, and bar 0
// starts at the grid origin.
double BarStart(const TLTrack& t, uint32_t bar) { return bar == 0 ? t.gridOrigin : t.barTimes[bar - 1]; }

}  // namespace

// ---- Queries -----------------------------------------------------------------------------------------

int32_t FindNoteStartBar(int32_t track, int32_t note) {
  const TLTrack& t = g_TLTracks[track];
  const TLNote& n = Notes(track).notes[note];
  const uint32_t count = BarCount(t);
  for (uint32_t i = 0; i < count; ++i) {
    // Takes the first bar that ends at least 0.1 ms after the note's start. With bar ends 2.0 and
    // 4.0, a note starting at 2.0 fails the first test and lands in bar 1.
    if (t.barTimes[i] >= n.start + kOverlap) {
      // A note that is over before this bar has properly begun, such as one lying wholly before
      // the grid origin, is reported as bar 0.
      return n.end >= BarStart(t, i) + kOverlap ? static_cast<int32_t>(i) : 0;
    }
  }
  // A start past the last bar end gives the bar count, which is no valid bar index. Callers must
  // test for it before indexing.
  return static_cast<int32_t>(count);
}

// Overwrites the list from its first entry, so one allocation serves staff after staff, but the
// result holds only until the next call. Parts beyond the capacity are dropped.
int32_t CollectStaffParts(int32_t track, int32_t staff, PreviewPartList* list) {
  const TLNoteList& notes = Notes(track);
  int32_t count = 0;
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (n.staff != staff || n.partCount == 0 || !Transcribed(n) || !Visible(n, track)) continue;
    const int32_t parts = std::clamp(n.notationCount, 0, kTLMaxNotationParts);
    for (int32_t p = 0; p < parts && count < list->capacity; ++p) {
      list->entries[count++] =
          PreviewPartEntry{static_cast<int32_t>(i), p, static_cast<int32_t>(n.notation[p].bar)};
    }
  }
  // The sort must be stable: within a bar the entries keep note order and, within a note, part
  // order, which the clef walk in `DrawTrackStaves` depends on.
  std::stable_sort(list->entries, list->entries + count,
                   [](const PreviewPartEntry& a, const PreviewPartEntry& b) { return a.bar < b.bar; });
  return count;
}

// Sizes one list for the fullest staff of all tracks that are not sequences, so it can be reused
// for each of them. The caller releases it with `FreePreviewPartList`.
PreviewPartList AllocPreviewPartList() {
  // Starting at 1 keeps the allocation from being asked for zero bytes when nothing is
  // transcribed.
  int32_t largest = 1;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const TLTrack& track = g_TLTracks[t];
    if ((track.flags & kTLTrackFlagSequence) != 0) continue;
    int32_t perStaff[2] = {0, 0};
    const TLNoteList& notes = track.lists[0];
    for (uint32_t i = 0; i < notes.count; ++i) {
      const TLNote& n = notes.notes[i];
      if (!Transcribed(n) || !Visible(n, static_cast<int32_t>(t))) continue;
      perStaff[n.staff == 1 ? 1 : 0] += std::clamp(n.notationCount, 0, kTLMaxNotationParts);
    }
    largest = std::max({largest, perStaff[0], perStaff[1]});
  }
  PreviewPartList list;
  list.entries =
      static_cast<PreviewPartEntry*>(std::calloc(static_cast<size_t>(largest), sizeof(PreviewPartEntry)));
  // After a failed allocation the capacity is 0, so `CollectStaffParts` stores nothing and the
  // staves are drawn without clef changes.
  list.capacity = list.entries != nullptr ? largest : 0;
  return list;
}

// Clearing the pointer and the capacity makes a second call harmless and leaves a list that
// collects nothing.
void FreePreviewPartList(PreviewPartList* list) {
  std::free(list->entries);
  list->entries = nullptr;
  list->capacity = 0;
}

// Gives the note's own start unless one of its parts closes a beam or a tuplet. In that case it
// walks back through the same staff and voice to the note that opened the group. `DrawTrackStaves`
// uses the result to keep feeding the painter a group that begins in view and ends beyond it.
float FindGroupStartTime(int32_t track, int32_t note, int32_t staff, int32_t voice) {
  const TLNoteList& notes = Notes(track);
  const TLNote& n = notes.notes[note];
  float earliest = n.start;
  const int32_t parts = std::clamp(n.notationCount, 0, kTLMaxNotationParts);
  bool closesBeam = false, closesTuplet = false;
  for (int32_t p = 0; p < parts; ++p) {
    closesBeam |= (n.notation[p].beamOrBarCount & 0xFF) == 3;
    // Equal normal and actual counts mean there is no tuplet, so the position byte is ignored
    // then.
    closesTuplet |=
        n.notation[p].tupletPosition == 2 && n.notation[p].tupletNormal != n.notation[p].tupletActual;
  }
  if (!closesBeam && !closesTuplet) return earliest;
  for (int32_t j = note - 1; j >= 0; --j) {
    const TLNote& m = notes.notes[j];
    // Chord mates are passed over, as in `VoiceNotes`; only the first note of a chord is examined.
    if (m.staff != staff || m.voice != voice || !Transcribed(m) || m.restCount == -1) continue;
    const int32_t mParts = std::clamp(m.notationCount, 0, kTLMaxNotationParts);
    bool startsBeam = false, startsTuplet = false;
    for (int32_t p = 0; p < mParts; ++p) {
      startsBeam |= (m.notation[p].beamOrBarCount & 0xFF) == 1;
      startsTuplet |=
          m.notation[p].tupletPosition == 0 && m.notation[p].tupletNormal != m.notation[p].tupletActual;
    }
    if ((closesBeam && startsBeam) || (closesTuplet && startsTuplet)) earliest = std::min(earliest, m.start);
    if ((!closesBeam || startsBeam) && (!closesTuplet || startsTuplet)) break;
  }
  return earliest;
}

// Finds the first bar valued -1.0 and the bar of the first listed note with voice code 254, and
// reports the earlier one. On a tie the message about notes wins. With neither present it returns
// null and leaves `*bar` untouched; otherwise `*bar` counts from 0.
const char* ChooseOverflowMessage(int32_t track, int32_t* bar) {
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = BarCount(t);
  // `INT32_MAX` stands for not found, so the plain comparison below also works when just one of
  // the two was found.
  int32_t fullBar = INT32_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    if (t.barValues[i] == -1.0) {
      fullBar = static_cast<int32_t>(i);
      break;
    }
  }
  int32_t voicesBar = INT32_MAX;
  const TLNoteList& notes = Notes(track);
  for (uint32_t i = 0; i < notes.count; ++i) {
    if (notes.notes[i].voice == 254) {
      voicesBar = FindNoteStartBar(track, static_cast<int32_t>(i));
      break;
    }
  }
  if (fullBar == INT32_MAX && voicesBar == INT32_MAX) return nullptr;
  if (fullBar <= voicesBar) {
    *bar = fullBar;
    return "MGS_TLtoomanynotesinbar";
  }
  *bar = voicesBar;
  return "MGS_TLtoomanyvoicesinbar";
}

// ---- Barlines ----------------------------------------------------------------------------------------

void DrawPreviewBarlines(int32_t staffTop, RGBColor colour, int32_t track, int32_t staff, double songEnd,
                         const PreviewView& view, const PreviewCanvas& canvas) {
  const int32_t top = staffTop + kPreviewTopLineOffset;
  const int32_t bottom = top + 4 * s;
  // Pixels by which the barlines rise above the top line to join the staff above. For the second
  // staff the top line lies at row top + 164, and 164 - 117 = 47 falls inside the first staff's
  // lines at 44 to 76.
  int32_t extension = 0;
  if (staff == 1) {
    extension = 87 + 30;
  } else if (track > 0 && g_WaveviewDragInProgress != 9 &&
             Str_ICompare(g_TLTracks[track - 1].instrumentName, g_TLTracks[track].instrumentName) == 0) {
    extension = 87 + 60;
  }
  // Barlines follow the longest track's bars and not this track's, so they line up across all
  // tracks.
  const int32_t longest = TLGetLongestTrack();
  const TLTrack& bars = g_TLTracks[longest];
  const uint32_t count = BarCount(bars);
  // The last bar end is left to the closing double bar. Writing `i + 1 < count` also avoids the
  // unsigned wrap that `count - 1` would give for no bars.
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const int32_t x = PreviewTimeX(longest, bars.barTimes[i], view);
    const RGBColor ink =
        FindSelectedBarline(static_cast<int32_t>(i), nullptr) ? WaveviewPalette::kSelectionBlue : colour;
    PreviewLine(canvas, ink, x, top - extension, x, bottom);
  }
  const int32_t endX = count > 0 ? PreviewTimeX(longest, bars.barTimes[count - 1], view)
                                 : view.origin + static_cast<int32_t>(songEnd * view.pixelsPerSecond);
  PreviewLine(canvas, colour, endX - 7, top - extension, endX - 7, bottom);
  PreviewFillRect(canvas, colour, endX - 2, top - extension, 5, bottom - top + extension);

  // The message appears once per track, with its first staff, and not while input is busy.
  if (staff != 0 || TLIsInputBusy()) return;
  int32_t bar = 0;
  const char* key = ChooseOverflowMessage(track, &bar);
  if (key == nullptr) return;
  TCHAR format[256];
  TCHAR text[256];
  Msg_LookupKey(key, format, 256);
  Msg_FormatText(text, 256, format, bar + 1);
  // The message stays at the time-axis origin whatever the scroll.
  PreviewCanvas fixed = canvas;
  fixed.xOffset = canvas.xOffset - static_cast<int32_t>(std::lround(g_WaveviewTimeScroll));
  PreviewText(fixed, colour, text, view.origin, top - 3 * s, "Times", 0, 14);
}

// ---- The staves of a track --------------------------------------------------------------------------

namespace {

struct ClefChange {
  int32_t note;
  ClefPair clef;
};

// The notes of one voice of a staff that the painter takes, in order.
std::vector<int32_t> VoiceNotes(int32_t track, int32_t staff, int32_t voice) {
  std::vector<int32_t> out;
  const TLNoteList& notes = Notes(track);
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    // Chord mates (rest count -1) are drawn with the first note of their chord.
    if (n.staff != staff || n.voice != voice || !Transcribed(n) || n.restCount == -1 || !Visible(n, track))
      continue;
    out.push_back(static_cast<int32_t>(i));
  }
  return out;
}

int32_t SpannedVoices(int32_t track, int32_t staff, const TLNote& note) {
  const TLTrack& t = g_TLTracks[track];
  const uint32_t count = BarCount(t);
  int32_t voices = 1;
  for (uint32_t i = 0; i < count; ++i) {
    const double open = BarStart(t, i), close = t.barTimes[i];
    if (note.end > open + kOverlap && note.start < close - kOverlap) {
      voices = std::max(voices, CountBarVoices(track, staff, static_cast<int32_t>(i)));
    }
  }
  return voices;
}

}  // namespace

void DrawTrackStaves(int32_t track, int32_t staffX, int32_t staffEndX, int32_t rowTop, RGBColor colour,
                     StaffClefRecord* clefRecords, const PreviewView& view, const InstrumentClefInfo& clefs,
                     int32_t transposition, int32_t wholeRestStep, int32_t referenceTrack,
                     PreviewPartList* parts, const PreviewCanvas& canvas) {
  if (!TLIsTrackIndex(track)) return;
  const TLTrack& t = g_TLTracks[track];
  const TLNoteList& notes = Notes(track);
  const int32_t program =
      LookupScoreStaffInstrument(t.instrumentName, nullptr, track, nullptr, nullptr, nullptr);
  // Two pixels in seconds, a margin at the left edge of the view: 0.015625 s at 128 pixels per
  // second.
  const double twoPixels = 2.0 / view.pixelsPerSecond;
  const bool pass = ScorePreviewPass != 0;
  const double mappedEnd = view.viewEnd;

  for (int32_t staff = 0; staff < StaffCount(t); ++staff) {
    const int32_t staffTop = rowTop + staff * kPreviewRowUnit;
    const int32_t topLine = staffTop + kPreviewTopLineOffset;
    DrawPreviewStaffLines(staffX, staffTop, staffEndX - staffX, colour, canvas);
    DrawPreviewBarlines(staffTop, colour, track, staff, view.songEnd, view, canvas);
    StaffClefRecord& record = clefRecords[staff];
    // Must come before `InstrumentClefForStaff`, which reads the instrument clefs from this state.
    GetInstrumentClefs(&record.state, clefs);
    record.inEffect = InstrumentClefForStaff(record.state, staff);

    // Clef changes, bounded by the change table.
    ClefChange changes[kMaxClefChanges];
    int32_t changeCount = 0;
    const int32_t partCount =
        parts != nullptr && parts->entries != nullptr ? CollectStaffParts(track, staff, parts) : 0;
    // Carried from one `ClefForNote` call to the next, so it belongs to the whole walk over this
    // staff and must not be reset inside the loop.
    uint32_t windowEnd = ~0u;  // no clef window yet
    bool first = true;
    ClefPair previous = record.inEffect;
    for (int32_t e = 0; e < partCount && changeCount < kMaxClefChanges; ++e) {
      const PreviewPartEntry& entry = parts->entries[e];
      if (entry.part > 0) continue;
      const TLNote& n = notes.notes[entry.note];
      const ClefPair clef = ClefForNote(&record.state, t.keySignature, track, staff, transposition,
                                        entry.note, entry.part, program, &windowEnd);
      // Stored before the next call, so that the following note's choice starts from this clef.
      record.state.current = clef;
      // The first clef chosen replaces the instrument's default and is not entered as a change, so
      // no clef is drawn in front of that note.
      if (first) {
        record.inEffect = clef;
        previous = clef;
        first = false;
        continue;
      }
      if (SameClef(clef, previous)) continue;
      previous = clef;
      // Moves the change back to an earlier note of another voice that still sounds here and began
      // at most 0.1 s before, so that note is drawn in the new clef too. If note 12 starts at 5.00
      // and note 10 lasts from 4.95 to 5.50, the change is entered at note 10.
      int32_t at = entry.note;
      for (int32_t j = 0; j < entry.note; ++j) {
        const TLNote& m = notes.notes[j];
        if (m.staff != staff || m.voice == n.voice) continue;
        if (m.start < n.start && m.end > n.start + kOverlap && m.start >= n.start - 0.1) {
          at = j;
          break;
        }
      }
      changes[changeCount++] = ClefChange{at, clef};
      const TLNote& changed = notes.notes[at];
      if (changed.start < view.viewStart + 36 / view.pixelsPerSecond) record.inEffect = clef;
      // The change is already in the table, so the voice passes still apply it; only the drawing
      // of its clef is skipped.
      if (changed.end + twoPixels < view.viewStart) continue;
      if (changed.start - 1 / view.pixelsPerSecond > mappedEnd) break;
      const int32_t x = PreviewTimeX(track, changed.detectedStart, view);
      // A copy, so drawing this clef does not overwrite the `inEffect` that the caller keeps.
      StaffClefRecord shown = record;
      shown.inEffect = clef;
      if (x - 24 > view.origin)
        DrawPreviewClef(shown, x - 24, staffTop, WaveviewPalette::kPreviewRowOther, false, canvas);
    }

    // Highest counted voice plus one. Voices 0 and 2 give three passes, the middle one with
    // nothing to walk. `CountedVoice` keeps codes such as 254 from producing hundreds of passes.
    int32_t voiceCount = 1;
    for (uint32_t i = 0; i < notes.count; ++i) {
      const TLNote& n = notes.notes[i];
      if (n.staff == staff && CountedVoice(n.voice) && Visible(n, track))
        voiceCount = std::max(voiceCount, n.voice + 1);
    }

    for (int32_t voice = 0; voice < voiceCount; ++voice) {
      BarAccidentalState accidentals{};
      // Owned by this pass and deleted after the note loop. The loop is left early only by
      // `break`; a `return` inside it would leak the state.
      PreviewPainterState* painter = new PreviewPainterState();
      const std::vector<int32_t> walk = VoiceNotes(track, staff, voice);
      // The first rest event therefore reaches from the grid origin to the voice's first note.
      double previousEnd = t.gridOrigin;
      double previousStart = 0;
      bool firstOfVoice = true;
      for (size_t w = 0; w < walk.size(); ++w) {
        const int32_t index = walk[w];
        const TLNote& n = notes.notes[index];
        const int32_t bar = FindNoteStartBar(track, index);
        if (BarCount(t) > 0 && static_cast<uint32_t>(bar) >= BarCount(t)) break;  // after the last barline
        const double status = static_cast<uint32_t>(bar) < BarCount(t) ? t.barValues[bar] : 0;
        // Exactly -1.0, or -2.0 and below, marks the bar as failed; a value such as -1.5 does not.
        const bool failed = status == -1.0 || status <= -2.0;
        ClefPair clef = record.inEffect;
        for (int32_t c = 0; c < changeCount; ++c) {
          // The last matching table entry wins. With changes at notes 4 and 9, note 7 takes the
          // first and note 9 already takes the second.
          if (changes[c].note <= index) clef = changes[c].clef;
        }
        NotationEvent event;
        event.track = track;
        event.note = index;
        event.staff = staff;
        event.voice = voice;
        event.voiceCount = SpannedVoices(track, staff, n);
        event.key = t.keySignature;
        event.transposition = transposition;
        event.clef = clef;
        event.staffTop = staffTop;
        event.failedBar = failed;
        event.colour = colour;
        event.firstOfVoice = firstOfVoice;
        event.lastOfVoice = w + 1 == walk.size();
        event.nextEventTime = w + 1 < walk.size() ? notes.notes[walk[w + 1]].start : n.end;
        event.stateOnly = g_WaveviewDraggedBarline >= 0 &&
                          static_cast<uint32_t>(g_WaveviewDraggedBarline) < BarCount(t) &&
                          n.start >= t.barTimes[g_WaveviewDraggedBarline];
        const double mappedNoteEnd = MapTimeToCurrentTrack(track, n.end);
        bool paint = true;
        // With the view starting at 20 s and 128 pixels per second, a note ending at 19.99 is
        // painted, one ending at 15 only updates the state, and one ending at 9 is skipped.
        if (mappedNoteEnd + twoPixels >= view.viewStart || pass) {
          if (!pass) {
            // The walk stops only when both the previous note and the start of this note's group
            // lie past the view's end. The first note beyond the edge is thus still handled, along
            // with the rest, tie or beam leading to it. For the voice's first note the 0.0 keeps a
            // long opening rest from being lost.
            const double groupStart =
                std::min(firstOfVoice ? 0.0 : previousStart,
                         static_cast<double>(FindGroupStartTime(track, index, staff, voice)));
            if (MapTimeToCurrentTrack(track, static_cast<float>(groupStart)) > mappedEnd) break;
          }
        } else if (view.viewStart - mappedNoteEnd > 10.0) {
          paint = false;  // far before the view: skipped outright
        } else {
          event.stateOnly = true;  // completes accidentals, beams, ties and tuplets that reach the view
        }
        if (paint) {
          // The rests before the note go first, from the previous note's end to this start, and
          // then the same event is reused for the note itself. The span is zero or negative when
          // the notes touch or overlap.
          event.restMode = true;
          event.start = previousEnd;
          event.duration = n.start - previousEnd;
          DrawNotationEvent(event, &accidentals, painter, view, canvas);
          // Only the rest call of a voice's first handled note carries this flag; the note call
          // never does.
          event.firstOfVoice = false;
          event.restMode = false;
          event.start = n.start;
          event.duration = n.end - n.start;
          DrawNotationEvent(event, &accidentals, painter, view, canvas);
          firstOfVoice = false;
        }
        // Updated for skipped notes too; otherwise the next rest would begin too early.
        previousEnd = n.end;
        previousStart = n.start;
      }
      delete painter;
    }

    // Whole rests in the reference track's bars that this track has not transcribed.
    if (TLIsTrackIndex(referenceTrack)) {
      const TLTrack& reference = g_TLTracks[referenceTrack];
      // A track without notes gets rests from bar 0. One with 8 bars against a reference of 12
      // gets them in bars 8 to 11, counted from 0.
      const uint32_t from = notes.count == 0 ? 0 : BarCount(t);
      for (uint32_t bar = from; bar < BarCount(reference); ++bar) {
        const double open = BarStart(reference, bar), close = reference.barTimes[bar];
        if (!pass && (MapTimeToCurrentTrack(referenceTrack, static_cast<float>(close)) < view.viewStart ||
                      MapTimeToCurrentTrack(referenceTrack, static_cast<float>(open)) > view.viewEnd)) {
          continue;
        }
        // Centres the rest between the barlines, less 5 px: bar edges at 100 and 300 give 195.
        const double x =
            (PreviewTimeX(referenceTrack, open, view) + PreviewTimeX(referenceTrack, close, view)) / 2.0 - 5;
        // The rest sits 4 px above the top line, lowered by a quarter of `wholeRestStep`; a step
        // of 8 moves it down 2 px.
        PreviewGlyph(canvas, colour, "sbrest", x, topLine - s / 2.0 + wholeRestStep / 4.0,
                     PreviewMusicFontSize(108.0 * s / 10));
      }
    }
  }
}
