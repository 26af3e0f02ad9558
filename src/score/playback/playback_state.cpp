// The playback state at a score position and the tempo list.
#include "score/playback/playback_state.h"

#include <algorithm>
#include <utility>

#include "score/objects/text_item_reader.h"
#include "score/playback/playback_dictionary.h"
#include "score/score_globals.h"
#include "score/score_object.h"

// Walks the staff streams to find what is in force at a score position and how many ticks the bars
// of a system take. GetPlaybackStateAt reads the staves one after another, fills in clef, key and
// sound settings per staff, and gathers the tempo texts of all of them in one TempoList, which it
// resolves in tick order once the time signature is settled. The starting rhythm style is a global
// that the scoped class swaps and puts back. The playback start system and bar are read here by
// GetBarStartTicks alone.
uint8_t g_PlayRhythmStyle = 0;
int32_t g_ScorePlaybackStartSystem = 0;
int32_t g_ScorePlaybackStartBar = 0;

void SetPlayRhythmStyle(uint8_t style) { g_PlayRhythmStyle = style; }

// The old style is saved before the new one is set, so nested scopes restore properly as long as
// they end in the reverse order of their creation.
ScopedPlayRhythmStyle::ScopedPlayRhythmStyle(uint8_t style) : m_saved(g_PlayRhythmStyle) {
  g_PlayRhythmStyle = style;
}

ScopedPlayRhythmStyle::~ScopedPlayRhythmStyle() { g_PlayRhythmStyle = m_saved; }

double BeatTempoToQuarterTempo(double bpm, int numerator, int code) {
  // Only the low three bits of the code count, so the shift is at most 7 and the divisor never
  // drops below 1.
  const double denominator = static_cast<double>(128 >> (code & 7));
  // Compound time starts at 6, so 3/8 still counts single eighths. 100 beats in 6/8 (code 4,
  // denominator 8) give 100 * 12 / 8 = 150 quarters; in 4/4 they stay 100.
  const bool compound = numerator >= 4 && numerator % 3 == 0;
  return bpm * (compound ? 12.0 : 4.0) / denominator;
}

void TempoList::Add(int32_t tick, int64_t value, bool percentage) {
  for (const TempoEntry& e : m_entries) {
    // The same text on several staves at one tick must count once: a 50 percent entry kept twice
    // would quarter the tempo.
    if (e.tick == tick && e.value == value && e.percentage == percentage) return;
  }
  // A full list drops the entry without telling the caller.
  if (m_entries.size() < kCapacity) m_entries.push_back({tick, value, percentage});
}

void TempoList::SortByTick() {
  // Entries at one tick keep the order they were added in, by staff slot and then by stream. The
  // order matters because a percentage scales whatever tempo stands before it.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const TempoEntry& a, const TempoEntry& b) { return a.tick < b.tick; });
}

bool AddTempoTextEntry(const uint8_t* item, int version, int32_t tick, TempoList* list) {
  const int style = item[0] >> 3;
  if (style != 21 && style != 23) return false;
  TCHAR text[256];
  PlaybackWordKind kind = PlaybackWordKind::kNone;
  int32_t value = 0;
  if (style == 23) {
    // The metronome mark reads the note glyph codes, so the raw text is asked first.
    ReadTextItem(item, version, text, false, false);
    int32_t rate = 0;
    if (ParseMetronomeMark(text, &rate, nullptr)) {
      list->Add(tick, rate, false);
      return true;
    }
    // The buffer is filled again with the other flags, because the dictionary lookup works on this
    // reading and not on the raw one.
    ReadTextItem(item, version, text, true, true);
    if (!LookupPlaybackWord(text, &kind, &value)) return false;
    if (kind == PlaybackWordKind::kTempo) list->Add(tick, value, false);
    if (kind == PlaybackWordKind::kTempoChange) list->Add(tick, value, true);
    // A word the dictionary knows under another kind adds nothing and gives false.
    return kind == PlaybackWordKind::kTempo || kind == PlaybackWordKind::kTempoChange;
  }
  ReadTextItem(item, version, text, true, true);
  if (!LookupPlaybackWord(text, &kind, &value) || kind != PlaybackWordKind::kSwingStyle) return false;
  // Swing styles share the list with tempos and are told apart by value alone: a plain entry of 0
  // to 5 is a rhythm style, one from 6 up a tempo.
  list->Add(tick, value, false);
  return true;
}

