// The score MIDI export: prescan, conductor track, staff tracks and the file.
#include "export/score_midi_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/smf_reader.h"
#include "audio/smf_writer.h"
#include "export/export_globals.h"
#include "export/midi_conductor.h"
#include "export/musicxml_export.h"
#include "export/performance_rules.h"
#include "export/repeat_unfolding.h"
#include "export/reverb_settings.h"
#include "platform/messages/messages.h"
#include "platform/system/system_services.h"
#include "platform/text/text.h"
#include "score/objects/item_decoders.h"
#include "score/objects/text_item_reader.h"
#include "score/playback/playback_dictionary.h"
#include "score/playback/playback_state.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_instrument.h"
#include "score/walk/voice_timing.h"
#include "song/key_accidentals.h"

// Read by `ScoreMidiOptionsFromSettings` at each export. In `PlaceChord` a level of 0 or more adds
// the small random accents, and 1 or more also adds phrase shaping; -1 gives neither. Both need
// `optimise` or playback as well.
int8_t g_PlayEspressivo = -1;
ScoreMidiSettings g_ScoreMidiSettings;

namespace {

// Ticks per quarter note, as written into the file header. The staff track relies on the same 256
// as a plain number, for the offbeat test of the swing and for the seconds of a bar, so these have
// to change together.
constexpr uint16_t kDivision = 256;
// Chord records of one bar. Chords held over the barline and the copies made to end a broken tie
// count too.
constexpr size_t kMaxChords = 1020;
constexpr size_t kMaxTexts = 1536;
constexpr int kPercussionChannel = 10;

// One table shared by all exports. `BuildScoreMidi` empties it at its start, and the first staff
// track of a playback build fills it, so a reference from `ScoreBarTimes` shows the latest build
// only; a build that is not for playback leaves it empty.
std::vector<BarTimeEntry>& BarTimes() {
  static std::vector<BarTimeEntry> table;
  return table;
}

std::vector<uint8_t> TempoBytes(double bpm) {
  // The event holds 24 bits: tempos below 3.58 quarter notes per minute take the slowest.
  const uint32_t us = std::min<uint32_t>(TempoToMicroseconds(bpm), 0xFFFFFF);
  // High byte first: 120 quarter notes per minute are 500000 microseconds, 0x07A120, written as 07
  // A1 20.
  return {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}

// The first byte is the signed count of accidentals, flats negative: three flats give -3, stored
// as 0xFD. The second byte, the mode, is written as 0 (major) whatever the key.
std::vector<uint8_t> KeyBytes(bool sharps, int count) {
  const int signedCount = sharps ? count : -count;
  return {static_cast<uint8_t>(static_cast<int8_t>(signedCount)), 0};
}

// The tempo list with its percentages resolved: each entry's tempo in quarter notes per minute.
struct ResolvedTempo {
  int32_t tick;
  bool style;
  int64_t value;  // a tempo, or the rhythm style
};

// The list must be in tick order, since a percentage scales the tempo of the entry before it: 120
// followed by 80 % gives 96, and another 50 % gives 48. A percentage that comes first scales the
// default score tempo, converted for the start signature. Fractions are cut at each step, so 80 %
// of 97 is 77.
std::vector<ResolvedTempo> ResolveTempos(const TempoList& list, int numerator, int code) {
  std::vector<ResolvedTempo> out;
  double tempo = BeatTempoToQuarterTempo(kDefaultScoreTempo, numerator, code);
  for (const TempoEntry& e : list.Entries()) {
    if (e.IsRhythmStyle()) {
      out.push_back({e.tick, true, e.value});
      continue;
    }
    // A percentage scales the tempo before it (never a rhythm style); chained slowing words
    // stop at 1 quarter note per minute.
    tempo = e.percentage ? std::trunc(tempo * static_cast<double>(e.value) / 100.0)
                         : static_cast<double>(e.value);
    if (tempo < 1) tempo = 1;
    out.push_back({e.tick, false, static_cast<int64_t>(tempo)});
  }
  return out;
}

// ---- Pass 3: the tempo list along the unfolded walks -----------------------------------------

class TempoCollector : public ScoreWalk {
 public:
  TempoCollector(const ScoreDocument& doc, int staff, int32_t start, int32_t end, RepeatMarks* marks,
                 TempoList* list)
      : ScoreWalk(doc, staff, start, end, marks), m_list(list) {}

 protected:
  // The tick handed on is the start of the bar in performance order, so a tempo text inside a
  // repeated bar gives an entry for each pass.
  void OnItem(const uint8_t* item, int) override {
    if (ScoreObjectKindOf(item[0]) != ScoreObjectKind::kText) return;
    AddTempoTextEntry(item, m_doc.streamVersion, static_cast<int32_t>(BarStartTick()), m_list);
  }

 private:
  TempoList* m_list;
};

// ---- The conductor track --------------------------------------------------------------------

class ConductorWalk : public ScoreWalk {
 public:
  // Staff 1 supplies the time signatures; the tempos come from the list already resolved over the
  // staves. `numerator` and `code` are those written in the track's head, so that the same
  // signature is not written again at the first item.
  ConductorWalk(const ScoreDocument& doc, int32_t start, int32_t end, RepeatMarks* marks,
                const std::vector<ResolvedTempo>& tempos, SmfTrackWriter* w, int numerator, int code,
                double tempo)
      : ScoreWalk(doc, 1, start, end, marks),
        m_tempos(tempos),
        m_w(w),
        m_numerator(numerator),
        m_code(code),
        m_tempo(tempo) {}

  // Entries after the last time signature, and those held back by an invisible one, are still
  // waiting when the walk ends. Clearing the flag and passing the highest tick lets them all out,
  // each at its own tick.
  void Finish() {
    m_invisible = false;
    WriteEntriesUpTo(INT64_MAX);
  }

 protected:
  // An invisible signature writes no event and holds the tempo events back until the next
  // signature item. That item ends the hold first, whether it is visible or not, so two invisible
  // ones in a row are two separate stretches.
  void OnItem(const uint8_t* item, int) override {
    if (ScoreObjectKindOf(item[0]) != ScoreObjectKind::kTimeSignature || (item[1] & 0x80) != 0) return;
    const int64_t tick = BarStartTick();
    if (m_invisible) {
      m_invisible = false;
      WriteEntriesUpTo(tick);
      // Restates the tempo in force where the hold ends, unless an entry with this very tick has
      // just been written.
      if (m_lastTempoTick != tick) m_w->Meta(static_cast<uint64_t>(tick), 0x51, TempoBytes(m_tempo));
    }
    if ((item[1] & 8) != 0) {
      // Entries up to this tick have to leave before the flag is set, because `WriteEntriesUpTo`
      // writes nothing while it is on.
      WriteEntriesUpTo(tick);
      m_invisible = true;
      return;
    }
    WriteTimeSignature(tick);
  }
  // A jump can land under another time signature without passing its item. The state already
  // belongs to the target here, so comparing it with the last signature written shows whether one
  // is needed.
  void OnMove() override {
    if (State().numerator != m_numerator || State().code != m_code) WriteTimeSignature(BarStartTick());
  }

 private:
  // Tempos up to `tick` go first to keep the events in tick order; this happens even when the
  // signature turns out to be unchanged.
  void WriteTimeSignature(int64_t tick) {
    WriteEntriesUpTo(tick);
    if (State().numerator == m_numerator && State().code == m_code) return;
    m_numerator = State().numerator;
    m_code = State().code;
    m_w->Meta(static_cast<uint64_t>(tick), 0x58, MidiTimeSignatureBytes(m_numerator, m_code));
  }
  // `m_next` only moves forward, so an entry is written once. Rhythm style entries are passed over
  // without an event: the staff tracks handle swing themselves.
  void WriteEntriesUpTo(int64_t tick) {
    while (!m_invisible && m_next < m_tempos.size() && m_tempos[m_next].tick <= tick) {
      const ResolvedTempo& e = m_tempos[m_next++];
      if (e.style) continue;
      m_tempo = static_cast<double>(e.value);
      m_lastTempoTick = e.tick;
      m_w->Meta(static_cast<uint64_t>(e.tick), 0x51, TempoBytes(m_tempo));
    }
  }

  const std::vector<ResolvedTempo>& m_tempos;
  SmfTrackWriter* m_w;
  size_t m_next = 0;
  // The signature last written to the track, which can differ from `State()` after a jump or an
  // invisible signature.
  int m_numerator;
  int m_code;
  double m_tempo;
  int64_t m_lastTempoTick = -1;
  bool m_invisible = false;
};

// ---- A staff track --------------------------------------------------------------------------

struct MidiChordRecord {
  std::vector<int32_t> keys;
  // Set when the note-on falls at or past the end of its bar and is not written; the matching
  // note-off is then left out too.
  bool dropped = false;
  // Dynamic and accent stay apart until the bar is written, so that a dynamic word can replace the
  // first without losing the second. Their sum is clamped to a velocity in `FlushBarEvents`.
  int32_t dynamic = 0;
  int32_t accent = 0;
};

struct TextRecord {
  std::u16string text;
  int kind = 1;  // 1 marker, 2 lyric
};

struct StaffTrackSetup {
  int channel = 1;
  int program = 1;  // 1-based
  // The program an instrument word with a negative value returns to.
  int ownProgram = 1;
  int8_t transposition = 0;
  // The MIDI key for each staff position of a percussion staff; position 0 gives no note.
  uint8_t pitchMap[32] = {};
  // One bit per voice, 15 for all four. Events whose voices do not meet the mask are skipped when
  // the bar is written.
  uint8_t voiceMask = 15;
  bool tab = false;
  int lines = 5;
  bool firstTrack = false;
};

// A chord or rest of the slice being read, placed when the slice closes.
struct SliceItem {
  bool rest = false;
  int voice = 0;
  bool grace = false;
  int32_t value = 0;  // written ticks
  uint32_t flags = 0;
  // Index into the bar's chord records; stays -1 for a rest.
  int record = -1;
  int highestKey = -1;
  bool tieAfter = false;
  int32_t tupletSpan = 0, tupletWritten = 0;  // a tuplet that starts at this chord
  int32_t slurSpan = 0;                       // a slur that starts at this chord
  int32_t start = 0;                          // note-on base, once placed
};

// The text's bytes are copied and its chord is kept as an index, because the text is applied only
// when the slice closes and the slice's vector may grow until then.
struct SliceText {
  size_t item;  // the slice item it follows
  std::vector<uint8_t> bytes;
};

// A running tuplet of one voice: `written` is the sum of its note values, `span` the time it
// really takes, and `elapsed` the written ticks already used.
struct Tuplet {
  bool active = false;
  int32_t start = 0, elapsed = 0, span = 0, written = 0;
};

// Turns one staff into track events in three steps. Items that stand together gather in a slice;
// `CloseSlice` places them as events timed from the start of the bar and applies the words after
// them; `FlushBarEvents` writes the bar with absolute ticks. Events wait for the bar's end because
// a word can still change the velocity or length of a chord already placed, and because of the cut
// at the barline.
class StaffTrackWalk : public ScoreWalk {
 public:
  StaffTrackWalk(const ScoreDocument& doc, int staff, int32_t start, int32_t end, RepeatMarks* marks,
                 const ScoreMidiOptions& options, bool playback, const StaffTrackSetup& setup,
                 const ScorePlaybackState& startState, const std::vector<ResolvedTempo>& tempos,
                 SmfTrackWriter* w)
      : ScoreWalk(doc, staff, start, end, marks),
        m_options(options),
        m_playback(playback),
        m_setup(setup),
        m_startState(startState),
        m_tempos(tempos),
        m_w(w),
        m_phrase(options.espressivo) {
    // Dynamic, note length and program start from the state at the export's start, so an export
    // from the middle of a score takes up the words before it. A negative program means none was
    // set. This value is written as it stands, while `setup.program` counts from 1.
    const StaffPlaybackState& s = startState.staves[staff];
    m_dynamic = s.dynamic;
    m_lengthPercent = s.lengthPercent;
    m_rhythmStyle = startState.rhythmStyle;
    RebuildAccidentals();
    if (m_setup.channel != kPercussionChannel && s.program >= 0)
      InsertBarEvent(m_events, 15, 0, s.program, kBarEventProgram, 0);
  }

  // Ends held notes and the last bar's events.
  void Finish() {
    // The open slice must be placed first: it may use up a held chord or start a new hold. What is
    // still held then ends at its voice's current time.
    CloseSlice();
    for (int v = 0; v < 4; ++v) {
      if (m_held[v] < 0) continue;
      InsertBarEventFirst(m_events, static_cast<uint8_t>(1 << v), m_voiceTime[v], m_held[v], kBarEventNoteOff,
                          0);
      m_held[v] = -1;
    }
    // A bar length larger than any real event time, so nothing is cut or moved to a barline.
    FlushBarEvents(INT32_MAX / 2, 0);
  }

 protected:
  // While a system is read from another staff, its chords, rests, symbols and texts are ignored,
  // as they would sound in the wrong track. Its key signatures write no event either, though the
  // walk's own state takes them.
  void OnItem(const uint8_t* item, int length) override {
    const ScoreObjectKind kind = ScoreObjectKindOf(item[0]);
    switch (kind) {
      case ScoreObjectKind::kChord:
        if (Borrowing()) return;
        // With the low bit set the chord joins the slice being read; otherwise it begins a new
        // one, and the slice before it has to be placed first. Rests carry the same choice in the
        // bits tested below.
        if ((item[1] & 1) == 0) CloseSlice();
        AddChord(item);
        return;
      case ScoreObjectKind::kRest:
        if (Borrowing()) return;
        if ((item[0] & 0x88) != 0x80) CloseSlice();
        AddRest(item);
        return;
      case ScoreObjectKind::kSymbol:
        if (!Borrowing()) ApplySymbolItem(item);
        return;
      case ScoreObjectKind::kText:
        // A text needs a chord before it in the same slice, since it takes that chord's time;
        // without one it is passed over.
        if (!Borrowing() && m_lastChord >= 0)
          m_sliceTexts.push_back({static_cast<size_t>(m_lastChord), {item, item + length}});
        return;
      case ScoreObjectKind::kKeySignature:
        CloseSlice();
        if (Borrowing() || (item[0] & 0x80) != 0) return;
        // Goes straight to the writer, not through the bar's events, which are still waiting. The
        // writer's last tick is used so that the track does not run backwards.
        m_w->Meta(m_w->LastTick(), 0x59, KeyBytes(State().keySharps, State().keyCount));
        RebuildAccidentals();
        return;
      default:
        // The accidental table is indexed by staff position, so a new clef makes the old entries
        // stand for other notes.
        CloseSlice();
        RebuildAccidentals();
        return;
    }
  }

  // The slice is closed before the flush; its notes would otherwise be written with the next bar.
  void OnBarEnd(int32_t barTicks, int32_t extraTicks) override {
    CloseSlice();
    FlushBarEvents(barTicks, extraTicks);
    if (m_setup.firstTrack && m_playback && BarTimes().size() < kMaxBarTimes) {
      // A bar counts with the one tempo at its start: 1024 ticks are 4 quarters, at 120 per minute
      // 2 seconds. The sum runs on, so each entry holds the time at which its bar, with the extra
      // bars after it, ends.
      const double quarters = static_cast<double>(barTicks + extraTicks) / 256.0;
      m_seconds += quarters / (static_cast<double>(TempoAt(BarStartTick())) / 60.0);
      BarTimes().push_back({m_seconds, Cursor().keys.bar, Cursor().keys.system, Cursor().keys.page});
    }
  }

  // Voice times count from the start of the bar and accidentals last one bar, so both start
  // afresh. Ties, slurs and hairpins are left alone, as they may cross the barline.
  void OnBarStart() override {
    std::fill(std::begin(m_voiceTime), std::end(m_voiceTime), 0);
    std::fill(std::begin(m_grace), std::end(m_grace), 0);
    RebuildAccidentals();
  }

  // The slice read before the jump belongs to the old place and is placed before anything is read
  // at the new one. The accidentals follow the key and clef of the target.
  void OnMove() override {
    CloseSlice();
    RebuildAccidentals();
  }

 private:
  // The last tempo at or before `tick`, else the start tempo, else the default. The early exit
  // needs the list in tick order, and the lower limit of 1 keeps the division in `OnBarEnd` away
  // from zero.
  int64_t TempoAt(int64_t tick) const {
    int64_t tempo = static_cast<int64_t>(
        BeatTempoToQuarterTempo(kDefaultScoreTempo, m_startState.numerator, m_startState.code));
    tempo = m_startState.tempo > 0 ? m_startState.tempo : tempo;
    for (const ResolvedTempo& e : m_tempos) {
      if (e.tick > tick) break;
      if (!e.style) tempo = e.value;
    }
    return tempo < 1 ? 1 : tempo;
  }

  void RebuildAccidentals() {
    BuildKeyAccidentalTable(m_accidentals, State().keySharps, State().keyCount, State().clef);
  }

  // Leaves room for the note-on and note-off of one more chord. A chord met when full is dropped,
  // and `m_lastChord` is reset with it so that the texts and symbols after it do not attach to an
  // earlier chord.
  bool Full() const { return m_events.size() > kMaxBarEvents - 2 || m_chords.size() >= kMaxChords - 1; }

  // The low five bits of a head are its staff position, the upper three its accidental code. A
  // written accidental overwrites the table entry, so later heads at that position keep it until
  // the table is rebuilt. The result can lie outside 0..127; `AddChord` leaves such keys out.
  int32_t KeyOfHead(uint8_t head, int clef, int octave, int16_t* accidentals) const {
    const int position = head & 31;
    if (m_setup.channel == kPercussionChannel) return position >= 1 ? m_setup.pitchMap[position] : -1;
    const int code = head >> 5;
    int alteration = accidentals[position];
    if (code != 0) {
      alteration = AccidentalAlteration(code);
      accidentals[position] = static_cast<int16_t>(alteration);
    }
    return WhiteKeyOf(position, clef, octave) + alteration + m_setup.transposition;
  }

  // The duration the performance replaces an item's written value with (`GetPerformanceDuration`)
  // when the item is of the walk's own stream.
  void PerformedValue(const uint8_t* item, int32_t* ticks) const {
    if (Borrowing()) return;
    const StaffStream& stream = m_doc.staves[m_staff];
    if (stream.bytes == nullptr || item < stream.bytes || item >= stream.bytes + stream.length) return;
    const auto offset = static_cast<int32_t>(item - stream.bytes);
    int32_t page = 1;
    // `pageStarts[p]` is where page p + 1 begins. With starts 900 and 2000 for pages 2 and 3,
    // offset 1500 passes the first, stops at the second and gives page 2.
    for (int p = 1; p < std::min(m_doc.pageCount, kScoreMaxPages); ++p) {
      if (m_doc.pageStarts[p].offsets[m_staff] > offset) break;
      page = p + 1;
    }
    GetPerformanceDuration(page, m_staff, offset, ticks);
  }

  void AddChord(const uint8_t* item) {
    if (Full()) {
      m_lastChord = -1;
      return;
    }
    SliceItem c;
    c.voice = (item[4] >> 3) & 3;
    // A tie symbol read earlier is used up by this chord, whose note-off is then held back in
    // `PlaceChord`.
    c.tieAfter = m_tieNext[c.voice];
    m_tieNext[c.voice] = false;
    c.grace = (item[4] & 4) != 0;
    c.value = NoteValueTicks((item[1] >> 2) & 0x0F, item[1] >> 6);
    PerformedValue(item, &c.value);
    c.flags = ChordArticulationFlags(item);
    MidiChordRecord record;
    const int heads = item[0] >> 3;
    // 1 places the heads on the staff above, 2 on the staff below. They are read with that staff's
    // clef and a table of their own, so their accidentals do not touch this staff's bar. Where no
    // such neighbour exists, the own clef stays.
    const int cross = (item[2] >> 3) & 3;
    int clef = State().clef, octave = State().clefOctave;
    int16_t crossAccidentals[32];
    int16_t* accidentals = m_accidentals;
    if (cross == 1 || cross == 2) {
      const int other = m_staff + (cross == 1 ? -1 : 1);
      if (other >= 1 && other < kScoreStreamCount) {
        clef = m_startState.staves[other].clef;
        octave = m_startState.staves[other].clefOctave;
      }
      BuildKeyAccidentalTable(crossAccidentals, State().keySharps, State().keyCount, clef);
      accidentals = crossAccidentals;
    }
    // Heads without a valid MIDI key are left out, but the chord is kept even with no keys at all,
    // because its value still moves the voice's time on.
    for (int h = 0; h < heads && record.keys.size() < 64; ++h) {
      const uint8_t head = item[5 + h];
      int32_t key = -1;
      if (m_setup.tab) {
        // On tablature the upper three bits of a head are the string, counted from 0; heads on
        // strings the staff does not have are skipped.
        const int strings = m_setup.lines == 4 ? 4 : 6;
        if ((head >> 5) < strings) key = GetTabHeadMidiNote(item, h, m_setup.lines);
      } else {
        key = KeyOfHead(head, clef, octave, accidentals);
      }
      if (key < 0 || key > 127) continue;
      record.keys.push_back(key);
      c.highestKey = std::max(c.highestKey, static_cast<int>(key));
    }
    c.record = static_cast<int>(m_chords.size());
    m_chords.push_back(std::move(record));
    // An index into the slice, unlike `c.record`, which points into the bar's records.
    m_lastChord = static_cast<int>(m_slice.size());
    m_slice.push_back(c);
  }

  void AddRest(const uint8_t* item) {
    if (Full()) return;
    SliceItem r;
    r.rest = true;
    r.voice = item[1] >> 6;
    // A bar rest has no note value of its own and lasts as long as the current time signature
    // says.
    if (IsBarRest(item) || (item[0] & 8) != 0) {
      r.value = BarTicks(State().numerator, State().code);
    } else {
      r.value = NoteValueTicks((item[0] >> 4) & 7, item[1] & 3);
    }
    PerformedValue(item, &r.value);
    m_slice.push_back(r);
    if (m_lastChord < 0) m_afterRest = true;
  }

  void ApplySymbolItem(const uint8_t* item) {
    const int voice = item[2] >> 6;
    if (((item[0] >> 3) & 0x0F) == 2) {
      // A tie stands before the chord it ties onward, as score creation and the chord mark write
      // it (and as the MusicXML export reads it): the voice's next chord is held.
      m_tieNext[voice] = true;
      return;
    }
    if (m_lastChord < 0) return;
    SliceItem* target = &m_slice[static_cast<size_t>(m_lastChord)];
    // The symbol belongs to the latest chord of its own voice in the slice; if that voice has
    // none, it stays with the last chord read.
    for (size_t i = m_slice.size(); i-- > 0;) {
      if (!m_slice[i].rest && m_slice[i].voice == voice) {
        target = &m_slice[i];
        break;
      }
    }
    const int sub = (item[0] >> 3) & 0x0F;
    const int32_t span = SymbolSpan(item) * 8;
    // Lengths are stored in units of 8 ticks. Three notes of 16 units give 3 * 16 * 8 = 384
    // written ticks; a span of 32 units makes them last 256.
    if (sub == 0) {
      // A tuplet without a written length has no time to scale: it is skipped.
      const int32_t written = (item[4] + 1) * (item[3] & 0x7F) * 8;
      if (written <= 0 || span <= 0) return;
      target->tupletSpan = span;
      target->tupletWritten = written;
    } else if (sub == 1) {
      target->slurSpan = span;
    }
  }

  // Places the slice's chords and rests, then applies the texts that followed its chords.
  void CloseSlice() {
    // First pass: the longest chord and rest of each voice, and the leading voice, which is the
    // lowest number present. If that voice has both a chord and a rest, the chord decides.
    if (m_slice.empty()) return;
    bool inTuplet = false, slurStarts = false;
    int32_t chordLengths[4] = {}, restLengths[4] = {};
    int firstVoice = 4;
    bool firstIsRest = false;
    for (const SliceItem& s : m_slice) {
      inTuplet = inTuplet || m_tuplet[s.voice].active || s.tupletSpan > 0;
      slurStarts = slurStarts || s.slurSpan > 0;
      int32_t* lengths = s.rest ? restLengths : chordLengths;
      lengths[s.voice] = std::max(lengths[s.voice], s.value);
      if (s.voice < firstVoice || (s.voice == firstVoice && !s.rest && firstIsRest)) {
        firstVoice = s.voice;
        firstIsRest = s.rest;
      }
    }
    // The alignment is given written lengths, which do not match the scaled times of a tuplet, so
    // it is skipped for a slice with one.
    if (!inTuplet && !slurStarts) AlignVoiceTimes(m_voiceTime, chordLengths, restLengths, m_grace);
    const bool shaping = m_options.optimise || m_playback;
    // A rest in the leading voice is reported to the phrase shaper as key -1. Otherwise only the
    // first chord of that voice is shaped, so the phrase moves on at most once per slice.
    if (shaping && m_options.espressivo >= 1 && firstIsRest) m_phrase.NextPhraseLevel(-1);
    bool firstVoiceShaped = false;
    for (SliceItem& s : m_slice) {
      if (s.rest) {
        PlaceRest(s);
      } else {
        const bool shape = shaping && m_options.espressivo >= 1 && !firstIsRest && s.voice == firstVoice &&
                           !firstVoiceShaped;
        firstVoiceShaped = firstVoiceShaped || shape;
        PlaceChord(s, shape);
      }
    }
    // Texts come after the placing because they need the start of their chord and alter events
    // already stored; the slice must not be cleared before.
    for (const SliceText& t : m_sliceTexts) ApplyTextItem(t.bytes.data(), m_slice[t.item].start);
    m_sliceTexts.clear();
    m_slice.clear();
    m_lastChord = -1;
    m_afterRest = false;
    // After the slice the hairpin moves the dynamic and the accent amount ends.
    if (m_hairpinStep != 0) {
      // The step follows the texts, so the chord a hairpin starts at keeps its dynamic. From 66
      // with step 5 and target 96 the next slices get 71, 76, 81, 86, 91 and 96, where the hairpin
      // stops.
      m_dynamic += m_hairpinStep;
      if ((m_hairpinStep > 0 && m_dynamic >= m_hairpinTarget) ||
          (m_hairpinStep < 0 && m_dynamic <= m_hairpinTarget)) {
        m_dynamic = m_hairpinTarget;
        m_hairpinStep = 0;
      }
    }
    m_accentAmount = 0;
  }

  // The end of an item of `value` written ticks in voice `v` from `from`, tuplet-scaled.
  int32_t ItemEnd(int v, int32_t from, int32_t value) {
    // The end is scaled from the tuplet's start, not from the item before, so rounding does not
    // add up. Three notes of 128 in a span of 256 (384 written) end at 85, 171 and 256. Once the
    // written length is used up, the tuplet closes.
    Tuplet& t = m_tuplet[v];
    if (!t.active) return from + value;
    t.elapsed += value;
    const int32_t end = t.start + static_cast<int32_t>(
                                      (static_cast<int64_t>(t.elapsed) * t.span + t.written / 2) / t.written);
    if (t.elapsed >= t.written) t.active = false;
    return end;
  }

  // Grace notes before a rest push it back whole: after 32 grace ticks a rest of 256 runs from 32
  // to 288.
  void PlaceRest(SliceItem& r) {
    const int v = r.voice;
    const int32_t from = m_voiceTime[v] + m_grace[v];
    r.start = from;
    m_voiceTime[v] = ItemEnd(v, from, r.value);
    m_grace[v] = 0;
  }

  void PlaceChord(SliceItem& c, bool shape) {
    const int v = c.voice;
    MidiChordRecord& record = m_chords[static_cast<size_t>(c.record)];
    // Taken before the count goes down, so the chord that uses up the slur's last ticks still
    // counts as slurred.
    const bool slurred = c.slurSpan > 0 || m_slurLeft[v] > 0;
    if (c.slurSpan > 0) {
      m_slurLeft[v] = c.slurSpan;
    } else if (m_slurLeft[v] > 0) {
      m_slurLeft[v] -= c.value;
    }
    const bool shaping = m_options.optimise || m_playback;
    int32_t on = 0, length = 0;
    // A grace note sounds in the time of what follows: only `m_grace` grows, and the voice's time
    // stays where it is.
    if (c.grace) {
      on = m_voiceTime[v] + m_grace[v];
      length = c.value;
      m_grace[v] += c.value;
      c.start = on;
    } else {
      const int32_t t0 = m_voiceTime[v] + m_grace[v];
      if (c.tupletSpan > 0) m_tuplet[v] = {true, t0, 0, c.tupletSpan, c.tupletWritten};
      // Outside a tuplet the chord's end is counted without the grace notes, so they shorten it:
      // after 32 grace ticks a quarter sounds from 32 to 256 and the voice's time stays on the
      // beat.
      const int32_t end = m_tuplet[v].active ? ItemEnd(v, t0, c.value) : m_voiceTime[v] + c.value;
      on = t0;
      length = end - t0;
      const int32_t swing = SwingDelay(m_rhythmStyle);
      // Swing moves the offbeat eighth. With a delay of 40, the pair 0-128 and 128-256 becomes
      // 0-168 and 168-256. Only the sounding times change; the voice goes on from the unswung
      // `end`.
      if (on % 256 == 128) {
        on += swing;
        length -= swing;
      } else if (end % 256 == 128) {
        length += swing;
      }
      c.start = t0;
      m_voiceTime[v] = end;
      m_grace[v] = 0;
    }
    length -= ArticulationLengthCut(length, c.flags, shaping, slurred);
    if (shaping) length = length * m_lengthPercent / 100;
    if (length < 0) length = 0;

    record.dynamic = m_dynamic;
    record.accent = ArticulationAccent(c.flags, m_accentAmount);
    if (shaping && m_options.espressivo >= 1 && shape && c.highestKey >= 0) {
      const int32_t level = m_phrase.NextPhraseLevel(c.highestKey);
      // The phrase level is a factor over 128, turned into a difference so that it adds to the
      // accent: dynamic 64 at level 144 gives 72, an accent of 8.
      record.accent += record.dynamic * level / 128 - record.dynamic;
    }
    if (shaping && m_options.espressivo >= 0) {
      // For random values from 0 up this gives -2 to 2, the two outer values half as often as the
      // others. Stressed chords and those at the start of the bar get 3 more.
      record.accent += (PerformanceRandomValue() % 8 + 1) / 2 - 2;
      if ((c.flags & kArticStressed) != 0 || c.start == 0) record.accent += 3;
    }

    const uint8_t voices = static_cast<uint8_t>(1 << v);
    bool sounding = true;
    if (m_held[v] >= 0) {
      const MidiChordRecord& held = m_heldKeys[v];
      // Equal keys, compared in stored order, mean the tie is kept: no new note-on is written, and
      // this chord's own note-off ends the held sound. Otherwise the held keys need an ending of
      // their own, put one tick before this chord's end through a copied record.
      if (held.keys == record.keys) {
        sounding = false;  // the tied notes go on
      } else {
        MidiChordRecord ending = held;
        m_chords.push_back(ending);
        InsertBarEventFirst(m_events, voices, std::max(0, on + length - 1),
                            static_cast<int32_t>(m_chords.size()) - 1, kBarEventNoteOff, 0);
      }
      m_held[v] = -1;
    }
    if (sounding) InsertBarEvent(m_events, voices, on, c.record, kBarEventNoteOn, length);
    // A tied chord gets no note-off yet. Its keys are copied as well, because the bar's records
    // are replaced at the barline.
    if (c.tieAfter) {
      m_held[v] = c.record;
      m_heldKeys[v] = m_chords[static_cast<size_t>(c.record)];  // `record` may have moved
    } else {
      // Placed ahead of events at the same time, so that a key is released before the next chord
      // strikes it again.
      InsertBarEventFirst(m_events, voices, on + length, c.record, kBarEventNoteOff, length);
    }
  }

  // Words are applied after the chords beside them are placed, so the note-ons at that time, in
  // any voice, are corrected afterwards; `m_dynamic` serves the chords to come.
  void SetDynamicAtTime(int32_t time, int32_t dynamic) {
    for (const MidiBarEvent& e : m_events) {
      if (e.kind == kBarEventNoteOn && e.time == time)
        m_chords[static_cast<size_t>(e.value)].dynamic = dynamic;
    }
  }

  // The note-off with the same chord record is taken out and put in again, since its new time may
  // need another place in the sorted list. A length of 200 at 50 % ends 100 ticks after the
  // note-on. The stored length stays as placed, so a second word does not multiply with the first.
  void ScaleNoteLengthsAtTime(int32_t time, int32_t percent) {
    for (const MidiBarEvent& on : m_events) {
      if (on.kind != kBarEventNoteOn || on.time != time) continue;
      for (size_t i = 0; i < m_events.size(); ++i) {
        if (m_events[i].kind != kBarEventNoteOff || m_events[i].value != on.value) continue;
        MidiBarEvent off = m_events[i];
        m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(i));
        InsertBarEventFirst(m_events, off.voices, on.time + percent * on.length / 100, off.value,
                            kBarEventNoteOff, off.length);
        break;
      }
    }
  }

  void AddTextEvent(const TCHAR* text, int kind, int32_t time) {
    // Empty texts and those beyond the bar's store are dropped. The event holds an index into
    // `m_texts` and stands ahead of the notes at its time.
    if (text[0] == 0 || m_texts.size() >= kMaxTexts) return;
    m_texts.push_back({text, kind});
    InsertBarEventFirst(m_events, 15, time, static_cast<int32_t>(m_texts.size()) - 1, kBarEventText, 0);
  }

  // The style decides: plain markers, lyrics, hairpins that only set a step and a target, and
  // words looked up in the playback dictionary. Such a word is also written as a marker, whether
  // or not the dictionary knows it.
  void ApplyTextItem(const uint8_t* item, int32_t time) {
    const int style = item[0] >> 3;
    TCHAR text[256];
    ReadTextItem(item, m_doc.streamVersion, text, true, true);
    switch (style) {
      case 0:
      case 4:
      case 22:
        AddTextEvent(text, 1, time);
        return;
      case 1:
        AddTextEvent(text, 2, time);
        return;
      case 18:
        m_hairpinStep = 5;
        m_hairpinTarget = 96;
        return;
      case 19:
        m_hairpinStep = -5;
        m_hairpinTarget = 48;
        return;
      case 21:
        break;
      default:
        return;
    }
    PlaybackWordKind kind = PlaybackWordKind::kNone;
    int32_t value = 0;
    if (LookupPlaybackWord(text, &kind, &value)) {
      switch (kind) {
        case PlaybackWordKind::kDynamic:
          // Dictionary values are percentages of 127: 50 becomes 63. A new dynamic also ends a
          // running hairpin, while the relative change below lets it go on.
          m_dynamic = value * 127 / 100;
          m_hairpinStep = 0;
          SetDynamicAtTime(time, m_dynamic);
          break;
        case PlaybackWordKind::kDynamicChange:
          m_dynamic = std::clamp(m_dynamic + value * 127 / 100, 0, 127);
          SetDynamicAtTime(time, m_dynamic);
          break;
        case PlaybackWordKind::kVelocitySlide:
          // The step is per slice: a value of 4 gives 5 and climbs towards 127, a negative one
          // falls towards 1.
          m_hairpinStep = value * 127 / 100;
          m_hairpinTarget = value >= 0 ? 127 : 1;
          break;
        case PlaybackWordKind::kAccent:
          m_accentAmount = value * 127 / 100;
          // The accented chord is the one the word stands at.
          for (const MidiBarEvent& e : m_events) {
            if (e.kind == kBarEventNoteOn && e.time == time)
              m_chords[static_cast<size_t>(e.value)].accent += m_accentAmount;
          }
          break;
        case PlaybackWordKind::kArticulation:
          // The percentage stays in force for later chords, and the ones already placed at the
          // word are rescaled.
          m_lengthPercent = value;
          ScaleNoteLengthsAtTime(time, value);
          break;
        case PlaybackWordKind::kInstrumentChange:
          // A percussion track keeps its program. Elsewhere the change goes ahead of the notes at
          // the word's time, so they already sound with the new instrument.
          if (m_setup.channel != kPercussionChannel)
            InsertBarEventFirst(m_events, 15, time, value >= 0 ? value : m_setup.ownProgram - 1,
                                kBarEventProgram, 0);
          break;
        case PlaybackWordKind::kSwingStyle:
          m_rhythmStyle = value;
          break;
        default:
          break;
      }
    }
    AddTextEvent(text, 1, time);
  }

  // Writes the bar's events of this track's voices and empties the stores.
  void FlushBarEvents(int32_t barTicks, int32_t extraTicks) {
    const uint8_t n = static_cast<uint8_t>(m_setup.channel - 1);
    for (const MidiBarEvent& e : m_events) {
      // With one voice per track, each track walks the whole staff and picks its voice here. Texts
      // and programs carry all voice bits, so each of these tracks gets them.
      if ((e.voices & m_setup.voiceMask) == 0) continue;
      // Nothing is written past the barline: a later note-on or text is dropped, a later note-off
      // or program change moves to the bar's end. This keeps the ticks rising, as the next bar
      // starts there or after the extra bars.
      const bool inBar = e.time < barTicks;
      const uint64_t tick = static_cast<uint64_t>(m_barStart + (inBar ? e.time : barTicks));
      switch (e.kind) {
        case kBarEventNoteOn: {
          MidiChordRecord& c = m_chords[static_cast<size_t>(e.value)];
          if (!inBar) {
            c.dropped = true;
            break;
          }
          const int velocity = Int_ClampVelocity(c.dynamic + c.accent);
          for (int32_t key : c.keys)
            m_w->Channel(tick, static_cast<uint8_t>(0x90 | n), static_cast<uint8_t>(key),
                         static_cast<uint8_t>(velocity));
          break;
        }
        case kBarEventNoteOff: {
          const MidiChordRecord& c = m_chords[static_cast<size_t>(e.value)];
          if (c.dropped) break;
          for (int32_t key : c.keys)
            m_w->Channel(tick, static_cast<uint8_t>(0x90 | n), static_cast<uint8_t>(key), 0);
          break;
        }
        case kBarEventText:
          if (inBar) {
            const TextRecord& t = m_texts[static_cast<size_t>(e.value)];
            m_w->Meta(tick, t.kind == 2 ? 0x05 : 0x06, MidiText(t.text.c_str()));
          }
          break;
        case kBarEventProgram:
          m_w->Channel(tick, static_cast<uint8_t>(0xC0 | n), static_cast<uint8_t>(e.value));
          break;
        default:
          break;
      }
    }
    // Multi-bar rests only move the next bar's start; no event is written for them.
    m_barStart += barTicks + extraTicks;
    m_events.clear();
    m_texts.clear();
    // Held (tied) chords live on in the next bar under new records.
    std::vector<MidiChordRecord> kept;
    for (int v = 0; v < 4; ++v) {
      if (m_held[v] < 0) continue;
      // The old indices end with this bar's records. Each held chord gets a fresh record from its
      // copy, and `m_held` is set to the new index, so a later note-off finds its keys.
      kept.push_back(m_heldKeys[v]);
      m_held[v] = static_cast<int>(kept.size()) - 1;
    }
    m_chords = std::move(kept);
  }

  const ScoreMidiOptions& m_options;
  const bool m_playback;
  const StaffTrackSetup m_setup;
  const ScorePlaybackState& m_startState;
  const std::vector<ResolvedTempo>& m_tempos;
  SmfTrackWriter* m_w;
  PhraseShaper m_phrase;

  // Events of the current bar, kept sorted by time through the two insert functions.
  std::vector<MidiBarEvent> m_events;
  std::vector<MidiChordRecord> m_chords;
  std::vector<TextRecord> m_texts;
  std::vector<SliceItem> m_slice;
  std::vector<SliceText> m_sliceTexts;
  int m_lastChord = -1;
  bool m_afterRest = false;
  // Where each voice stands, in ticks from the start of the bar; `m_grace` below holds the grace
  // ticks not yet taken up by a chord or rest.
  int32_t m_voiceTime[4] = {};
  int32_t m_grace[4] = {};
  Tuplet m_tuplet[4];
  int32_t m_slurLeft[4] = {};
  int m_held[4] = {-1, -1, -1, -1};
  bool m_tieNext[4] = {false, false, false, false};  // a tie symbol waits for the voice's next chord
  MidiChordRecord m_heldKeys[4];
  int16_t m_accidentals[32] = {};
  int32_t m_dynamic = 66;
  int32_t m_hairpinStep = 0;
  int32_t m_hairpinTarget = 0;
  int32_t m_accentAmount = 0;
  int32_t m_lengthPercent = 100;
  int m_rhythmStyle = 0;
  int64_t m_barStart = 0;
  double m_seconds = 0;
};

// Whether a chord lies between `start` and `end` of the stream, and the voices of its chords.
uint8_t ChordVoices(const ScoreDocument& doc, int slot, int32_t start, int32_t end) {
  const StaffStream& s = doc.staves[slot];
  // A negative end, or one past the stream, means the stream's end. A result of 0 voices, as for a
  // staff with rests only, keeps the staff out of the file.
  const size_t length = static_cast<size_t>(end < 0 || end > s.length ? s.length : end);
  uint8_t voices = 0;
  ForEachScoreObject(s.bytes, length, doc.streamVersion, static_cast<size_t>(std::max(start, 0)),
                     [&](size_t, const uint8_t* o, int) {
                       if (ScoreObjectKindOf(o[0]) == ScoreObjectKind::kChord)
                         voices |= static_cast<uint8_t>(1 << ((o[4] >> 3) & 3));
                       return true;
                     });
  return voices;
}

}  // namespace

