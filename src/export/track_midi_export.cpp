// Track MIDI export: track choice, channels, the conductor and metronome tracks, and the notes of
// each channel track in real-time and by-bars mode.
#include "export/track_midi_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/input_session.h"
#include "audio/playback.h"
#include "audio/smf_writer.h"
#include "export/midi_conductor.h"
#include "export/reverb_settings.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "rhythm/key_estimation.h"
#include "song/app_settings.h"
#include "song/frame_rounding.h"
#include "song/instrument_lookup.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

namespace {

// A whole note is 1024 ticks, which is where the 1024 in the bar lengths comes from; changing this
// value alone would break them and the 8-tick base in SumNotationTicks.
constexpr uint16_t kTicksPerQuarter = 256;
constexpr int kChannels = 16;
constexpr int kPercussionChannel = 9;
constexpr int kMaxChannelsPerTrack = 15;
constexpr int kVoiceSlots = 16;
constexpr double kGridSeconds = 0.05;
constexpr int kRealTimeTempo = 120;
// Compared after countInTicks is added, in 64-bit arithmetic, so the sum cannot wrap.
constexpr uint32_t kOpenEndTick = 1u << 30;
constexpr uint8_t kPanValue = 61;
constexpr int kAbortCheckSteps = 100;
constexpr int kMinBendChange = 15;  // velocity change that sends key pressure
constexpr float kMinBendSemitones = 0.25f;
constexpr uint32_t kCentreBend = 8192;
constexpr uint8_t kMetronomeBarKey = 76;
constexpr uint8_t kMetronomeBeatKey = 77;
constexpr uint8_t kMetronomeVelocity = 60;

// Event flags that by-bars mode keeps in a note's export scratch field.
constexpr uint32_t kNoteStarted = 0x1;
constexpr uint32_t kNoteEnded = 0x2;
constexpr uint32_t kNoteSilent = 0x4;

// All choices of one export. ChooseTracks, SetTimeRange and AssignChannels fill it in that order,
// and the track writers then only read it. Each channel has at most one owning track, while a
// track may own several channels.
struct Plan {
  TrackMidiSettings settings;
  bool byBars = false;
  bool pitchBends = false;
  const NoteSelection* selection = nullptr;
  std::array<bool, kTLTrackCapacity> include{};
  std::array<int32_t, kTLTrackCapacity> voiceSlots{};
  std::array<std::vector<int>, kTLTrackCapacity> channels;
  // The reverse of channels: the track that owns each MIDI channel, or -1 when the channel is
  // free.
  std::array<int32_t, kChannels> owner{};
  // Real-time grid (frames of the current track).
  double framePeriod = 0.0;
  int32_t gridStep = 1;
  int32_t startFrame = 0;
  int32_t endFrame = 0;
  // By bars.
  uint32_t ticksPerBar = 1024;
  uint64_t startTick = 0;
  uint64_t endTick = kOpenEndTick;
  uint64_t countInTicks = 0;
  int32_t tempo = kRealTimeTempo;
  uint16_t numerator = 4;
  uint16_t denominator = 4;
  int32_t channelTracks = 0;  // for the progress
  int32_t channelTrackIndex = 0;
};

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

int32_t Log2(uint32_t value) {
  int32_t result = 0;
  while (value > 1) {
    value >>= 1;
    ++result;
  }
  return result;
}

// Rounds down for negative frames too, where C++ division would round towards zero: with step 5,
// frame 7 gives 5 and frame -3 gives -5.
int32_t FloorToStep(int32_t frame, int32_t step) {
  const int32_t q = frame / step;
  return (frame % step != 0 && frame < 0 ? q - 1 : q) * step;
}

// Which notes of the track the selection holds (empty without a selection).
std::vector<uint8_t> SelectionMask(int32_t track, const NoteSelection* selection) {
  std::vector<uint8_t> mask;
  if (selection == nullptr) return mask;
  const uint32_t count = g_TLTracks[track].lists[0].count;
  mask.assign(count, 0);
  // A selection of another track leaves a mask of zeros, which excludes every note, whereas the
  // empty mask of a null selection must not be indexed. Callers therefore test the selection
  // pointer before they read the mask.
  if (GetNoteSelectionTrack(selection) != track) return mask;
  for (uint32_t i = 0; i < selection->count; ++i) {
    if (selection->noteIndices[i] < count) mask[selection->noteIndices[i]] = 1;
  }
  return mask;
}

// Each channel track takes an equal part of the bar: halfway through the second of four, (1 + 0.5)
// * 100 / 4 shows 37. The result is true when the user asked to abort.
bool ProgressAndAbort(const Plan& plan, double share) {
  const int32_t tracks = std::max(1, plan.channelTracks);
  g_Hooks.progressSet(
      static_cast<int32_t>((plan.channelTrackIndex + std::clamp(share, 0.0, 1.0)) * 100.0 / tracks));
  return Key_AbortRequested();
}

// ---- Track choice, time range, channels ---------------------------------------------------------

bool Hidden(const Plan& plan, int32_t t) {
  return plan.byBars && (g_TLTracks[t].flags & kTLTrackFlagSequence) != 0;
}

// A selection with a fixed track comes first, then currentTrackOnly; neither looks at Hidden.
// Otherwise playback and choice 1 take the marked tracks, falling back to all that are not hidden
// when no mark counts. Choice 2 takes all that are not hidden, and other choices the current
// track.
void ChooseTracks(Plan& plan, bool forPlayback, bool currentTrackOnly, float countIn) {
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  const int32_t current = g_TLCurrentTrack;
  const bool validCurrent = current >= 0 && current < count;
  const NoteSelection* selection = plan.selection;
  const int32_t fixed = selection != nullptr && selection->trackFixed != 0 ? selection->track : -1;
  if (fixed >= 0 && fixed < count) {
    plan.include[fixed] = true;
  } else if (currentTrackOnly) {
    if (validCurrent) plan.include[current] = true;
  } else {
    const int32_t choice = plan.settings.saveTrackChoice;
    if (choice == 1 || forPlayback) {
      for (int32_t t = 0; t < count; ++t) plan.include[t] = g_TLTrackMarks[t] != 0 && !Hidden(plan, t);
    }
    // Still false for choice 2 outside playback, since no marks were read, so that choice reaches
    // the loop over all tracks below.
    const bool any =
        std::any_of(plan.include.begin(), plan.include.begin() + count, [](bool b) { return b; });
    if (choice == 1 || choice == 2 || forPlayback) {
      if (!any) {
        for (int32_t t = 0; t < count; ++t) plan.include[t] = !Hidden(plan, t);
      }
    } else if (validCurrent && !Hidden(plan, current)) {
      plan.include[current] = true;
    }
  }
  // Runs last so that a count-in removes the current track however it was chosen, even as the
  // fixed track of a selection.
  if (countIn != 0.0f && validCurrent) plan.include[current] = false;
}

// Needs the chosen tracks, because an open end in real-time mode is the longest duration among
// them. Start and end are bars in by-bars mode and seconds otherwise; a negative value means the
// song's start or an open end.
void SetTimeRange(Plan& plan, float countIn, float start, float end) {
  const int32_t current = g_TLCurrentTrack;
  if (plan.byBars) {
    if (current >= 0 && static_cast<uint32_t>(current) < g_TLTrackCount) {
      plan.numerator = g_TLTracks[current].timeSigNumerator;
      plan.denominator = g_TLTracks[current].timeSigDenominator;
    } else if (g_TLTrackCount == 0) {
      // A song without tracks yet: the metre its first track is to take, which the new-recording
      // dialog keeps in the first record while its metronome plays.
      plan.numerator = g_TLTracks[0].timeSigNumerator;
      plan.denominator = g_TLTracks[0].timeSigDenominator;
    }
    // Later code divides by both numbers and takes Log2 of the denominator, so a zero, an
    // oversized value or a denominator that is no power of two turns the whole metre into 4/4.
    if (plan.numerator == 0 || plan.numerator > 64 || !IsPowerOfTwo(plan.denominator) ||
        plan.denominator > 64) {
      plan.numerator = plan.denominator = 4;
    }
    // 6/8 gives 6 * 1024 / 8 = 768 ticks, so a start of 1.5 bars becomes tick 1152.
    plan.ticksPerBar = plan.numerator * 1024u / plan.denominator;
    plan.startTick = start < 0.0f ? 0 : static_cast<uint64_t>(start * plan.ticksPerBar);
    plan.endTick = end < 0.0f ? kOpenEndTick : static_cast<uint64_t>(end * plan.ticksPerBar);
    plan.tempo = std::max(1, TLGetSongTempo());
  } else {
    plan.framePeriod = current >= 0 && static_cast<uint32_t>(current) < g_TLTrackCount
                           ? g_TLTracks[current].framePeriod
                           : 0.0;
    // Written as a negation so that a NaN period is replaced as well as zero and negative ones.
    if (!(plan.framePeriod > 0.0)) plan.framePeriod = kGridSeconds;
    plan.gridStep = FramesLroundAtLeastOne(kGridSeconds, plan.framePeriod);
    if (end < 0.0f) {
      double longest = 0.0;
      for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
        if (plan.include[t]) longest = std::max(longest, TLGetTrackDuration(static_cast<int32_t>(t)));
      }
      end = static_cast<float>(longest);
    }
    // Range limits and note limits are both floored to multiples of gridStep. WriteRealTimeNotes
    // relies on this: it finds starts and ends by testing steps for equality, and an unaligned
    // range would step past them.
    const auto frameOf = [&plan](double seconds) {
      return FloorToStep(FrameFloor(seconds, plan.framePeriod), plan.gridStep);
    };
    plan.startFrame = frameOf(start < 0.0f ? 0.0 : start);
    // At least one step long, which also keeps the progress share in WriteRealTimeNotes from
    // dividing by zero.
    plan.endFrame = std::max(frameOf(end), plan.startFrame + plan.gridStep);
  }
  const uint32_t countInBar = plan.byBars ? plan.ticksPerBar : 1024u;
  plan.countInTicks = static_cast<uint64_t>(std::max(0.0f, countIn) * countInBar);
}