namespace {

void ApplyExpressionWord(const uint8_t* item, int version, StaffPlaybackState& staff) {
  TCHAR text[256];
  ReadTextItem(item, version, text, true, true);
  PlaybackWordKind kind = PlaybackWordKind::kNone;
  int32_t value = 0;
  if (!LookupPlaybackWord(text, &kind, &value)) return;
  // Kept as an int so that a change can run below 0 or above 127 before the clamp at the end
  // brings it back into range.
  int dynamic = staff.dynamic;
  switch (kind) {
    case PlaybackWordKind::kDynamic:
      dynamic = value * 127 / 100;
      break;
    case PlaybackWordKind::kDynamicChange:
      // Relative to the staff's present velocity: a change of 10 adds 10 * 127 / 100 = 12, so the
      // default 66 becomes 78.
      dynamic += value * 127 / 100;
      break;
    case PlaybackWordKind::kVelocitySlide:
      dynamic = value >= 0 ? 127 : 1;
      break;
    case PlaybackWordKind::kArticulation:
      staff.lengthPercent = static_cast<uint8_t>(std::clamp(value, 0, 255));
      break;
    case PlaybackWordKind::kInstrumentChange:
      staff.program = static_cast<int16_t>(value);
      break;
    // Other words, swing styles among them, leave the staff as it is; AddTempoTextEntry sees the
    // same text separately.
    default:
      break;
  }
  staff.dynamic = static_cast<uint8_t>(std::clamp(dynamic, 0, 127));
}

}  // namespace

