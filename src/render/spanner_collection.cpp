// The beam collector, the pending spanner table and the tuplet counters of one page walk: chords
// and rests feed them, barlines and system ends flush them, and finished items go to their drawers.
#include "render/spanner_collection.h"

#include <algorithm>
#include <cmath>

#include "platform/files/byte_reader.h"
#include "render/beam_drawing.h"
#include "render/score_draw_state.h"
#include "render/spanning_symbols.h"
#include "render/staff_draw_context.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

namespace {

// Beams, tuplets and the other rhythm ink of a TAB staff show only when the rhythm is printed or
// on screen outside performance mode.
bool RhythmInkShown(const StaffDrawContext& c) {
  // Fails only for a TAB staff with hidden rhythm while printing or in performance mode. The
  // callers still clear their collected items then, so nothing is left over for the next group.
  return !c.tab || !g_TabRhythmHidden || (!c.printing && !c.performance);
}

bool IsLineType(int type) {
  return type == kSpannerSlur || type == kSpannerTie || type == kSpannerPedal || type == kSpannerOrnament;
}

// Where a slur, tie or line meets a chord (the start when `start`).
void ChordPoint(const StaffDrawContext& c, const SpannerSlot& slot, const SpanChord& chord, bool start,
                double* x, double* y) {
  // The top bit of byte 4 puts the curve above the chord.
  const bool above = (slot.byte4 & 0x80) != 0;
  if (slot.type == kSpannerTie) {
    // A tie runs from the right of one head to the left of the next, at head height; closeHeads
    // moves only its start further right.
    if (start)
      *x = c.tab ? chord.x + 6 : chord.x + (chord.stemDown ? 10 : 11) + 4 * chord.closeHeads;
    else
      *x = c.tab ? chord.x - 2 : chord.x - (chord.stemDown ? 1 : 0);
    *y = above ? chord.topHeadY : chord.bottomHeadY;
    return;
  }
  *x = chord.x + 3;
  const double head = above ? chord.topHeadY : chord.bottomHeadY;
  *y = head + (chord.stemDown ? 1 : -2);
  // On the stem's side the end must clear the stem: above with the stem up, or below with it down.
  const bool stemSide = above != chord.stemDown;
  if (stemSide && chord.durationCode < 7) {
    double beyond = 3 * c.s + 3;
    // Codes below 5 need more room: with c.s = 8, code 2 goes 27 + 9 = 36 beyond the head, code 5
    // only 27.
    if (chord.durationCode < 5) beyond += 15 - 3 * chord.durationCode;
    *y = above ? head + beyond : head - beyond;
  }
}

// The slot is freed even when the staff's music is hidden; otherwise undrawn symbols would fill
// the table and later ones would be refused.
void FinishSlot(StaffDrawContext& c, SpannerSlot& slot, std::int32_t endOffset) {
  if (StaffMusicVisible(c)) DrawSpanningSymbol(c, slot, endOffset);
  slot.type = kSpannerFree;
  slot.started = false;
}

// Draws the whole hairpin at once from its stored offsets, measured from this chord's x and the
// middle of the staff. It needs no end chord, since the length is stored, and its slot is freed
// right away.
void DrawHairpin(StaffDrawContext& c, SpannerSlot& slot, const SpanChord& chord) {
  const double middle = c.staffTop - c.staffHeight / 2;
  const double sx = chord.x + slot.hairpinXOffset, ex = sx + slot.hairpinLength;
  const double sy = middle - slot.hairpinStartY, ey = middle - slot.hairpinEndY,
               half = slot.hairpinHalfOpening;
  const bool crescendo = slot.type == kSpannerCrescendo;
  if (StaffMusicVisible(c)) {
    const bool selected = slot.colour == g_ScoreViewFacts.selectionColour;
    // The dotted line ties a selected hairpin to the chord that anchors it, on screen only.
    if (g_ScoreViewOptions.attachment && selected && !c.printing) {
      SelectScoreColour(2);
      ScoreDottedLine(chord.x, middle, sx - chord.x, sy - middle, 0.4);
    }
    SelectScoreColour(slot.colour);
    // A crescendo starts at a point and opens at its end; the other kind is the mirror image.
    if (crescendo) {
      ScoreLine(sx, sy, ex, ey - half, 0.4);
      ScoreLine(sx, sy, ex, ey + half, 0.4);
    } else {
      ScoreLine(sx, sy - half, ex, ey, 0.4);
      ScoreLine(sx, sy + half, ex, ey, 0.4);
    }
    SelectScoreColour(c.colour);
  }
  // The box takes its height from the open end and is recorded even when the music is hidden. Its
  // y runs down, hence the negation: an open end at 100 with half opening 6 gives -106 to -94.
  const double openY = crescendo ? ey : sy;
  SetObjectBox(static_cast<int>(sx), static_cast<int>(ex), static_cast<int>(-(openY + half)),
               static_cast<int>(-(openY - half)), c.row, slot.boxNumber);
  slot.type = kSpannerFree;
}

void DrawTuplet(StaffDrawContext& c, TupletCounter& tuplet, int voice, bool incomplete) {
  // A firstX of -100 means that no chord or rest was counted yet, so there is nothing to put a
  // mark over.
  if (StaffMusicVisible(c) && RhythmInkShown(c) && tuplet.firstX != -100) {
    DrawTupletMark(c, tuplet, voice, tuplet.firstX, tuplet.lastX, incomplete);
  }
  tuplet.running = false;
  tuplet.number = 0;
}

// Widens the running tuplet of the voice over this chord or rest and takes its ticks off. With 192
// ticks written, three notes of 64 leave 128, 64 and 0, and the third draws the mark as complete.
void CountTupletTime(StaffDrawContext& c, int voice, double x, int ticks) {
  if (voice < 0 || voice >= kSpannerVoices) return;
  TupletCounter& tuplet = c.memory->spans.tuplets[voice];
  if (!tuplet.running) return;
  if (tuplet.firstX == -100) tuplet.firstX = x - 1;
  tuplet.lastX = x + 8;
  tuplet.remaining -= ticks;
  if (tuplet.remaining <= 0) DrawTuplet(c, tuplet, voice, false);
}

// Null when the voice's slots are all taken. The voice is used as an index unchecked, so callers
// must pass one below kSpannerVoices.
SpannerSlot* FreeSlotOfVoice(SpannerTable& table, int voice) {
  for (SpannerSlot& slot : table.slots[voice])
    if (slot.type == kSpannerFree) return &slot;
  return nullptr;
}

}  // namespace