// Hands out channels in rising order without the percussion channel. With a count-in, channel 15
// is not given out either.
void AssignChannels(Plan& plan, float countIn) {
  plan.owner.fill(-1);
  const int limit = countIn != 0.0f ? kChannels - 1 : kChannels;
  const NoteSelection* selection = plan.selection;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    // Besides the count, this leaves each note's voice slot in its export scratch field, which
    // RealTimeNotes reads later to pick the channel.
    if (plan.include[t]) plan.voiceSlots[t] = AssignVoiceSlots(static_cast<int32_t>(t), selection);
  }
  int next = 0;
  // False means the channels are used up; the track then keeps what it has, possibly nothing.
  const auto take = [&plan, &next, limit](uint32_t t) {
    if (next == kPercussionChannel) ++next;
    if (next >= limit) return false;
    plan.channels[t].push_back(next);
    plan.owner[next] = static_cast<int32_t>(t);
    ++next;
    return true;
  };
  // One channel for each chosen track comes before any second one, so a track with many voices
  // cannot starve the tracks behind it. Tracks that get none here are not written.
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (plan.include[t]) take(t);
  }
  if (!plan.pitchBends) return;
  // A pitch bend acts on a whole channel, so overlapping notes need channels of their own. Each
  // round gives one more to every track that still has fewer channels than voices: with 3 and 1
  // voices, the first track ends with channels 0, 2 and 3 and the second with 1. Rounds stop when
  // none was taken.
  for (bool any = true; any;) {
    any = false;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const int32_t have = static_cast<int32_t>(plan.channels[t].size());
      if (!plan.include[t] || have == 0 || have >= plan.voiceSlots[t] || have >= kMaxChannelsPerTrack)
        continue;
      if (!take(t)) return;
      any = true;
    }
  }
}