int32_t GetPlaybackStateAt(const ScoreDocument* document, const int32_t* positions, ScorePlaybackState* out) {
  const ScoreDocument& doc = document != nullptr ? *document : g_ScoreDocument;
  const int version = doc.streamVersion;
  *out = ScorePlaybackState();
  // The global style is only the starting value; a rhythm-style entry before the position replaces
  // it further down.
  out->rhythmStyle = g_PlayRhythmStyle;
  TempoList tempos;
  int32_t page = 1;
  // The time signature in force: the latest (system, then bar) of all staves before their
  // positions, else the first one after them.
  int64_t latestBefore = -1;
  std::pair<int, int> timeBefore{4, 5};
  int firstAfter[2] = {-1, 5};
  for (int slot = 1; slot < doc.staffCount && slot < kScoreStreamCount; ++slot) {
    const StaffStream& s = doc.staves[slot];
    StaffPlaybackState& state = out->staves[slot];
    // Without positions nothing lies before the offset 0, so the state comes from the items ahead
    // of each staff's first bar line, and no text is applied.
    const int64_t position = positions != nullptr ? positions[slot] : 0;
    bool clef = false, key = false, time = false;
    // Each staff starts in 4/4 and measures its ticks with its own time signatures, not with those
    // of the staves read before it.
    int numerator = 4, code = 5;
    int32_t tick = 0, system = 0, bar = 0;
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), version, 0,
                       [&](size_t at, const uint8_t* o, int) {
                         const bool before = static_cast<int64_t>(at) < position;
                         // Past the position the scan only looks for a missing clef, key or time
                         // signature and ends as soon as all three are known.
                         if (!before && clef && key && time) return false;
                         const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
                         if (kind == ScoreObjectKind::kBarLine) {
                           // The next real bar line ends the search for missing items, while
                           // layout marks past the position are stepped over.
                           if (!before && IsBarLineObject(o[0])) return false;
                           if (!before) return true;
                           if (IsBarLineObject(o[0])) {
                             // A bar counts at the time signature in force when its bar line is
                             // reached: 4/4 gives (4 << 5) * 8 = 1024 ticks, 6/8 gives (6 << 4) *
                             // 8 = 768.
                             tick += BarTicks(numerator, code);
                             ++bar;
                           } else if (o[0] == LayoutMarkSystemEnd) {
                             ++system;
                             // Bars are numbered within their system, so that places in different
                             // staves can be compared as system and bar.
                             bar = 0;
                           } else if (o[0] == LayoutMarkPageStart && slot == 1) {
                             ++page;
                           }
                           return true;
                         }
                         switch (kind) {
                           case ScoreObjectKind::kClef:
                             // Before the position each clef overwrites the last one; after it
                             // only the first counts, and only if none came before. Keys follow
                             // the same rule.
                             if (before || !clef) {
                               state.clef = (o[0] >> 3) & 0x0F;  // bits 3-6, as every other reader takes them
                               state.clefOctave = o[1] & 7;
                             }
                             clef = true;
                             break;
                           case ScoreObjectKind::kKeySignature:
                             if ((o[0] & 0x80) != 0) break;
                             if (before || !key) {
                               state.keySharps = (o[0] & 8) != 0;
                               state.keyCount = (o[0] >> 4) & 7;
                             }
                             key = true;
                             break;
                           case ScoreObjectKind::kTimeSignature: {
                             // A signature with either of these bits set changes neither the bar
                             // length used for ticks nor the result.
                             if ((o[1] & 0x88) != 0) break;
                             numerator = o[0] >> 3;
                             code = o[1] & 7;
                             // System and bar packed in one number that sorts by system first:
                             // system 2, bar 3 gives 2 * 1048576 + 3 = 2097155. On an equal place
                             // the signature read first stays.
                             const int64_t when = (static_cast<int64_t>(system) << 20) + bar;
                             if (before && when > latestBefore) {
                               latestBefore = when;
                               timeBefore = {numerator, code};
                             } else if (!before && !time && firstAfter[0] < 0) {
                               firstAfter[0] = numerator;
                               firstAfter[1] = code;
                             }
                             time = true;
                             break;
                           }
                           case ScoreObjectKind::kText: {
                             if (!before) break;
                             const int style = o[0] >> 3;
                             // Styles 18 and 19, the hairpins, set a fixed velocity that holds
                             // until a later text changes it; no ramp is worked out.
                             if (style == 18) state.dynamic = 96;
                             if (style == 19) state.dynamic = 48;
                             if (style == 21) ApplyExpressionWord(o, version, state);
                             // An expression text goes to both readers, since its word may change
                             // the staff's sound or name a swing style.
                             if (style == 21 || style == 23) AddTempoTextEntry(o, version, tick, &tempos);
                             break;
                           }
                           default:
                             break;
                         }
                         return true;
                       });
  }
  // With no signature on either side of the position, the 4/4 that the fresh state holds stays.
  if (latestBefore >= 0) {
    out->numerator = timeBefore.first;
    out->code = timeBefore.second;
  } else if (firstAfter[0] >= 0) {
    out->numerator = firstAfter[0];
    out->code = firstAfter[1];
  }
  tempos.SortByTick();
  // The default of 100 beats depends on the time signature, so this must come after it is settled:
  // in 6/8 the start is 150 quarters.
  double tempo = BeatTempoToQuarterTempo(kDefaultScoreTempo, out->numerator, out->code);
  for (const TempoEntry& e : tempos.Entries()) {
    if (e.percentage) {
      // Percentages build on one another: 120, then 50, then 50 again leaves 30. Ahead of any
      // tempo text they scale the default.
      tempo = tempo * static_cast<double>(e.value) / 100.0;
    } else if (e.IsRhythmStyle()) {
      out->rhythmStyle = static_cast<uint8_t>(e.value);
    } else {
      tempo = static_cast<double>(e.value);
    }
  }
  // The fraction is cut off, and the floor of 1 keeps a zero or negative tempo from reaching the
  // caller.
  out->tempo = std::max<int64_t>(1, static_cast<int64_t>(tempo));
  return page;
}