// Each dot adds half of the value before it: code 5 is 256, and with two dots 256 + 128 + 64 =
// 448. Codes above 8 count as 8, which is 2048.
int ChordTimeValue(const std::uint8_t* chord) {
  if (chord[4] & 0x04) return 0;  // a grace note takes no time
  const int d = (chord[1] >> 2) & 0x0F;
  const int dots = chord[1] >> 6;
  const int base = d <= 8 ? 8 << d : 8 << 8;
  int value = base;
  for (int k = 1; k <= dots; ++k) value += base >> k;
  return value;
}

// The same doubling scale as for chords, read from other bits: code 4 with one dot gives 128 + 64
// = 192.
int RestTimeValue(const std::uint8_t* rest) {
  const int r = (rest[0] >> 4) & 7;
  const int base = 8 << r;
  int value = base;
  for (int k = 1; k <= (rest[1] & 3); ++k) value += base >> k;
  return value;
}

// Adds one stem to the group that FlushBeamVoice will draw. False means that the voice is out of
// range or full and nothing was stored.
bool CollectBeamStem(StaffDrawContext& c, int beamVoice, double stemX, double stemEndY, int flags, int colour,
                     int objectNumber, bool stemDown, bool newGroup) {
  if (beamVoice < 0 || beamVoice >= kBeamVoices) return false;
  BeamVoice& v = c.memory->spans.beams.voices[beamVoice];
  if (v.count >= kBeamVoiceEntries) return false;
  const int i = v.count++;
  v.stemX[i] = stemX;
  v.stemEndY[i] = stemEndY;
  // At least one beam and at most five, so a stem passed with 0 flags still gets one.
  v.flags[i] = static_cast<std::uint8_t>(std::clamp(flags, 1, 5));
  v.colour[i] = static_cast<std::uint8_t>(colour);
  v.objectNumber[i] = objectNumber;
  v.stemDown[i] = stemDown ? 1 : 0;
  // The last stem added decides for the whole group; it matters when that stem is the only one.
  v.newGroup = newGroup;
  return true;
}

// Marks have their own count, and those beyond the table's size are dropped silently. They are
// drawn only along with stems: a flush without stems discards them.
void CollectBeamMark(StaffDrawContext& c, int beamVoice, double x, double y, int code) {
  if (beamVoice < 0 || beamVoice >= kBeamVoices) return;
  BeamVoice& v = c.memory->spans.beams.voices[beamVoice];
  if (v.markCount >= kBeamVoiceEntries) return;
  v.markX[v.markCount] = x;
  v.markY[v.markCount] = y;
  v.markCode[v.markCount] = code;
  ++v.markCount;
}

