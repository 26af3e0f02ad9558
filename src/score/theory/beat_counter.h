// Exact musical time: fractions of a whole note (1/4 a quarter, 3/8 a dotted quarter, 2/1 a
// breve). Every score walker and exporter keeps durations, positions, bar starts and time
// signatures in these, never in floating point.
//
// `CBeatCounter` is kept in lowest terms, except that a zero numerator keeps the denominator it
// was given (0/128 stays 0/128). `FileExporting::CTimeSig` is the same value used as a time
// signature: it keeps its written form (6/8 stays 6/8) and knows the common-time and cut-time
// symbols. Arithmetic always yields a plain, reduced `CBeatCounter`.
//
// Reduction uses Euclid's algorithm, common denominators the LCM from the GCD. Products and sums
// are computed in 64 bits; a result that does not fit, and a zero denominator or divisor, throw
// `CNiffWriterError` 0/0 (niff_writer_error.h): damaged score bytes end the walk instead of wrapping.
#pragma once

#include <cstdint>

class CBeatCounter {
 public:
  CBeatCounter() = default;  // 0/1
  // Stores numerator/denominator in lowest terms. Throws on a zero denominator.
  CBeatCounter(int64_t numerator, int64_t denominator);
  CBeatCounter(const CBeatCounter&) = default;
  CBeatCounter& operator=(const CBeatCounter&) = default;
  virtual ~CBeatCounter() = default;

  // Stores both, then `Reduce` (a time signature keeps the numbers given).
  void Set(int64_t numerator, int64_t denominator);
  int64_t Numerator() const { return numerator_; }
  int64_t Denominator() const { return denominator_; }

  virtual void Reduce();
  // Low 16 bits the numerator, high 16 bits the denominator, each truncated to 16 bits.
  virtual uint32_t Pack() const;
  virtual bool IsNonZero() const { return numerator_ != 0; }

  // Rewrites the fraction with denominator `denominator` when the present one divides it.
  void RescaleTo(int64_t denominator);
  // Rescales both to the least common multiple of their denominators.
  static void MakeCommonDenominator(CBeatCounter& a, CBeatCounter& b);
  // 0 when equal, 1 when a < b, 2 when a > b, by value (3/6 equals 1/2).
  static int Compare(const CBeatCounter& a, const CBeatCounter& b);
  // Numerator and denominator identical (2/2 is not the same form as 4/4).
  bool SameForm(const CBeatCounter& other) const {
    return numerator_ == other.numerator_ && denominator_ == other.denominator_;
  }
  // A time-signature entry that is not 0/1 (0/1 means "no change").
  bool IsSet() const { return !(numerator_ == 0 && denominator_ == 1); }
  // this becomes `other` when `other` is greater / smaller.
  void RaiseTo(const CBeatCounter& other);
  void LowerTo(const CBeatCounter& other);

  friend CBeatCounter operator+(const CBeatCounter& a, const CBeatCounter& b);
  friend CBeatCounter operator-(const CBeatCounter& a, const CBeatCounter& b);
  friend CBeatCounter operator*(const CBeatCounter& a, const CBeatCounter& b);
  friend CBeatCounter operator/(const CBeatCounter& a, const CBeatCounter& b);
  friend CBeatCounter operator/(const CBeatCounter& a, int64_t k);
  friend bool operator==(const CBeatCounter& a, const CBeatCounter& b) { return Compare(a, b) == 0; }
  friend bool operator!=(const CBeatCounter& a, const CBeatCounter& b) { return Compare(a, b) != 0; }
  friend bool operator<(const CBeatCounter& a, const CBeatCounter& b) { return Compare(a, b) == 1; }
  friend bool operator<=(const CBeatCounter& a, const CBeatCounter& b) { return Compare(a, b) != 2; }
  friend bool operator>(const CBeatCounter& a, const CBeatCounter& b) { return Compare(a, b) == 2; }
  friend bool operator>=(const CBeatCounter& a, const CBeatCounter& b) { return Compare(a, b) != 1; }

 protected:
  // Stores the numbers as they stand (for values that are never reduced).
  struct Unreduced {};
  CBeatCounter(int64_t numerator, int64_t denominator, Unreduced);

 private:
  int64_t numerator_ = 0;
  int64_t denominator_ = 1;
};

namespace FileExporting {

class CTimeSig : public CBeatCounter {
 public:
  CTimeSig() : CBeatCounter(4, 4, Unreduced{}) {}
  CTimeSig(int64_t numerator, int64_t denominator, uint8_t symbol = 0);
  CTimeSig(const CTimeSig&) = default;
  CTimeSig& operator=(const CTimeSig&) = default;
  // Takes the value's numerator and denominator; the symbol flag stays.
  CTimeSig& operator=(const CBeatCounter& value);

  void Reduce() override {}
  // With the symbol flag: -1 for 4/4 (common time), -2 for 2/2 (cut time), else plain.
  uint32_t Pack() const override;

  uint8_t Symbol() const { return symbol_; }
  void SetSymbol(uint8_t symbol) { symbol_ = symbol; }

 private:
  uint8_t symbol_ = 0;
};

}  // namespace FileExporting

// Euclid's greatest common divisor of |a| and |b| (0 when both are 0).
int64_t BeatGcd(int64_t a, int64_t b);
// Least common multiple of two positive numbers, from their GCD; throws on overflow.
int64_t BeatLcm(int64_t a, int64_t b);