// ---- Conductor, channel track heads, metronome ----------------------------------------------------

SmfTrackWriter ConductorTrack(const Plan& plan, float countIn) {
  SmfTrackWriter w;
  const uint16_t num = plan.byBars ? plan.numerator : 4;
  const uint16_t den = plan.byBars ? plan.denominator : 4;  // a power of two up to 64
  // The beat unit is passed as a note value code, where 8 << code is the length in ticks: a
  // denominator of 4 gives 7 - 2 = 5, and 8 << 5 is the 256 ticks of a quarter.
  WriteConductorHead(w, countIn != 0.0f, "MGS_prodbyqtl", num, 7 - Log2(den));
  const uint32_t microseconds = 60000000u / static_cast<uint32_t>(plan.byBars ? plan.tempo : kRealTimeTempo);
  // Meta event 0x51 holds the microseconds per quarter in three bytes, high byte first: tempo 120
  // gives 500000, sent as 07 A1 20.
  w.Meta(0, 0x51,
         {static_cast<uint8_t>(microseconds >> 16), static_cast<uint8_t>(microseconds >> 8),
          static_cast<uint8_t>(microseconds)});
  w.End(0);
  return w;
}

void ChannelTrackHead(const Plan& plan, int32_t t, int c, SmfTrackWriter& w) {
  const TLTrack& track = g_TLTracks[t];
  const uint8_t control = static_cast<uint8_t>(0xB0 | c);
  w.Meta(0, 0x03, MidiText(track.name));
  if (plan.settings.reverbOn) w.Channel(0, control, 91, plan.settings.reverbLevel);
  w.Channel(0, control, 10, kPanValue);
  // Controllers 0 and 32 select the bank, which takes effect with the next program change, so both
  // must stay ahead of it.
  w.Channel(0, control, 0, 0);
  w.Channel(0, control, 32, 0);
  // The lookup counts instruments from 1 while MIDI programs count from 0.
  const int32_t program = LookupGeneralMidiInstrument(track.name, nullptr, -1, nullptr, nullptr, nullptr) - 1;
  // Percussion entries (1000 and up) and anything else outside the programs play the piano.
  w.Channel(0, static_cast<uint8_t>(0xC0 | c),
            static_cast<uint8_t>(program >= 0 && program < 128 ? program : 0));
  // Flats are negative and travel as two's complement, so -2 is sent as 0xFE. Real-time files get
  // the neutral key 0.
  const int8_t key = plan.byBars ? track.keySignature : 0;
  w.Meta(0, 0x59, {static_cast<uint8_t>(key), 0});
}