uint32_t TempoToMicroseconds(double bpm) {
  // Written as a negated test so that NaN is caught as well. 120 gives 500000; the lowest tempo,
  // 1, gives 60000000, which `TempoBytes` then cuts to 24 bits.
  if (!(bpm >= 1)) bpm = 1;
  return static_cast<uint32_t>(60000000.0 / bpm + 0.5);
}

const std::vector<BarTimeEntry>& ScoreBarTimes() { return BarTimes(); }

// Goes behind events with the same time, so those keep their order of arrival. A negative time or
// a full table is refused.
bool InsertBarEvent(std::vector<MidiBarEvent>& events, uint8_t voices, int32_t time, int32_t value,
                    uint32_t kind, int32_t length) {
  if (time < 0 || events.size() >= kMaxBarEvents) return false;
  const auto at = std::upper_bound(events.begin(), events.end(), time,
                                   [](int32_t t, const MidiBarEvent& e) { return t < e.time; });
  events.insert(at, {kind, value, time, length, voices});
  return true;
}

// Goes ahead of events with the same time. A program change already at that time is overwritten
// instead, so the latest word wins; this is tried before the capacity check and works in a full
// table too.
bool InsertBarEventFirst(std::vector<MidiBarEvent>& events, uint8_t voices, int32_t time, int32_t value,
                         uint32_t kind, int32_t length) {
  if (time < 0) return false;
  const auto at = std::lower_bound(events.begin(), events.end(), time,
                                   [](const MidiBarEvent& e, int32_t t) { return e.time < t; });
  if (kind == kBarEventProgram) {
    for (auto it = at; it != events.end() && it->time == time; ++it) {
      if (it->kind == kBarEventProgram) {
        it->value = value;
        return true;
      }
    }
  }
  if (events.size() >= kMaxBarEvents) return false;
  events.insert(at, {kind, value, time, length, voices});
  return true;
}

