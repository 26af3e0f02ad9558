// The metre tree that one rhythm recalculation hands to every bar it fills: a time signature,
// the finest resolution wanted (units per whole note; every caller gives 32) and the number of
// metrical levels below the bar needed to reach it.
#pragma once

#include <cstdint>

#include "rhythm/time_signature.h"

class CMetreTree {
 public:
  CMetreTree(const CTimeSignature& metre, int32_t resolution) : m_metre(metre), m_resolution(resolution) {}

  // Levels below the bar whose units per whole note stay within the resolution (cached). 0 for
  // a metre that `CTimeSignature::IsSupported` refuses.
  int32_t Depth();
  const CTimeSignature& TimeSignature() const { return m_metre; }
  int32_t Resolution() const { return m_resolution; }

 private:
  CTimeSignature m_metre;
  int32_t m_resolution;
  int32_t m_depth = 0;
};