SmfTrackWriter MetronomeTrack(const Plan& plan, float countIn) {
  SmfTrackWriter w;
  const char* name = "Metronome";
  w.Meta(0, 0x03, reinterpret_cast<const uint8_t*>(name), static_cast<uint32_t>(std::strlen(name)));
  const uint8_t control = 0xB0 | kPercussionChannel;
  w.Channel(0, control, 10, kPanValue);
  w.Channel(0, control, 0, 0);
  w.Channel(0, control, 32, 0);
  w.Channel(0, 0xC0 | kPercussionChannel, 0);
  const uint16_t num = plan.byBars ? plan.numerator : 4;
  const uint16_t den = plan.byBars ? plan.denominator : 4;
  // Ticks of one denominator unit: 256 for 4, 128 for 8.
  uint64_t beat = 8u << (7 - Log2(den));
  uint32_t beats = num;
  // Compound metres click on groups of three: 6/8 becomes 2 beats of 384 ticks, which still fill
  // its 768-tick bar. 3/8 keeps its three single beats.
  if (num > 5 && num % 3 == 0) {
    beat *= 3;
    beats = num / 3u;
  }
  // Without tracks the metronome lasts for the count-in. Otherwise it runs for about ten minutes
  // of bars: tempo 120 in 4/4 gives 120 / 4 * 10 = 300 bars of two seconds. The division drops
  // fractions, and a tempo below the numerator gives 0, which the next line raises to one bar.
  const double bars = g_TLTrackCount == 0 ? countIn : static_cast<double>(plan.tempo / num * 10);
  const uint64_t barCount = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(bars)));
  uint64_t tick = 0;
  for (uint64_t bar = 0; bar < barCount; ++bar) {
    for (uint32_t b = 0; b < beats; ++b) {
      const uint8_t key = b == 0 ? kMetronomeBarKey : kMetronomeBeatKey;
      w.Channel(tick, 0x90 | kPercussionChannel, key, kMetronomeVelocity);
      // Advancing before the note off makes a click last its whole beat, and its off is written
      // ahead of the next click's on at the same tick.
      tick += beat;
      w.Channel(tick, 0x80 | kPercussionChannel, key, 0);
    }
  }
  w.End(w.LastTick() + 1);
  return w;
}

// ---- Real-time notes ------------------------------------------------------------------------------

struct RealTimeNote {
  uint32_t index;
  int32_t startStep;
  int32_t endStep;
  uint8_t key;
};

// The notes of track t that channel c plays, in start order, with their grid steps.
std::vector<RealTimeNote> RealTimeNotes(const Plan& plan, int32_t t, int c) {
  const TLTrack& track = g_TLTracks[t];
  const TLNote* notes = track.lists[0].notes;
  const std::vector<int>& channels = plan.channels[t];
  const std::vector<uint8_t> mask = SelectionMask(t, plan.selection);
  std::vector<RealTimeNote> out;
  for (uint32_t index : SortNotesByStart(t)) {
    const TLNote& note = notes[index];
    if (!NotePassesLevelFilter(&note, t, -1.0f)) continue;
    if ((track.flags & kTLTrackFlagSequence) != 0 && NoteLacksInstrument(&note)) continue;
    if (plan.selection != nullptr && mask[index] == 0) continue;
    // The scratch field holds the voice slot from AssignVoiceSlots. When the track got fewer
    // channels than voices, the slots wrap: with three channels, slot 4 plays on the second.
    if (channels[note.exportScratch % channels.size()] != c) continue;
    int32_t first = FrameFloor(note.start, plan.framePeriod);
    int32_t last = FrameFloor(note.end, plan.framePeriod);
    // With bends on, the limits come from the first part's own frames, because level and frequency
    // are read from that part at every step.
    if (plan.pitchBends && note.partCount > 0 && note.parts[0].analysis != nullptr) {
      TLGetNotePartFrames(&note, 0, &first, &last, 0, t);
    }
    const int32_t startStep = FloorToStep(first, plan.gridStep);
    // A note shorter than the grid still lasts one step, so its off comes at a later step than its
    // on.
    const int32_t endStep = std::max(startStep + plan.gridStep, FloorToStep(last, plan.gridStep));
    const int32_t key = std::clamp(static_cast<int32_t>(note.parts[0].pitch + 0.5f), 0, 127);
    out.push_back({index, startStep, endStep, static_cast<uint8_t>(key)});
  }
  return out;
}

// The mean of the first part's harmonic sums over the frames of one grid step.
double StepLevel(const Plan& plan, const TLNote& note, int32_t step) {
  double sum = 0.0;
  for (int32_t f = step; f < step + plan.gridStep; ++f)
    sum += TLSumNotePartHarmonicsAt(&note, 0, f, 0, 0, -1, nullptr);
  return sum / plan.gridStep;
}