void SetPlayEspressivo(int8_t level) { g_PlayEspressivo = level; }

void SetScoreMidiOptimise(bool optimise) { g_ScoreMidiSettings.optimise = optimise; }

void SetScoreMidiOneVoicePerTrack(bool oneVoicePerTrack) {
  g_ScoreMidiSettings.oneVoicePerTrack = oneVoicePerTrack;
}

ScoreMidiOptions ScoreMidiOptionsFromSettings() {
  ScoreMidiOptions o;
  // The settings as they stand now (loaded at start-up, changed by the preferences since), not
  // as the preference store last saved them.
  o.oneVoicePerTrack = g_ScoreMidiSettings.oneVoicePerTrack;
  o.optimise = g_ScoreMidiSettings.optimise;
  o.ignoreRepeats = g_ScoreMidiSettings.ignoreRepeats;
  o.espressivo = g_PlayEspressivo;
  o.rhythmStyle = g_PlayRhythmStyle;
  o.reverbOn = g_TLReverbOn != 0;
  o.reverbLevel = g_TLReverbLevel;
  return o;
}

bool ExportScoreMidi(const TCHAR* path, const int32_t* starts, const int32_t* ends, const uint8_t* include,
                     bool playback, const ScoreDocument* document) {
  return ExportScoreMidiWith(ScoreMidiOptionsFromSettings(), path, starts, ends, include, playback, document);
}

