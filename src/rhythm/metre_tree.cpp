// CMetreTree: how many metrical levels below the bar reach the wanted resolution.
#include "rhythm/metre_tree.h"

int32_t CMetreTree::Depth() {
  if (m_depth != 0) {
    return m_depth;
  }
  if (!m_metre.IsSupported()) {
    return 0;
  }
  const float r = static_cast<float>(m_resolution);
  float u = static_cast<float>(m_metre.GetDenominator()) / static_cast<float>(m_metre.GetNumerator());
  int32_t k = 0;
  const int32_t half = m_metre.HalfBarGroups();
  if (half != 0) {
    u *= static_cast<float>(half);
    if (u > r) return m_depth = 0;
    k = 1;
  }
  u *= static_cast<float>(m_metre.BeatGroups());
  if (u > r) return m_depth = k;
  ++k;
  u *= static_cast<float>(m_metre.BeatSubdivision());
  if (u > r) return m_depth = k;
  ++k;
  // At most 15 levels fit the metre template.
  while (k < 15) {
    u *= 2.0f;
    if (u > r) break;
    ++k;
  }
  return m_depth = k;
}
