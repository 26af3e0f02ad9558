// Spanning symbols on the events a walk posts: when ties, slurs, tuplets, beams and hairpins
// take a node and close, their IDs, copies and handlers.
#include "score/walk/symbol_states.h"

#include <gtest/gtest.h>

#include <memory>

#include "score/walk/niff_writer_error.h"

namespace {

CNiffEventOnReadStem Stem(int voice, const CBeatCounter& duration, bool beamed = false, bool grace = false) {
  return CNiffEventOnReadStem(voice, beamed, false, 0, duration, grace);
}

// The tests read node counts only after this event has followed the stem or head.
void PreRead(CNiffSymbolList& list) {
  CNiffEventPreReadNewBlock event;
  list.Post(event);
}

TEST(SymbolStates, TieTakesTheNextChordAndClosesAfterIt) {
  CNiffSymbolList list;
  list.Add(std::make_unique<CNiffSymbolStateTie>(0, 4));
  // Borrowed pointer: the list owns the tie, so it may be read only while the tie is still in the
  // list.
  CNiffSymbolState* tie = list.At(0);
  // Opened just before the starting head's own event.
  CNiffEventOnReadNotehead head(0, 4, 4, false, false);
  list.Post(head);
  PreRead(list);
  EXPECT_EQ(tie->NodeCount(), 1);
  auto next = Stem(0, CBeatCounter(1, 4));
  list.Post(next);  // the next chord has no head at 4
  PreRead(list);
  ASSERT_EQ(list.Count(), 1u);
  auto after = Stem(0, CBeatCounter(1, 4));
  list.Post(after);  // the chord after that closes it
  EXPECT_EQ(list.Count(), 0u);

  // This tie has seen neither a head nor a pre-read, yet the rest alone removes it.
  list.Add(std::make_unique<CNiffSymbolStateTie>(0, 4));
  CNiffEventOnReadRest rest(0, CBeatCounter(1, 4));
  list.Post(rest);
  EXPECT_EQ(list.Count(), 0u);  // a rest in the voice closes a tie
}

TEST(SymbolStates, SlurMeasuresTheTimeItCovers) {
  CNiffSymbolList list;
  SlurRecord slur;
  slur.length = CBeatCounter(1, 2);
  CNiffSymbolMeasure measure;
  list.Add(std::make_unique<CNiffSymbolStateSlur>(slur))->AttachHandler(&measure);
  auto grace = Stem(0, CBeatCounter(), false, true);
  list.Post(grace);  // no time, no node
  PreRead(list);
  EXPECT_EQ(list.At(0)->NodeCount(), 0);
  // 1/4 + 1/4 reaches the slur's length of 1/2, so the two quarters empty the list; the grace note
  // adds nothing to the sum.
  for (int i = 0; i < 2; ++i) {
    auto quarter = Stem(0, CBeatCounter(1, 4));
    list.Post(quarter);
    PreRead(list);
  }
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(measure.IsClosed());
  EXPECT_EQ(measure.Measured(), CBeatCounter(1, 2));
}

TEST(SymbolStates, TupletConsumesItsSpanAndEndsAtABarline) {
  TupletRecord triplet;
  // Three written eighths, 3/8, fill a span of 1/4, so each uses up 1/8 x (1/4) / (3/8) = 1/12.
  triplet.ratio = FileExporting::CTimeSig(3, 8);
  triplet.span = CBeatCounter(1, 4);
  triplet.noteCount = 3;
  CNiffSymbolList list;
  CNiffNodeCounter counter;
  list.Add(std::make_unique<CNiffSymbolStateTuplet>(triplet))->AttachHandler(&counter);
  for (int i = 0; i < 3; ++i) {
    // Must hold before OpenTuplet's result is dereferenced; the remaining span then runs 3/12,
    // 2/12, 1/12.
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.OpenTuplet(0)->RemainingSpan(), CBeatCounter(3 - i, 12));
    auto eighth = Stem(0, CBeatCounter(1, 8));
    list.Post(eighth);
    PreRead(list);
  }
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(counter.Count(), 3);

  list.Add(std::make_unique<CNiffSymbolStateTuplet>(triplet));
  EXPECT_EQ(list.OpenTuplet(1), nullptr);
  // No note has used up the span, so it is the barline that closes this triplet.
  CNiffEventOnEndOfBar barline;
  list.Post(barline);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(SymbolStates, BeamCountsItsChordsAndRefusesOneChord) {
  CNiffSymbolList list;
  list.Add(std::make_unique<CNiffSymbolStateBeam>(0, 3));
  auto grace = Stem(0, CBeatCounter(), true, true);
  list.Post(grace);
  for (int i = 0; i < 3; ++i) {
    auto eighth = Stem(0, CBeatCounter(1, 8), true);
    // No pre-read follows, so the beam has to leave the list while the stems themselves are
    // posted.
    list.Post(eighth);
  }
  EXPECT_EQ(list.Count(), 0u);
  list.Add(std::make_unique<CNiffSymbolStateBeam>(0, 3));
  auto unbeamed = Stem(0, CBeatCounter(1, 8), false);
  EXPECT_THROW(list.Post(unbeamed), CNiffWriterError);  // an unbeamed stem inside a beam
  // A try block instead of EXPECT_THROW, because the error's code and subcode are checked too;
  // ADD_FAILURE runs only if the constructor accepts one chord.
  try {
    CNiffSymbolStateBeam one(0, 1);
    ADD_FAILURE();
  } catch (const CNiffWriterError& error) {
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.subCode, 1);
  }
}

TEST(SymbolStates, HairpinFollowsVoiceOneOnly) {
  CNiffSymbolList list;
  list.Add(std::make_unique<CNiffSymbolStateHairpin>(CBeatCounter(1, 1), 2));
  // This whole note would cover the full length of 1/1 by itself; the hairpin ignores it, and the
  // two halves of voice 0 close it.
  auto other = Stem(2, CBeatCounter(1, 1));
  list.Post(other);
  PreRead(list);
  EXPECT_EQ(list.At(0)->NodeCount(), 0);
  for (int i = 0; i < 2; ++i) {
    auto own = Stem(0, CBeatCounter(1, 2));
    list.Post(own);
    PreRead(list);
  }
  EXPECT_EQ(list.Count(), 0u);
}

TEST(SymbolStates, IdsByKindAndDeepCopies) {
  CNiffSymbolList list;
  EXPECT_EQ(list.Add(std::make_unique<CNiffSymbolStateTie>(0, 1))->Id(), 0);
  EXPECT_EQ(list.Add(std::make_unique<CNiffSymbolStateBeam>(0, 2))->Id(), 0);
  // Ties and beams number separately: the beam added in between does not use up a tie ID.
  EXPECT_EQ(list.Add(std::make_unique<CNiffSymbolStateTie>(1, 1))->Id(), 1);
  CNiffNodeCounter counter;
  list.At(1)->AttachHandler(&counter);
  CNiffSymbolList copy(list);
  ASSERT_EQ(copy.Count(), 3u);
  EXPECT_EQ(copy.At(2)->Id(), 1);
  EXPECT_NE(copy.At(1)->Handler(), &counter);  // a copy reports to its own handler
  // Clearing the copy must leave the original's handler open; clearing the original closes it.
  copy.Clear();
  EXPECT_FALSE(counter.IsClosed());
  list.Clear();
  EXPECT_TRUE(counter.IsClosed());
  EXPECT_EQ(list.Add(std::make_unique<CNiffSymbolStateTie>(0, 1))->Id(), 2);  // counters go on
}

}  // namespace
