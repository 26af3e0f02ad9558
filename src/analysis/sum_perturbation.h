// The perturbation of the analysis's sums, for the transcription benchmark's guard alone.
//
// The notes the analysis finds depend chaotically on the last bits of a few sums (the sinusoid
// measurement's correlation sums, the harmonic fits): an equally good arithmetic moves single
// pieces while the means hardly move. To see how far pieces move by chance, a build configured
// with MELO_PERTURB=ON multiplies each such sum by (1 + 1e-6 r), r in [-1, 1], when the
// environment variable MELO_PERTURB_SEED holds a seed; without the variable it changes nothing.
// r is drawn from a counter-based generator keyed by the seed and the sum's own bits, so a seed
// gives the same run whatever order the analysis threads take.
//
// Every other build (MELO_PERTURB unset: the shipped, test and CI builds) compiles TLPerturbSum as
// the identity, which leaves the code generated for the callers unchanged. A compile definition
// rather than a run-time choice: the normal builds must stay bit-identical and pay nothing.
#pragma once

#if defined(MELO_PERTURB)
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace melo_perturbation {

struct Seed {
  bool set = false;
  uint64_t value = 0;
};

// MELO_PERTURB_SEED, read once.
inline Seed SeedFromEnvironment() {
  static const Seed seed = [] {
    const char* text = std::getenv("MELO_PERTURB_SEED");
    Seed s;
    if (text != nullptr && *text != '\0') {
      s.set = true;
      s.value = std::strtoull(text, nullptr, 10);
    }
    return s;
  }();
  return seed;
}

// splitmix64's finaliser.
inline uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace melo_perturbation

inline double TLPerturbSum(double sum) {
  const melo_perturbation::Seed seed = melo_perturbation::SeedFromEnvironment();
  if (!seed.set || sum == 0.0) return sum;
  const uint64_t z = melo_perturbation::Mix(std::bit_cast<uint64_t>(sum) ^
                                            melo_perturbation::Mix(seed.value + 0x9E3779B97F4A7C15ull));
  const double r = static_cast<double>(z >> 11) * 0x1p-52 - 1.0;  // [-1, 1)
  return sum * (1.0 + 1e-6 * r);
}
#else
inline constexpr double TLPerturbSum(double sum) { return sum; }
#endif