bool ExportScoreMidiWith(const ScoreMidiOptions& options, const TCHAR* path, const int32_t* starts,
                         const int32_t* ends, const uint8_t* include, bool playback,
                         const ScoreDocument* document) {
  const SmfWriteStatus status =
      SmfWriteFileBytes(path, BuildScoreMidi(options, starts, ends, include, playback, document));
  // Only this status is reported to the user here; other failures come back as false without a
  // message.
  if (status == SmfWriteStatus::kNoWrite) Msg_Report(0, "ER_TLmidiwrite");
  if (status != SmfWriteStatus::kOk) return false;
  // A file of the open score (not the playback's temporary one) is its last MIDI file: its name
  // titles the score, whose pages are then saved.
  if (!playback && document == nullptr) NoteScoreExportedTo(path, kScoreSaveTypeMidi);
  return true;
}

std::string SummariseScoreMidi() {
  // Builds the whole file in memory with the current settings and parses it again. The first track
  // is the conductor and is not counted, and note-ons with velocity 0 are endings, not notes. Like
  // any build, this empties the bar times.
  SmfFile file;
  if (SmfParse(BuildScoreMidi(ScoreMidiOptionsFromSettings(), nullptr, nullptr, nullptr, false, nullptr),
               &file) != SmfStatus::kOk)
    return "MIDI: not built";
  size_t notes = 0;
  for (const SmfTrack& track : file.tracks) {
    for (const SmfEvent& e : track.events) notes += (e.status & 0xF0) == 0x90 && e.data2 > 0 ? 1 : 0;
  }
  const size_t tracks = file.tracks.empty() ? 0 : file.tracks.size() - 1;
  return "MIDI: " + std::to_string(tracks) + (tracks == 1 ? " track, " : " tracks, ") +
         std::to_string(notes) + (notes == 1 ? " note" : " notes");
}