// Writes the notes of channel c (owned by track t); false when the user aborted.
bool WriteRealTimeNotes(const Plan& plan, int32_t t, int c, SmfTrackWriter& w) {
  const TLNote* notes = g_TLTracks[t].lists[0].notes;
  const std::vector<RealTimeNote> items = RealTimeNotes(plan, t, c);
  struct KeyState {
    int32_t item = -1;  // the item sounding the key
    float bentPitch = 0.0f;
    int32_t velocity = 0;
    int32_t onStep = 0;
  };
  std::array<KeyState, 128> keys{};
  int32_t bendOwner = -1;
  uint32_t lastBend = kCentreBend;
  // Two quarters per second of 256 ticks make 512 ticks per second, so 0.05 s falls on tick 25.
  // Time counts from startFrame, which puts the range's start at tick 0.
  const auto tickOf = [&plan](int32_t frame) {
    const float seconds = static_cast<float>(SecondsOfFrames(frame - plan.startFrame, plan.framePeriod));
    return static_cast<uint64_t>(std::max(0.0f, seconds * 2.0f * kTicksPerQuarter));
  };
  const uint8_t on = static_cast<uint8_t>(0x90 | c);
  const uint8_t off = static_cast<uint8_t>(0x80 | c);
  const uint8_t bend = static_cast<uint8_t>(0xE0 | c);
  const uint8_t pressure = static_cast<uint8_t>(0xA0 | c);
  // Notes that have started and not passed their end step, in start order: only they act at a
  // step, so the scan of a step need not visit the others.
  std::vector<int32_t> active;
  size_t next = 0;
  int32_t counter = 0;
  for (int32_t s = plan.startFrame; s < plan.endFrame; s += plan.gridStep, ++counter) {
    // Every 100 steps, about five seconds of music.
    if (counter % kAbortCheckSteps == 0 && ProgressAndAbort(plan, static_cast<double>(s - plan.startFrame) /
                                                                      (plan.endFrame - plan.startFrame))) {
      return false;
    }
    const uint64_t tick = tickOf(s);
    while (next < items.size() && items[next].startStep <= s) active.push_back(static_cast<int32_t>(next++));
    // Active notes keep the order of items, so a note that ends at this step releases its key
    // before a later item takes the same key at the same tick.
    for (int32_t a : active) {
      const RealTimeNote& item = items[a];
      const TLNote& note = notes[item.index];
      KeyState& key = keys[item.key];
      if (s == item.endStep) {
        // A note that stayed silent because its key was taken must not switch off the note that
        // holds the key.
        if (key.item == a) {
          w.Channel(tick, off, item.key, 0);
          key.item = -1;
          if (bendOwner == a) bendOwner = -1;
        }
        continue;
      }
      // Reached by notes that ended before the range: the first step takes them in, and the
      // clean-up below drops them again.
      if (s > item.endStep) continue;
      // A note sounds from its start step, or from the first step when it began before the range;
      // a key already sounding for another note keeps it, and this note stays silent.
      const bool startsHere = s == item.startStep || (s == plan.startFrame && item.startStep < s);
      if (startsHere && key.item < 0) {
        // The channel keeps its last bend, so without this reset a new note would start out of
        // tune. The bytes 0x00 and 0x40 are the low and high seven bits of 8192, the centre.
        if (lastBend != kCentreBend) {
          w.Channel(tick, bend, 0x00, 0x40);
          lastBend = kCentreBend;
        }
        const double level = plan.pitchBends ? StepLevel(plan, note, s) : note.parts[0].level;
        key.item = a;
        key.velocity = AmplitudeToVelocity(true, level);
        key.bentPitch = item.key;
        key.onStep = s;
        w.Channel(tick, on, item.key, static_cast<uint8_t>(key.velocity));
      }
      if (!plan.pitchBends || key.item != a) continue;
      // The note on has already carried the level of its own step, so pressure starts one step
      // later.
      if (s > key.onStep) {
        const int32_t velocity = AmplitudeToVelocity(true, StepLevel(plan, note, s));
        if (std::abs(velocity - key.velocity) >= kMinBendChange) {
          w.Channel(tick, pressure, item.key, static_cast<uint8_t>(velocity));
          // The reference moves only when pressure is sent, so a slow fade adds up until it
          // reaches the threshold instead of being lost.
          key.velocity = velocity;
        }
      }
      // The first sounding note without a rival takes the bend and keeps it until it ends; then
      // another note still sounding on the channel can take over.
      if (bendOwner < 0) bendOwner = a;
      if (bendOwner != a) continue;
      const double frequency = TLGetNotePartFrequencyAt(&note, 0, s);
      if (!(frequency > 0.0)) continue;
      const float pitch = static_cast<float>(FrequencyToPitch(frequency, 440.0));
      // Measured against the pitch last sent, or the key itself for a new note, so small vibrato
      // around that pitch writes no events.
      if (std::fabs(pitch - key.bentPitch) < kMinBendSemitones) continue;
      // The key's equal-tempered frequency: key 69 gives 13.75 * 2^5 = 440 Hz, the reference used
      // for pitch above.
      const double keyFrequency = 13.75 * std::pow(2.0, (item.key - 9) / 12.0);
      const double cents = std::log(frequency / keyFrequency) * 1200.0 / std::log(2.0);
      // At 40 units per cent the clamp allows about 205 cents either way, close to MIDI's usual
      // range of two semitones. A note 100 cents sharp gives 4000 + 8192 = 12192, sent as low byte
      // 32 and high byte 95.
      const int32_t value = std::clamp(static_cast<int32_t>(cents * 40.0), -8192, 8191) + 8192;
      w.Channel(tick, bend, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7));
      lastBend = static_cast<uint32_t>(value);
      key.bentPitch = pitch;
    }
    // Done after the scan, because erasing inside the loop would invalidate its iterators.
    std::erase_if(active, [&items, s](int32_t a) { return items[a].endStep <= s; });
  }
  // Notes that last beyond the range are released at its end, so none keeps sounding.
  const uint64_t endTick = tickOf(plan.endFrame);
  for (int k = 0; k < 128; ++k) {
    if (keys[k].item >= 0) w.Channel(endTick, off, static_cast<uint8_t>(k), 0);
  }
  return true;
}