bool BeamVoiceHoldsEntries(const StaffDrawContext& c, int beamVoice) {
  return beamVoice >= 0 && beamVoice < kBeamVoices && c.memory->spans.beams.voices[beamVoice].count > 0;
}

// Empties the voice whether or not its beams were drawn, so the next group cannot start with old
// stems or marks. Calling it on an empty voice does no harm.
void FlushBeamVoice(StaffDrawContext& c, int beamVoice) {
  if (beamVoice < 0 || beamVoice >= kBeamVoices) return;
  BeamVoice& v = c.memory->spans.beams.voices[beamVoice];
  if (v.count > 0 && StaffMusicVisible(c) && RhythmInkShown(c)) {
    // A lone note's stubs point right when it began a new group, else back to the left.
    DrawBeamGroup(v.stemX, v.stemEndY, v.flags, v.stemDown, v.newGroup, v.count, v.colour, nullptr, v.markX,
                  v.markY, v.markCode, v.markCount, c.normalMap, c.defaultColour, false);
    // The group was drawn with the stems' own colours, so the staff's colour is selected again for
    // what follows.
    SelectScoreColour(c.colour);
  }
  v.count = 0;
  v.markCount = 0;
  v.newGroup = false;
}

// Tuplets still running are drawn as incomplete and stopped. Pending spanners are left alone, so
// slurs and lines can go on past this point.
void FlushBeamsAndTuplets(StaffDrawContext& c) {
  for (int voice = 0; voice < kBeamVoices; ++voice) FlushBeamVoice(c, voice);
  for (int voice = 0; voice < kSpannerVoices; ++voice) {
    TupletCounter& tuplet = c.memory->spans.tuplets[voice];
    if (tuplet.running) DrawTuplet(c, tuplet, voice, true);
  }
}

// Only ties that have met their first chord are closed, level with their start and 16 units before
// the pen; -1 stands in for the end chord's offset. Unstarted ties and other kinds stay pending
// for the next system.
void EndTiesAtSystemBreak(StaffDrawContext& c) {
  for (auto& voice : c.memory->spans.spanners.slots) {
    for (SpannerSlot& slot : voice) {
      if (slot.type != kSpannerTie || !slot.started) continue;
      slot.endX = c.penX - 16;
      slot.endY = slot.startY;
      FinishSlot(c, slot, -1);
    }
  }
}

// Moves each pending spanner on by one chord, after c.offset has been set to that chord. An
// unstarted line takes this chord as its start, whichever voice it is in, but only chords of its
// own voice count towards its end.
void AdvanceSpannersAtChord(StaffDrawContext& c, const SpanChord& chord) {
  for (int voice = 0; voice < kSpannerVoices; ++voice) {
    for (SpannerSlot& slot : c.memory->spans.spanners.slots[voice]) {
      if (slot.type == kSpannerFree) continue;
      // Hairpins are told apart by types from 256 up and are drawn at the first chord after their
      // registration, in any voice.
      if (slot.type >= 256) {
        DrawHairpin(c, slot, chord);
        continue;
      }
      const bool ownVoice = voice == chord.voice;
      if (IsLineType(slot.type)) {
        if (!slot.started) {
          slot.started = true;
          slot.startChordOffset = c.offset;
          ChordPoint(c, slot, chord, true, &slot.startX, &slot.startY);
          // The starting chord's own ticks are not counted: a slur with count 128 starts here,
          // reaches 64 at the next chord of 64 and ends at the one after that.
          continue;
        }
        if (!ownVoice) continue;
        slot.progress += chord.ticks;
        if (slot.progress < slot.count) continue;
        ChordPoint(c, slot, chord, false, &slot.endX, &slot.endY);
        FinishSlot(c, slot, c.offset);
        continue;
      }
      // Any other symbol: never started, drawn where its count is reached (a count of 0: the
      // next chord).
      if (ownVoice) slot.progress += chord.ticks;
      // Tested for chords of other voices too, so a count of 0 is met by whichever chord comes
      // first.
      if (slot.progress >= slot.count) {
        slot.startX = slot.endX = chord.x;
        slot.startY = slot.endY = chord.topHeadY;
        FinishSlot(c, slot, c.offset);
      }
    }
  }
  CountTupletTime(c, chord.voice, chord.x, chord.ticks);
}