// The order matters: the start state and the repeat marks come first, then the tempo list over all
// staves, then the conductor and staff tracks, which need all three. Slot 0 holds the page texts;
// staves begin at 1. A missing end is passed as -1, the end of the stream.
std::vector<uint8_t> BuildScoreMidi(const ScoreMidiOptions& options, const int32_t* starts,
                                    const int32_t* ends, const uint8_t* include, bool playback,
                                    const ScoreDocument* document) {
  const ScoreDocument& doc = document != nullptr ? *document : g_ScoreDocument;
  const int slots = std::min<int>(doc.staffCount, kScoreStreamCount);
  BarTimes().clear();
  auto startOf = [&](int slot) { return starts != nullptr ? starts[slot] : 0; };
  auto endOf = [&](int slot) { return ends != nullptr ? ends[slot] : -1; };

  // Staves and their tracks.
  struct Track {
    int slot;
    uint8_t voices;
  };
  std::vector<Track> tracks;
  for (int slot = 1; slot < slots; ++slot) {
    // Playback is limited to 15 staff tracks.
    if (playback && tracks.size() + 1 >= 16) break;
    if (include != nullptr && include[slot] == 0) continue;
    const uint8_t voices = ChordVoices(doc, slot, startOf(slot), endOf(slot));
    if (voices == 0) continue;
    if (options.oneVoicePerTrack && !playback) {
      for (int v = 0; v < 4; ++v) {
        if ((voices >> v) & 1) tracks.push_back({slot, static_cast<uint8_t>(1 << v)});
      }
    } else {
      tracks.push_back({slot, 15});
    }
  }

  std::vector<int32_t> startPositions(kScoreStreamCount, 0);
  for (int slot = 1; slot < slots; ++slot) startPositions[static_cast<size_t>(slot)] = startOf(slot);
  ScorePlaybackState start;
  {
    // Puts the options' rhythm style in force only while the start state is read.
    const ScopedPlayRhythmStyle style(static_cast<uint8_t>(options.rhythmStyle));
    GetPlaybackStateAt(&doc, startPositions.data(), &start);
  }

  // The marks and the tempo list.
  const bool unfold = !options.ignoreRepeats || (!playback && options.optimise);
  RepeatMarks marks;
  RepeatMarks* used = unfold ? &marks : nullptr;
  if (unfold) CollectRepeatMarks(doc, starts, ends, &marks);
  TempoList tempoList;
  // Every staff is searched, also those left out of the file, since a tempo word on any of them
  // applies to the whole score. The entries arrive staff by staff, so they are sorted before the
  // percentages are resolved.
  for (int slot = 1; slot < slots; ++slot) {
    TempoCollector walk(doc, slot, startOf(slot), endOf(slot), used, &tempoList);
    walk.Run();
  }
  tempoList.SortByTick();
  const std::vector<ResolvedTempo> tempos = ResolveTempos(tempoList, start.numerator, start.code);

  std::vector<SmfTrackWriter> chunks;
  // Conductor.
  SmfTrackWriter conductor;
  WriteConductorHead(conductor, true, "MGS_prodbyqgl", start.numerator, start.code);
  if (slots > 0) {
    const StaffStream& pageTexts = doc.staves[0];
    const size_t end =
        static_cast<size_t>(endOf(0) < 0 || endOf(0) > pageTexts.length ? pageTexts.length : endOf(0));
    ForEachScoreObject(pageTexts.bytes, end, doc.streamVersion, static_cast<size_t>(std::max(startOf(0), 0)),
                       [&](size_t, const uint8_t* o, int) {
                         if (ScoreObjectKindOf(o[0]) != ScoreObjectKind::kText) return true;
                         const int style = o[0] >> 3;
                         uint8_t type = 0;
                         if (style == 5) type = 0x03;
                         if (style == 8) type = 0x02;
                         if (style == 6 || style == 7 || style == 17 || style == 25) type = 0x01;
                         if (type == 0) return true;
                         TCHAR text[256];
                         ReadTextItem(o, doc.streamVersion, text, false, true);
                         if (text[0] != 0) conductor.Meta(0, type, MidiText(text));
                         return true;
                       });
  }
  const auto firstTempo =
      std::find_if(tempos.begin(), tempos.end(), [](const ResolvedTempo& e) { return !e.style; });
  const double startTempo = static_cast<double>(std::max<int64_t>(1, start.tempo));
  // The start tempo is written only when the list has no tempo at tick 0; the conductor walk would
  // otherwise add a second one there.
  if (firstTempo == tempos.end() || firstTempo->tick != 0) conductor.Meta(0, 0x51, TempoBytes(startTempo));
  if (slots > 1) {
    ConductorWalk walk(doc, startOf(1), endOf(1), used, tempos, &conductor, start.numerator, start.code,
                       startTempo);
    walk.Run();
    walk.Finish();
  }
  conductor.End(conductor.LastTick());
  chunks.push_back(std::move(conductor));

  // Staff tracks.
  int melodic = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const int slot = tracks[i].slot;
    StaffTrackSetup setup;
    setup.voiceMask = tracks[i].voices;
    setup.firstTrack = i == 0;
    setup.lines = doc.descriptors[slot].lineCount;
    setup.tab = doc.descriptors[slot].tabStaff != 0;
    uint8_t pitchMap[32] = {};
    int8_t transposition = 0;
    int program =
        LookupScoreStaffInstrument(doc.staffNames[slot], &transposition, slot, pitchMap, nullptr, nullptr);
    bool percussion = false;
    // Such a staff counts as percussion and moves to channel 10, except tablature, which takes a
    // program by its number of lines. Programs count from 1 here and are written less 1.
    if (program >= 1000 || setup.lines < 4) {
      if (!setup.tab) {
        percussion = true;
        program = 1;
      } else {
        program = setup.lines == 4 ? 33 : 26;
      }
    }
    if (percussion) {
      setup.channel = kPercussionChannel;
    } else {
      ++melodic;
      // Skips channel 10: the ninth melodic track gets 9, the tenth 11, the fifteenth 16. Tracks
      // after that share 16.
      setup.channel = melodic < 10 ? melodic : std::min(melodic + 1, 16);
    }
    setup.program = setup.ownProgram = program;
    setup.transposition = transposition;
    std::copy(std::begin(pitchMap), std::end(pitchMap), setup.pitchMap);

    SmfTrackWriter w;
    const uint8_t n = static_cast<uint8_t>(setup.channel - 1);
    w.Meta(0, 0x03, MidiText(doc.staffNames[slot]));
    if (options.reverbOn)
      w.Channel(0, static_cast<uint8_t>(0xB0 | n), 91, static_cast<uint8_t>(options.reverbLevel));
    w.Channel(0, static_cast<uint8_t>(0xB0 | n), 10, 61);
    // Bank select, controllers 0 and 32, has to come before the program change, as it takes effect
    // with it.
    w.Channel(0, static_cast<uint8_t>(0xB0 | n), 0, 0);
    w.Channel(0, static_cast<uint8_t>(0xB0 | n), 32, 0);
    w.Channel(0, static_cast<uint8_t>(0xC0 | n), static_cast<uint8_t>(program - 1));
    w.Meta(0, 0x59, KeyBytes(start.staves[slot].keySharps, start.staves[slot].keyCount));
    // The writer already holds the head events at tick 0, so a program from the start state
    // follows the staff's own program and replaces it.
    StaffTrackWalk walk(doc, slot, startOf(slot), endOf(slot), used, options, playback, setup, start, tempos,
                        &w);
    walk.Run();
    walk.Finish();
    w.End(w.LastTick() + 1);
    chunks.push_back(std::move(w));
  }

  // Format 1, tracks played together, with the conductor as the first one.
  return SmfBuildFile(1, kDivision, chunks);
}
