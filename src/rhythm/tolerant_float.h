// Tolerant time comparison: two times of the rhythm transcription that differ by at most a
// tenth of a millisecond are the same instant. Comparisons use the left operand's tolerance and
// are made in single precision; NaN on either side makes every test false.
#pragma once

class CTolerantFloat {
 public:
  static constexpr float kTolerance = 0.0001f;

  explicit CTolerantFloat(float seconds) : m_value(seconds), m_tolerance(kTolerance) {}

  // Replaces the time; the tolerance stays.
  CTolerantFloat& operator=(float seconds) {
    m_value = seconds;
    return *this;
  }

  float Value() const { return m_value; }
  float Tolerance() const { return m_tolerance; }

  CTolerantFloat Minus(float t) const { return CTolerantFloat(m_value - t); }
  CTolerantFloat Minus(const CTolerantFloat& t) const { return Minus(t.m_value); }

  bool IsEqual(float t) const { return m_value >= t - m_tolerance && m_value <= t + m_tolerance; }
  bool IsGreater(float t) const { return m_value > t + m_tolerance; }
  bool IsLess(float t) const { return t - m_tolerance > m_value; }
  bool IsLessOrEqual(float t) const { return IsLess(t) || IsEqual(t); }
  bool IsGreaterOrEqual(float t) const { return IsGreater(t) || IsEqual(t); }

  bool IsEqual(const CTolerantFloat& t) const { return IsEqual(t.m_value); }
  bool IsGreater(const CTolerantFloat& t) const { return IsGreater(t.m_value); }
  bool IsLess(const CTolerantFloat& t) const { return IsLess(t.m_value); }
  bool IsLessOrEqual(const CTolerantFloat& t) const { return IsLessOrEqual(t.m_value); }
  bool IsGreaterOrEqual(const CTolerantFloat& t) const { return IsGreaterOrEqual(t.m_value); }

 private:
  float m_value;
  float m_tolerance;
};