// ---- By-bars notes --------------------------------------------------------------------------------

constexpr int kStreams = 8;

// Maps two staves of four voices to streams 0 to 7: staff 1, voice 2 is stream 6. Notes outside
// that grid get -1, match no stream and are not written by bars.
int32_t StreamOf(const TLNote& note) {
  if (note.staff > 1 || note.voice > 3) return -1;
  return note.staff * 4 + note.voice;
}

// Writes note on (or off) for note i and its chord mates of the same stream.
void WriteChord(const Plan& plan, int32_t t, uint32_t i, int32_t stream, const std::vector<uint8_t>& mask,
                uint64_t tick, int c, bool noteOn, SmfTrackWriter& w) {
  const TLNoteList& list = g_TLTracks[t].lists[0];
  for (uint32_t j = i; j < list.count; ++j) {
    const TLNote& note = list.notes[j];
    if (StreamOf(note) != stream) continue;
    // A restCount of -1 marks a chord mate of the note before it in the stream, so any other value
    // begins the next chord. This test precedes the filter and the selection, so an excluded note
    // still ends the chord.
    if (j > i && note.restCount != -1) break;
    if (j > i && !NotePassesLevelFilter(&note, t, -1.0f)) continue;
    if (plan.selection != nullptr && mask[j] == 0) continue;
    const uint8_t key =
        static_cast<uint8_t>(std::clamp(static_cast<int32_t>(note.parts[0].pitch + 0.5f), 0, 127));
    if (noteOn) {
      w.Channel(tick, static_cast<uint8_t>(0x90 | c), key,
                static_cast<uint8_t>(AmplitudeToVelocity(false, note.parts[0].level)));
    } else {
      w.Channel(tick, static_cast<uint8_t>(0x80 | c), key, 0);
    }
  }
}

// Merges up to eight voice streams into one time-ordered track. Each chord head yields two events:
// its on after the rests before it, then its off after its written length. Every pass handles the
// earliest pending event of all streams.
bool WriteByBarsNotes(const Plan& plan, int32_t t, int c, SmfTrackWriter& w) {
  const TLNoteList& list = g_TLTracks[t].lists[0];
  // The scratch fields still hold voice slots from AssignVoiceSlots, which would otherwise be read
  // as the started, ended and silent flags.
  TLClearExportScratch(t);
  const std::vector<uint8_t> mask = SelectionMask(t, plan.selection);
  struct Stream {
    uint32_t next = 0;
    // Ticks already spent in an unfinished tuplet, kept per stream because a group can run over
    // several notes.
    uint32_t carry = 0;
    uint64_t position = 0;
    int64_t candidate = -2;  // the stream's next note, -1 none, -2 not looked for yet
  };
  std::array<Stream, kStreams> streams{};
  // Positions include the count-in, so the music begins after its bars.
  for (Stream& stream : streams) stream.position = plan.countInTicks;
  const auto findNext = [&list, t](int32_t stream, uint32_t from) -> int64_t {
    for (uint32_t i = from; i < list.count; ++i) {
      const TLNote& note = list.notes[i];
      if (StreamOf(note) == stream && note.restCount != -1 && NotePassesLevelFilter(&note, t, -1.0f))
        return i;
    }
    return -1;
  };
  for (;;) {
    int32_t best = -1;
    uint64_t bestTick = 0;
    uint32_t bestCarry = 0;
    for (int32_t s = 0; s < kStreams; ++s) {
      Stream& stream = streams[s];
      if (stream.candidate == -2) stream.candidate = findNext(s, stream.next);
      if (stream.candidate < 0) continue;
      const TLNote& note = list.notes[stream.candidate];
      // Works on a copy, since the same event is measured again in later passes until it wins;
      // only the winner's carry is stored below.
      uint32_t carry = stream.carry;
      const bool started = (note.exportScratch & kNoteStarted) != 0;
      const uint64_t tick = stream.position + SumNotationTicks(&note, !started, plan.ticksPerBar, &carry);
      if (best < 0 || tick < bestTick) {
        best = s;
        bestTick = tick;
        bestCarry = carry;
      }
    }
    if (best < 0 || bestTick >= plan.endTick + plan.countInTicks) break;
    Stream& stream = streams[best];
    const uint32_t i = static_cast<uint32_t>(stream.candidate);
    const TLNote& note = list.notes[i];
    stream.carry = bestCarry;
    stream.position = bestTick;
    // Drops the part before the range but keeps the count-in: with 1024 count-in ticks and a start
    // at 2048, a note at 3072 lands on file tick 1024.
    const uint64_t fileTick = bestTick - std::min(bestTick, plan.startTick);
    if ((note.exportScratch & kNoteStarted) == 0) {
      if (i % 4 == 0 && ProgressAndAbort(plan, static_cast<double>(i) / std::max(1u, list.count)))
        return false;
      // A note that begins before the range is skipped, yet still passes through both events,
      // because its rests and length move the stream on. The silent flag also suppresses its note
      // off.
      if (bestTick < plan.countInTicks + plan.startTick) {
        TLSetNoteExportScratch(t, i, note.exportScratch | kNoteSilent);
      } else {
        WriteChord(plan, t, i, best, mask, fileTick, c, true, w);
      }
      // Reads the scratch field again instead of using an earlier copy, so a silent flag set just
      // above survives.
      TLSetNoteExportScratch(t, i, note.exportScratch | kNoteStarted);
    } else {
      if ((note.exportScratch & kNoteSilent) == 0) WriteChord(plan, t, i, best, mask, fileTick, c, false, w);
      TLSetNoteExportScratch(t, i, note.exportScratch | kNoteEnded);
      stream.next = i + 1;
      stream.candidate = -2;
    }
  }
  return true;
}

}  // namespace

