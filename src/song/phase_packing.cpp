// Phase pairs: the start phases of a component's two output oscillators (left and right channel)
// in one 32-bit word, each in units of 1/10000 radian.
#include <cmath>
#include <cstdint>

#include "song/note_analysis.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// The angle wrapped into [0, 2 pi): whole turns are added to negative angles and removed from
// large ones; a result that rounds up to 2 pi is held just below it. A non-finite angle has no
// phase to keep and becomes 0 (converting it to an integer would be undefined).
double WrapToTurn(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  double wrapped = std::fmod(angle, kTwoPi);
  if (wrapped < 0.0) wrapped += kTwoPi;
  if (wrapped >= kTwoPi) wrapped = std::nextafter(kTwoPi, 0.0);
  return wrapped;
}

uint32_t PackHalf(double angle) {
  // At most trunc(2 pi x 10000 + 0.5001) = 62832, inside 16 bits.
  return static_cast<uint32_t>(WrapToTurn(angle) * 10000.0 + 0.5001);
}

}  // namespace

void TLPackPhasePair(uint32_t* out, double leftPhase, double rightPhase) {
  if (out == nullptr) return;
  *out = PackHalf(rightPhase) * 65536u + PackHalf(leftPhase);
}

void TLUnpackPhasePair(uint32_t word, float* leftPhase, float* rightPhase) {
  if (leftPhase != nullptr) *leftPhase = static_cast<float>((word & 0xFFFFu) / 10000.0);
  if (rightPhase != nullptr) *rightPhase = static_cast<float>((word >> 16) / 10000.0);
}
