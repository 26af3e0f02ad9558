// Exact whole-note fractions: reduction, the written form of time signatures, arithmetic,
// comparison and packing; refusal of zero denominators and of results beyond 64 bits.
#include "score/theory/beat_counter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "score/walk/niff_writer_error.h"

namespace {

using FileExporting::CTimeSig;

// Checks the two stored numbers separately, since == compares values only: 0/128 equals the
// default fraction there, yet its form differs. Taking the base class lets time signatures be
// checked the same way.
void ExpectForm(const CBeatCounter& value, int64_t numerator, int64_t denominator) {
  EXPECT_EQ(value.Numerator(), numerator);
  EXPECT_EQ(value.Denominator(), denominator);
}

TEST(BeatCounter, ReducesExceptZeroAndTimeSignatures) {
  ExpectForm(CBeatCounter(2, 4), 1, 2);
  ExpectForm(CBeatCounter(0, 128), 0, 128);  // zero keeps its denominator
  // 254 and 127 * 128 = 16256 share the factor 254, which leaves 1/64.
  ExpectForm(CBeatCounter(254, 127 * 128), 1, 64);
  // The sign ends up on the numerator, so denominators stay positive.
  ExpectForm(CBeatCounter(3, -6), -1, 2);
  ExpectForm(CTimeSig(6, 8), 6, 8);
  CBeatCounter set;
  set.Set(6, 8);
  ExpectForm(set, 3, 4);
  CTimeSig written;
  written.Set(6, 8);  // a time signature keeps the numbers it is given
  ExpectForm(written, 6, 8);
  ExpectForm(CTimeSig(), 4, 4);
}

TEST(BeatCounter, Arithmetic) {
  struct Case {
    CBeatCounter result;
    int64_t numerator, denominator;
  };
  // Sums of time signatures are plain fractions and reduce: 2/4 + 2/4 gives 1/1, not 4/4. A zero
  // sum is not reduced, so the common denominator 128 remains visible.
  const Case cases[] = {
      {CTimeSig(2, 4) + CTimeSig(2, 4), 1, 1},
      {CBeatCounter(3, 8) + CBeatCounter(1, 8), 1, 2},
      {CBeatCounter(0, 1) + CBeatCounter(0, 128), 0, 128},
      {CBeatCounter(1, 4) - CBeatCounter(3, 8), -1, 8},
      {CBeatCounter(1, 8) * CBeatCounter(2, 3), 1, 12},
      {CBeatCounter(1, 4) / CBeatCounter(3, 8), 2, 3},
      {CBeatCounter(1, 2) / 2, 1, 4},
      // Tuplets of 127 against 1/127: Euclid gives what the long counting search gave.
      {CBeatCounter(1, 127) * CBeatCounter(127, 128) + CBeatCounter(127, 128), 1, 1},
  };
  for (const Case& c : cases) ExpectForm(c.result, c.numerator, c.denominator);
  CTimeSig assigned(3, 4, 1);
  // Assigning a plain fraction replaces only the two numbers of the time signature.
  assigned = CBeatCounter(1, 2) + CBeatCounter(1, 4);
  ExpectForm(assigned, 3, 4);
  EXPECT_EQ(assigned.Symbol(), 1);  // the symbol flag stays
}

TEST(BeatCounter, CompareAndForms) {
  // Compare does not return a sign: 0 means equal, 1 that the first value is smaller, 2 that it is
  // larger.
  EXPECT_EQ(CBeatCounter::Compare(CBeatCounter(1, 2), CTimeSig(2, 4)), 0);
  EXPECT_EQ(CBeatCounter::Compare(CBeatCounter(1, 3), CBeatCounter(1, 2)), 1);
  EXPECT_EQ(CBeatCounter::Compare(CBeatCounter(3, 4), CBeatCounter(1, 2)), 2);
  EXPECT_TRUE(CBeatCounter(0, 128) == CBeatCounter());
  // SameForm looks at the written numbers, so 2/2 and 4/4 differ although their values are equal;
  // the symbol flag is ignored.
  EXPECT_FALSE(CTimeSig(2, 2).SameForm(CTimeSig(4, 4)));
  EXPECT_TRUE(CTimeSig(4, 4).SameForm(CTimeSig(4, 4, 1)));
  // 0/1 is the unset form; a zero over another denominator counts as set.
  EXPECT_FALSE(CTimeSig(0, 1).IsSet());
  EXPECT_TRUE(CTimeSig(0, 2).IsSet());
  EXPECT_TRUE(CBeatCounter(1, 3) <= CBeatCounter(2, 6));
  EXPECT_TRUE(CBeatCounter(1, 3) >= CBeatCounter(1, 4));
  CBeatCounter value(1, 4);
  // RaiseTo keeps the larger value and LowerTo the smaller: 1/4 stays against 1/8, rises to 1/2,
  // then falls to 3/8.
  value.RaiseTo(CBeatCounter(1, 8));
  ExpectForm(value, 1, 4);
  value.RaiseTo(CBeatCounter(1, 2));
  ExpectForm(value, 1, 2);
  value.LowerTo(CBeatCounter(3, 8));
  ExpectForm(value, 3, 8);
}

TEST(BeatCounter, RescaleAndCommonDenominator) {
  CBeatCounter three(3, 4);
  // Both numbers are multiplied by 8 / 4 = 2, and the result must stay unreduced.
  three.RescaleTo(8);
  ExpectForm(three, 6, 8);
  CBeatCounter quarter(1, 4);
  quarter.RescaleTo(6);  // 4 does not divide 6
  ExpectForm(quarter, 1, 4);
  CBeatCounter a(1, 6);
  CBeatCounter b(3, 4);
  // Both arguments change in place to the least common multiple of 6 and 4, which is 12.
  CBeatCounter::MakeCommonDenominator(a, b);
  ExpectForm(a, 2, 12);
  ExpectForm(b, 9, 12);
}

TEST(BeatCounter, Packing) {
  // The numerator fills the low 16 bits and the denominator starts at bit 16. With the symbol flag
  // set, 4/4 and 2/2 pack to special values instead, while 3/4 still packs its numbers.
  EXPECT_EQ(CBeatCounter(3, 8).Pack(), 3u | 8u << 16);
  EXPECT_EQ(CTimeSig(4, 4, 1).Pack(), 0xFFFFFFFFu);
  EXPECT_EQ(CTimeSig(2, 2, 1).Pack(), 0xFFFFFFFEu);
  EXPECT_EQ(CTimeSig(3, 4, 1).Pack(), 3u | 4u << 16);
  EXPECT_EQ(CTimeSig(4, 4).Pack(), 4u | 4u << 16);
  const CBeatCounter& asBase = CTimeSig(4, 4, 1);
  EXPECT_EQ(asBase.Pack(), 0xFFFFFFFFu);  // packing is the time signature's through the base
}

// Damaged bytes can ask for fractions no score holds: they are refused, never wrapped.
TEST(BeatCounter, RefusesZeroDenominatorsAndOverflow) {
  EXPECT_THROW(CBeatCounter(1, 0), CNiffWriterError);
  // Dividing by a zero fraction would put zero in the denominator.
  EXPECT_THROW(CBeatCounter(1, 2) / CBeatCounter(0, 1), CNiffWriterError);
  EXPECT_THROW(CBeatCounter(1, 2) / 0, CNiffWriterError);
  // The two denominators share almost no factors, so their common denominator lies far beyond 64
  // bits.
  const CBeatCounter big(1, INT64_MAX / 3);
  EXPECT_THROW(big + CBeatCounter(1, INT64_MAX / 5), CNiffWriterError);
  EXPECT_THROW(CBeatCounter(INT64_MAX / 2, 1) * CBeatCounter(3, 1), CNiffWriterError);
  try {
    CBeatCounter(1, 0);
  } catch (const CNiffWriterError& error) {
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.subCode, 0);
  }
  EXPECT_NO_THROW(NiffAssert(true, CNiffWriterError(1, 1)));
}

}  // namespace