// ---- Public helpers -----------------------------------------------------------------------------------

int32_t AmplitudeToVelocity(bool realTime, double level) {
  // The exponent is log10(2), so a tenth of the amplitude gives about half the velocity: 32767
  // gives 127, 327.67 gives 32, and levels up to 1 give 6. By-bars notes are raised to at least
  // 32. The result is never 0, which MIDI would take as a note off.
  const double share = std::max(level, 1.0) / 32767.0;
  int32_t velocity = static_cast<int32_t>(127.0 * std::pow(share, 0.30103) + 0.5);
  if (!realTime) velocity = std::max(velocity, 32);
  return std::clamp(velocity, 1, 127);
}

// Gives each note the lowest slot whose last note has ended. Notes at 0-1, 0.5-2 and 1-3 seconds
// get slots 0, 1 and 0, and the result is 2, the number of slots used; without notes it is 0.
int32_t AssignVoiceSlots(int32_t track, const NoteSelection* selection) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  const std::vector<uint8_t> mask = SelectionMask(track, selection);
  std::array<int64_t, kVoiceSlots> holder;
  holder.fill(-1);
  int32_t highest = -1;
  TLClearExportScratch(track);
  for (uint32_t i = 0; i < list.count; ++i) {
    const TLNote& note = list.notes[i];
    if (selection != nullptr && mask[i] == 0) continue;
    for (int32_t slot = 0; slot < kVoiceSlots; ++slot) {
      // The small tolerance lets notes that touch, or overlap by a rounding error, share a slot.
      // With all sixteen slots busy the note finds none and its scratch field stays as cleared.
      if (holder[slot] >= 0 && !(list.notes[holder[slot]].end <= note.start + 0.0001f)) continue;
      holder[slot] = i;
      TLSetNoteExportScratch(track, i, static_cast<uint32_t>(slot));
      highest = std::max(highest, slot);
      break;
    }
  }
  return highest + 1;
}

std::vector<uint32_t> SortNotesByStart(int32_t track) {
  std::vector<uint32_t> order;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return order;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  order.resize(list.count);
  for (uint32_t i = 0; i < list.count; ++i) order[i] = i;
  // Equal starts are ordered by end, and full ties keep their list order, so the result is
  // repeatable.
  std::stable_sort(order.begin(), order.end(), [&list](uint32_t a, uint32_t b) {
    const TLNote& x = list.notes[a];
    const TLNote& y = list.notes[b];
    return x.start < y.start || (x.start == y.start && x.end < y.end);
  });
  return order;
}