// Rests move on only the spanners of their own voice. Pedal and ornament lines may start or end at
// a rest; a started slur or tie only gains ticks and, if its count is reached here, ends at the
// voice's next chord.
void AdvanceSpannersAtRest(StaffDrawContext& c, const SpanRest& rest) {
  if (rest.voice < 0 || rest.voice >= kSpannerVoices) return;
  for (SpannerSlot& slot : c.memory->spans.spanners.slots[rest.voice]) {
    if (slot.type == kSpannerFree || slot.type >= 256) continue;
    const bool line = slot.type == kSpannerPedal || slot.type == kSpannerOrnament;
    if (!slot.started) {
      // Slurs and ties wait for a chord to start. Symbols that never start also leave here, so
      // rests do not count for them.
      if (!line) continue;
      slot.started = true;
      slot.startChordOffset = c.offset;
      slot.startX = rest.x + 3;
      slot.startY = rest.y;
      continue;
    }
    slot.progress += rest.spannerTicks;
    if (line && slot.progress >= slot.count) {
      slot.endX = rest.x + 3;
      slot.endY = rest.y;
      FinishSlot(c, slot, c.offset);
    }
  }
  // Spanners and tuplets are given separate tick values for the same rest.
  CountTupletTime(c, rest.voice, rest.x, rest.tupletTicks);
}

// Puts the symbol at c.offset in a free slot of its voice, to be drawn later by the chords and
// rests that follow. False when the voice has no slot left.
bool RegisterSpanningSymbol(StaffDrawContext& c) {
  const std::uint8_t* object = c.stream + c.offset;
  const int voice = SymbolVoice(object);
  SpannerSlot* slot = FreeSlotOfVoice(c.memory->spans.spanners, voice);
  // Recorded before the slot test, so a symbol that finds no slot still has its box entry.
  const int box = RecordEmptyBox(c);
  if (slot == nullptr) return false;
  *slot = SpannerSlot{};
  // Four bits, so at most 15, which keeps these types clear of the hairpins' 256 and up.
  slot->type = (object[0] >> 3) & 0x0F;
  slot->count = SymbolSpan(object);
  slot->offset = c.offset;
  slot->byte3 = object[3];
  slot->byte4 = object[4];
  slot->objectNumber = c.objectNumber;
  slot->boxNumber = box;
  slot->colour = c.colour;
  return true;
}

// Starts the tuplet count for a voice. Each voice holds one tuplet, so one still running is drawn
// as incomplete first.
bool RegisterTuplet(StaffDrawContext& c) {
  const std::uint8_t* object = c.stream + c.offset;
  const int voice = SymbolVoice(object);
  TupletCounter& tuplet = c.memory->spans.tuplets[voice];
  if (tuplet.running) DrawTuplet(c, tuplet, voice, true);
  tuplet = TupletCounter{};
  tuplet.number = object[3];
  // The low seven bits give the number of notes: 3 with a byte 4 of 7 gives 3 x 8 x 8 = 192 ticks,
  // three notes of 64. A number of 0 leaves the tuplet not running.
  tuplet.written = (object[3] & 0x7F) * 8 * (object[4] + 1);
  tuplet.remaining = tuplet.written;
  tuplet.ratio = SymbolSpan(object) * 8;
  tuplet.objectNumber = c.objectNumber;
  tuplet.boxNumber = RecordEmptyBox(c);
  tuplet.colour = c.colour;
  tuplet.running = tuplet.remaining > 0;
  return true;
}

// Takes the first free slot of any voice, since the next chord of any voice draws the hairpin;
// false when all are taken or the fields are too short.
bool RegisterHairpin(StaffDrawContext& c, int subKind, const std::uint8_t* fields, int fieldLength) {
  const int box = RecordEmptyBox(c);
  if (fieldLength < 7) return false;  // a damaged hairpin: nothing to draw
  SpannerSlot* slot = nullptr;
  for (int voice = 0; voice < kSpannerVoices && slot == nullptr; ++voice)
    slot = FreeSlotOfVoice(c.memory->spans.spanners, voice);
  if (slot == nullptr) return false;
  const double h = OffsetPositionScale(), v = OffsetPositionScale();
  *slot = SpannerSlot{};
  slot->type = 256 + subKind;
  slot->count = 16384;
  slot->offset = c.offset;
  // The fields: start x offset (16 bits), start y, length (16 bits), end y, opening.
  ByteReader hairpin(fields, 7);
  // The reader moves on with each call, so these reads must keep the order of the fields; they use
  // up exactly the seven bytes checked above.
  slot->hairpinXOffset = std::round(SignMagnitude16ToInt(hairpin.U16()) * h);
  slot->hairpinStartY = std::round(SignMagnitude8ToInt(hairpin.U8()) * v);
  slot->hairpinLength = std::round(hairpin.U16() * h);
  slot->hairpinEndY = std::round(SignMagnitude8ToInt(hairpin.U8()) * v);
  slot->hairpinHalfOpening = std::round(hairpin.U8() * v);
  slot->objectNumber = c.objectNumber;
  slot->boxNumber = box;
  slot->colour = c.colour;
  return true;
}
