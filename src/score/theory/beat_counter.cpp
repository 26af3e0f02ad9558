// CBeatCounter: exact whole-note fractions in lowest terms with overflow checks, comparison
// and arithmetic, and the CTimeSig time signature value.
#include "score/theory/beat_counter.h"

#include "score/walk/niff_writer_error.h"

namespace {

// The accepted range is symmetric: INT64_MIN is refused as well, so a value that came through here
// can be negated in 64 bits.
int64_t Checked(__int128 value) {
  NiffAssert(value <= INT64_MAX && value >= -INT64_MAX);
  return static_cast<int64_t>(value);
}

}  // namespace

// Euclid's algorithm on the magnitudes, so signs don't matter: 12 and -18 give 6. If one argument
// is 0, the result is the magnitude of the other. Negating as unsigned keeps INT64_MIN well
// defined.
int64_t BeatGcd(int64_t a, int64_t b) {
  uint64_t x = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  uint64_t y = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  while (y != 0) {
    const uint64_t r = x % y;
    x = y;
    y = r;
  }
  return Checked(static_cast<__int128>(x));
}

int64_t BeatLcm(int64_t a, int64_t b) {
  NiffAssert(a > 0 && b > 0);
  // Dividing before multiplying keeps the product small: for 4 and 6, 4 / 2 * 6 = 12.
  return Checked(static_cast<__int128>(a / BeatGcd(a, b)) * b);
}

CBeatCounter::CBeatCounter(int64_t numerator, int64_t denominator)
    : numerator_(numerator), denominator_(denominator) {
  NiffAssert(denominator != 0);
  CBeatCounter::Reduce();
}

// Keeps the fraction as written, so 4/4 does not become 1/1.
CBeatCounter::CBeatCounter(int64_t numerator, int64_t denominator, Unreduced)
    : numerator_(numerator), denominator_(denominator) {
  NiffAssert(denominator != 0);
}

void CBeatCounter::Set(int64_t numerator, int64_t denominator) {
  NiffAssert(denominator != 0);
  numerator_ = numerator;
  denominator_ = denominator;
  Reduce();
}

void CBeatCounter::Reduce() {
  if (numerator_ == 0) return;  // 0/128 keeps its denominator
  // The sign moves to the numerator, because BeatLcm and the cross products in Compare need
  // positive denominators: 3/-6 becomes -3/6, then -1/2.
  if (denominator_ < 0) {
    numerator_ = Checked(-static_cast<__int128>(numerator_));
    denominator_ = Checked(-static_cast<__int128>(denominator_));
  }
  const int64_t g = BeatGcd(numerator_, denominator_);
  numerator_ /= g;
  denominator_ /= g;
}

// The numerator fills the low 16 bits and the denominator the high 16, so 3/4 packs to 0x00040003.
// Higher bits of either are dropped.
uint32_t CBeatCounter::Pack() const {
  return (static_cast<uint32_t>(numerator_) & 0xFFFFu) | (static_cast<uint32_t>(denominator_) & 0xFFFFu)
                                                             << 16;
}

// Goes only to a multiple of the present denominator: 3/4 rescaled to 8 becomes 6/8, while a
// request for 6 leaves it unchanged without any report.
void CBeatCounter::RescaleTo(int64_t denominator) {
  if (denominator_ == 0 || denominator % denominator_ != 0) return;
  numerator_ = Checked(static_cast<__int128>(numerator_) * (denominator / denominator_));
  denominator_ = denominator;
}

void CBeatCounter::MakeCommonDenominator(CBeatCounter& a, CBeatCounter& b) {
  const int64_t common = BeatLcm(a.denominator_, b.denominator_);
  a.RescaleTo(common);
  b.RescaleTo(common);
}

int CBeatCounter::Compare(const CBeatCounter& a, const CBeatCounter& b) {
  // Cross products in 128 bits decide exactly as a common denominator would.
  const __int128 left = static_cast<__int128>(a.numerator_) * b.denominator_;
  const __int128 right = static_cast<__int128>(b.numerator_) * a.denominator_;
  // The codes are 0 for equal, 1 for a less than b, 2 for a greater: 1/3 against 1/4 compares 4
  // with 3 and gives 2.
  if (left == right) return 0;
  return left < right ? 1 : 2;
}

void CBeatCounter::RaiseTo(const CBeatCounter& other) {
  if (other > *this) *this = other;
}

void CBeatCounter::LowerTo(const CBeatCounter& other) {
  if (other < *this) *this = other;
}

CBeatCounter operator+(const CBeatCounter& a, const CBeatCounter& b) {
  const int64_t common = BeatLcm(a.denominator_, b.denominator_);
  const __int128 sum = static_cast<__int128>(a.numerator_) * (common / a.denominator_) +
                       static_cast<__int128>(b.numerator_) * (common / b.denominator_);
  // The range check comes after the 128-bit sum, and the constructor reduces it: 1/4 + 1/4 is 2/4,
  // stored as 1/2.
  return CBeatCounter(Checked(sum), common);
}

CBeatCounter operator-(const CBeatCounter& a, const CBeatCounter& b) {
  CBeatCounter negated;
  negated.numerator_ = Checked(-static_cast<__int128>(b.numerator_));
  negated.denominator_ = b.denominator_;
  return a + negated;
}

CBeatCounter operator*(const CBeatCounter& a, const CBeatCounter& b) {
  // Cancelling across first keeps the products small; the reduced result is the same.
  const int64_t g1 = a.numerator_ == 0 ? 1 : BeatGcd(a.numerator_, b.denominator_);
  // For 3/4 * 2/9, g1 is 3 and g2 is 2, which leaves 1/6. A zero numerator takes 1 as its divisor,
  // so the other denominator stays whole.
  const int64_t g2 = b.numerator_ == 0 ? 1 : BeatGcd(b.numerator_, a.denominator_);
  const __int128 numerator = static_cast<__int128>(a.numerator_ / g1) * (b.numerator_ / g2);
  const __int128 denominator = static_cast<__int128>(a.denominator_ / g2) * (b.denominator_ / g1);
  return CBeatCounter(Checked(numerator), Checked(denominator));
}

CBeatCounter operator/(const CBeatCounter& a, const CBeatCounter& b) {
  NiffAssert(b.numerator_ != 0);
  // The constructor moves a negative divisor's sign up into the reciprocal's numerator.
  return a * CBeatCounter(b.denominator_, b.numerator_);
}

CBeatCounter operator/(const CBeatCounter& a, int64_t k) {
  NiffAssert(k != 0);
  return CBeatCounter(a.numerator_, Checked(static_cast<__int128>(a.denominator_) * k));
}

namespace FileExporting {

CTimeSig::CTimeSig(int64_t numerator, int64_t denominator, uint8_t symbol)
    : CBeatCounter(numerator, denominator, Unreduced{}), symbol_(symbol) {}

// Takes over the fraction only; symbol_ stays as it was.
CTimeSig& CTimeSig::operator=(const CBeatCounter& value) {
  CBeatCounter::operator=(value);
  return *this;
}

uint32_t CTimeSig::Pack() const {
  // Symbol 1 has reserved codes for 4/4 and 2/2 alone; with any other fraction it packs like a
  // plain one, and the symbol is not recorded.
  if (symbol_ == 1) {
    if (SameForm(CTimeSig(4, 4))) return 0xFFFFFFFFu;
    if (SameForm(CTimeSig(2, 2))) return 0xFFFFFFFEu;
  }
  return CBeatCounter::Pack();
}

}  // namespace FileExporting