// Adds up the written length of a note or of the rests before it. The caller must pass the same
// carry through successive calls of one stream, or tuplets that span notes lose their rounding
// correction.
uint32_t SumNotationTicks(const TLNote* note, bool rests, uint32_t ticksPerBar, uint32_t* carry) {
  const TLNotationPart* entries = rests ? note->rests : note->notation;
  const int32_t limit = rests ? kTLMaxRestParts : kTLMaxNotationParts;
  // The clamp also turns the -1 that marks chord mates into no rests.
  const int32_t count = std::clamp(rests ? note->restCount : note->notationCount, 0, limit);
  uint32_t ticks = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TLNotationPart& entry = entries[i];
    // A rest of whole bars: 3 bars in 4/4 add 3072 ticks, whatever its note value says.
    if (rests && entry.beamOrBarCount >= 1) {
      ticks += std::min<uint32_t>(entry.beamOrBarCount, 4096) * ticksPerBar;
      continue;
    }
    const uint32_t shift = std::min<uint32_t>(entry.valueCode, 10);
    uint32_t length = 8u << shift;
    uint32_t addition = length;
    // Each dot adds half of the previous addition: a quarter of 256 ticks becomes 384 with one dot
    // and 448 with two.
    for (uint32_t d = 0; d < std::min<uint32_t>(entry.dots, 7); ++d) {
      addition /= 2;
      length += addition;
    }
    const bool tuplet =
        entry.tupletNormal != entry.tupletActual && entry.tupletNormal != 0 && entry.tupletActual != 0;
    if (!tuplet) {
      ticks += length;
    } else if (entry.tupletPosition != 2) {
      // Rounds down, so members alone would fall short of the group. For a triplet of eighths, 128
      // * 2 / 3 gives 85 for each of the first two, and carry reaches 170.
      const uint32_t part = length * entry.tupletNormal / entry.tupletActual;
      ticks += part;
      *carry += part;
    } else {
      // The closing member takes what is left of the group: 128 * 2 = 256, less 170, is 86, so the
      // triplet fills its quarter exactly.
      const uint32_t group = (8u << std::min<uint32_t>(entry.tupletUnit, 10)) * entry.tupletNormal;
      ticks += group > *carry ? group - *carry : 0;
      *carry = 0;
    }
  }
  return ticks;
}

bool NoteLacksInstrument(const TLNote* note) {
  if (note->partCount == 0 || note->parts[0].analysis == nullptr) return true;
  const uint16_t id = note->parts[0].analysis->instruments[0].instrumentId;
  return id == 0 || id == 0xFFFF;
}

TrackMidiSettings TrackMidiSettingsFromGlobals() {
  TrackMidiSettings settings;
  settings.saveTrackChoice = g_TLSaveTrackChoice;
  settings.reverbOn = g_TLReverbOn != 0;
  settings.reverbLevel = g_TLReverbLevel;
  return settings;
}

bool ExportTracksMidi(const TCHAR* path, bool byBars, bool pitchBends, bool forPlayback,
                      bool currentTrackOnly, const NoteSelection* selection, float countIn, float start,
                      float end) {
  return ExportTracksMidiWith(TrackMidiSettingsFromGlobals(), path, byBars, pitchBends, forPlayback,
                              currentTrackOnly, selection, countIn, start, end);
}

bool ExportTracksMidiWith(const TrackMidiSettings& settings, const TCHAR* path, bool byBars, bool pitchBends,
                          bool forPlayback, bool currentTrackOnly, const NoteSelection* selection,
                          float countIn, float start, float end) {
  const bool recording = g_TLInputSession.recording != 0 || g_TLRecordingMidi != 0;
  const bool opening = TLIsInputBusy() && !recording;
  // While input is busy without recording, nothing is exported; during a recording only by-bars
  // export without bends may run.
  if (opening || (recording && !(byBars && !pitchBends))) return false;

  Plan plan;
  plan.settings = settings;
  plan.byBars = byBars;
  plan.pitchBends = pitchBends && !byBars;
  plan.selection = selection;
  ChooseTracks(plan, forPlayback, currentTrackOnly, countIn);
  const bool any = std::any_of(plan.include.begin(), plan.include.end(), [](bool b) { return b; });
  // With nothing to write, playback reports success although no file is made, while a save reports
  // failure. A count-in goes on, since the metronome can stand alone.
  if (countIn == 0.0f && !any) return forPlayback;
  SetTimeRange(plan, countIn, start, end);
  AssignChannels(plan, countIn);

  std::vector<SmfTrackWriter> chunks;
  // The tempo and metre chunk comes first, as a format 1 file expects; channel tracks follow by
  // channel number and the metronome comes last.
  chunks.push_back(ConductorTrack(plan, countIn));
  for (int c = 0; c < kChannels; ++c) plan.channelTracks += plan.owner[c] >= 0 ? 1 : 0;
  g_Hooks.progressBegin(u"");
  for (int c = 0; c < kChannels; ++c) {
    const int32_t t = plan.owner[c];
    if (t < 0) continue;
    SmfTrackWriter w;
    ChannelTrackHead(plan, t, c, w);
    const bool done = byBars ? WriteByBarsNotes(plan, t, c, w) : WriteRealTimeNotes(plan, t, c, w);
    // An abort leaves before the file is written and must still close the progress display.
    if (!done) {
      g_Hooks.progressEnd();
      return false;
    }
    w.End(w.LastTick() + 1);
    chunks.push_back(std::move(w));
    ++plan.channelTrackIndex;
  }
  if (countIn != 0.0f) chunks.push_back(MetronomeTrack(plan, countIn));
  g_Hooks.progressEnd();

  const SmfWriteStatus status = SmfWriteFileBytes(path, SmfBuildFile(1, kTicksPerQuarter, chunks));
  // The message is for kNoWrite alone; any other failure shows only in the false result.
  if (status == SmfWriteStatus::kNoWrite) Msg_Report(0, "ER_TLmidiwrite");
  return status == SmfWriteStatus::kOk;
}