namespace {

// The offset where system `system` of stream `s` starts with content: 0 or just after its
// system-th system end (and a page start after it); -1 when the stream has fewer systems or that
// system starts empty.
int32_t SystemWithContent(const StaffStream& s, int version, int system) {
  int32_t start = system == 0 ? 0 : -1;
  int seen = 0;
  if (system > 0) {
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), version, 0,
                       [&](size_t at, const uint8_t* o, int) {
                         // The count goes up only on system ends, and the scan stops at the wanted
                         // one. The mark is one byte long, so the next system begins at the
                         // following offset.
                         if (o[0] == LayoutMarkSystemEnd && ++seen == system) {
                           start = static_cast<int32_t>(at) + 1;
                           return false;
                         }
                         return true;
                       });
  }
  if (start < 0 || start >= s.length) return -1;
  int32_t at = start;
  if (s.bytes[at] == LayoutMarkPageStart) ++at;
  if (at >= s.length || s.bytes[at] == LayoutMarkSystemEnd || s.bytes[at] == LayoutMarkStaffEnd) return -1;
  return at;
}

}  // namespace

int32_t GetBarStartTicks(const ScoreDocument* document, int staff, int32_t position, bool before,
                         int* numerator, int* code, bool* invisible) {
  // Works in two passes: the staff's own stream tells which system the position is in, then
  // another staff's stream is measured over that same system.
  const ScoreDocument& doc = document != nullptr ? *document : g_ScoreDocument;
  const int version = doc.streamVersion;
  if (staff < 0 || staff >= kScoreStreamCount) return 0;
  // System ends before (or up to) the position, and how many of them since the page's start.
  int systems = 0, onPage = 0;
  const StaffStream& own = doc.staves[staff];
  ForEachScoreObject(own.bytes, static_cast<size_t>(own.length), version, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       const int64_t here = static_cast<int64_t>(at);
                       // For a position right on a system end, `before` leaves that mark out and
                       // stays in the system it closes; otherwise the mark counts and the next
                       // system is measured.
                       if (before ? here >= position : here > position) return false;
                       if (o[0] == LayoutMarkSystemEnd) {
                         ++systems;
                         ++onPage;
                       } else if (o[0] == LayoutMarkPageStart) {
                         onPage = 0;
                       }
                       return true;
                     });
  const int slots = doc.staffCount < kScoreStreamCount ? doc.staffCount : kScoreStreamCount;
  for (int other = 1; other < slots; ++other) {
    if (other == staff) continue;
    const StaffStream& s = doc.staves[other];
    const int32_t start = SystemWithContent(s, version, systems);
    if (start < 0) continue;
    int32_t ticks = 0, bar = 0;
    bool sounded = false;
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), version, static_cast<size_t>(start),
                       [&](size_t, const uint8_t* o, int) {
                         const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
                         if (IsLayoutMark(o[0])) return false;
                         // The caller's numerator and code serve for the bars ahead of the first
                         // signature here, so they must hold valid values on entry.
                         if (kind == ScoreObjectKind::kTimeSignature && (o[1] & 0x80) == 0) {
                           *numerator = o[0] >> 3;
                           *code = o[1] & 7;
                           *invisible = (o[1] & 8) != 0;
                         } else if (kind == ScoreObjectKind::kChord || kind == ScoreObjectKind::kRest) {
                           sounded = true;
                         } else if (IsBarLineObject(o[0])) {
                           if ((o[0] >> 3) == 2 && !sounded) return true;
                           // With start system 0 and start bar 2, the page's first system skips
                           // its bars 0 and 1, while systems below it on the page count in full.
                           if (onPage > g_ScorePlaybackStartSystem || bar >= g_ScorePlaybackStartBar)
                             ticks += BarTicks(*numerator, *code);
                           // Skipped bars are numbered too, or the start bar would never be
                           // reached.
                           ++bar;
                         }
                         return true;
                       });
    // The first staff with content decides, even when its bars add up to 0.
    return ticks;
  }
  return 0;
}
