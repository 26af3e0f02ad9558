// Writing the note analysis record, with its three codings of per-frame series: relative steps
// for frequency series, peak-scaled steps for amplitude series and run-length coding of the pan
// series.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "song/project_file.h"
#include "song/project_records.h"

namespace melo::song {

namespace {

// One relative step is a factor of 1 + k x 0.12 / 1024 (the step formulas below).

// Code bytes shared by the step codings.
constexpr uint8_t kCodeRunBase = 0x3F;  // + run length (1..64)
constexpr uint8_t kCodeEscape = 0x80;
constexpr uint8_t kCodePair = 0xC0;
constexpr uint8_t kCodeDown = 0x20;
constexpr int32_t kMaxRun = 64;
constexpr int32_t kMaxStep = 31;

bool IsConstantMode(const TLNoteAnalysis* a) { return (a->flags & kTLAnalysisPercussive) != 0; }

// The look-ahead step of `value` against the reference `reference` (double precision, rounded
// with 0.5001): the number of relative units, negative below the reference; `usable` false when
// the value cannot be coded against it (one of them is 0 or below and they differ).
int32_t LookAheadStep(float reference, float value, bool* usable) {
  *usable = true;
  if (reference > 0.0f && value > 0.0f) {
    const double high = std::max(reference, value);
    const double low = std::min(reference, value);
    const double s = (high / low - 1.0) / 0.12 * 1024.0;
    // Negated so that a NaN is turned away together with an infinite or huge ratio; otherwise the
    // cast below could overflow int32_t.
    if (!(s < 1e6)) {
      *usable = false;
      return 0;
    }
    const auto k = static_cast<int32_t>(s + 0.5001);
    return value < reference ? -k : k;
  }
  // Two zeros count as step 0, which lets a stretch of zeros be coded as runs.
  if (reference == 0.0f && value == 0.0f) return 0;
  *usable = false;
  return 0;
}

// The writer's own step of `value` (single precision, rounded with 0.5).
int32_t WriterStep(float reference, float value, bool* usable) {
  *usable = true;
  if (reference > 0.0f && value > 0.0f) {
    const float high = std::max(reference, value);
    const float low = std::min(reference, value);
    const float s = (high / low - 1.0f) / 0.12f * 1024.0f;
    if (!(s < 1e6f)) {
      *usable = false;
      return 0;
    }
    // Near a half the two step functions part: an s of 0.49995 gives 0 here but 1 in
    // LookAheadStep, so a value can end one run and then start its own.
    const auto k = static_cast<int32_t>(s + 0.5f);
    return value < reference ? -k : k;
  }
  if (reference == 0.0f && value == 0.0f) return 0;
  *usable = false;
  return 0;
}

// Codes values against the last one written in full. The reference moves only in writeAbsolute,
// not after a step, so rounding errors do not add up along the series. With reference 440, the
// value 441 is 19 units up (byte 0x13) and 439 is 19 units down (0x33).
void WriteStepFrequencies(ProjectWriter& out, const float* values, int32_t count) {
  bool haveReference = false;
  float reference = 0.0f;
  int32_t i = 0;
  const auto writeAbsolute = [&](float value) {
    out.F32(value);
    // A negative or NaN value is written as it is but leaves 0 as the reference, so the next value
    // above 0 is escaped and written in full as well.
    reference = value > 0.0f ? value : 0.0f;
    haveReference = true;
  };
  while (i < count) {
    const float value = values[i];
    if (!haveReference) {
      writeAbsolute(value);
      ++i;
      continue;
    }
    bool usable = true;
    const int32_t k = WriterStep(reference, value, &usable);
    const int32_t size = std::abs(k);
    if (!usable || size > kMaxStep) {
      out.U8(kCodeEscape);
      writeAbsolute(value);
      ++i;
      continue;
    }
    if (k == 0) {
      // The current value is the first of the run, already judged by WriterStep; those after it go
      // through LookAheadStep against the same reference.
      int32_t run = 1;
      while (run < kMaxRun && i + run < count) {
        const float next = values[i + run];
        bool nextUsable = true;
        const int32_t nextStep = LookAheadStep(reference, next, &nextUsable);
        if (!nextUsable || nextStep != 0) break;
        if (reference == 0.0f && next != 0.0f) break;
        ++run;
      }
      out.U8(static_cast<uint32_t>(kCodeRunBase + run));
      i += run;
      continue;
    }
    // Two small steps share one byte: the first, 1 to 4, is stored less one in two bits, the
    // second, 0 to 3, in bits 3 and 4. Both are measured from the same reference, not from each
    // other. With reference 440, the values 440.1 and 439.9 are 2 up and 2 down, giving 0xC0 +
    // 0x01 + 0x10 + 0x20 = 0xF1.
    if (size <= 4 && i + 1 < count && values[i + 1] > 0.0f) {
      bool nextUsable = true;
      const int32_t k2 = LookAheadStep(reference, values[i + 1], &nextUsable);
      if (nextUsable && std::abs(k2) <= 3) {
        uint32_t code = kCodePair | static_cast<uint32_t>(size - 1);
        if (k < 0) code |= 0x04;
        code |= static_cast<uint32_t>(std::abs(k2)) << 3;
        // The direction comes from the values, not from k2, so a second step that rounds to 0 can
        // still carry the down bit.
        if (values[i + 1] < reference) code |= kCodeDown;
        out.U8(code);
        i += 2;
        continue;
      }
    }
    out.U8(static_cast<uint32_t>(size) | (k < 0 ? kCodeDown : 0u));
    ++i;
  }
}

// One component's amplitudes in the peak-scaled coding.
void WritePeakAmplitudes(ProjectWriter& out, const uint16_t* values, int32_t count) {
  uint32_t peak = 0;
  for (int32_t i = 0; i < count; ++i) peak = std::max<uint32_t>(peak, values[i]);
  out.U16(peak);
  // A silent or empty series ends after its peak; this also keeps the divisions by peak and the
  // read of values[0] below valid.
  if (peak == 0) return;
  const auto absoluteByte = [peak](uint32_t amplitude) { return amplitude * 255u / peak; };
  uint32_t reference = values[0];
  out.U8(absoluteByte(values[0]));
  int32_t i = 1;
  while (i < count) {
    const uint32_t a = values[i];
    const uint32_t distance = a > reference ? a - reference : reference - a;
    // Steps are 255ths of the peak, rounded down, from the exact amplitude last written in full.
    // With peak 1000 and reference 500, 600 gives 25 (0x19), 400 gives 0x39, and 700 gives 51, too
    // large for a step, so the escape and the byte 178 follow.
    const uint32_t k = distance * 255u / peak;
    if (k > static_cast<uint32_t>(kMaxStep)) {
      out.U8(kCodeEscape);
      out.U8(absoluteByte(a));
      reference = a;
      ++i;
      continue;
    }
    if (k == 0) {
      int32_t run = 1;
      while (run < kMaxRun && i + run < count) {
        const uint32_t next = values[i + run];
        const uint32_t d = next > reference ? next - reference : reference - next;
        if (static_cast<uint32_t>(d * 255.0 / peak) != 0) break;
        ++run;
      }
      out.U8(static_cast<uint32_t>(kCodeRunBase + run));
      i += run;
      continue;
    }
    out.U8(k | (a < reference ? kCodeDown : 0u));
    ++i;
  }
}

// The pan series, run-length coded: -32768 is written as 0; a run of three or more values equal
// to the last value written becomes -32768 and a count byte.
void WriteRunLengthPan(ProjectWriter& out, const int16_t* pan, int32_t count) {
  // A missing pan series reads as zeros, and INT16_MIN is replaced because it is the run marker in
  // the output.
  const auto valueAt = [pan](int32_t i) -> int16_t {
    const int16_t v = pan != nullptr ? pan[i] : 0;
    return v == INT16_MIN ? 0 : v;
  };
  bool haveLast = false;
  int16_t last = 0;
  int32_t i = 0;
  while (i < count) {
    const int16_t v = valueAt(i);
    if (!haveLast || v != last) {
      out.I16(v);
      last = v;
      haveLast = true;
      ++i;
      continue;
    }
    // Counts repeats of a value already written once, up to what the count byte holds. 300 equal
    // values become the value, a run of 255 and a run of 44.
    int32_t run = 0;
    while (run < 255 && i + run < count && valueAt(i + run) == last) ++run;
    if (run >= 3) {
      out.I16(INT16_MIN);
      out.U8(static_cast<uint32_t>(run));
      i += run;
    } else {
      out.I16(v);
      ++i;
    }
  }
}

void WriteHarmonic(ProjectWriter& out, const TLNoteAnalysis* a, int32_t index, int32_t n, uint32_t flags) {
  const TLHarmonic* h = a->harmonics[index];
  const int32_t components = a->componentCounts[index];
  // The frame count doubles as the presence mark: a missing harmonic still takes its place in the
  // record as a single 0.
  out.I32(h != nullptr ? n : 0);
  if (h == nullptr || n == 0) return;
  if ((flags & kTLRecordNoHarmonicByte) == 0) out.U8(0);
  out.U8(h->number);
  for (int32_t c = 0; c < components; ++c) {
    // Amplitudes lie component by component, n frames to a row, in constant mode too.
    const uint16_t* row = h->amplitudes + static_cast<size_t>(c) * static_cast<size_t>(n);
    if ((flags & kTLRecordPeakAmplitudes) != 0) {
      WritePeakAmplitudes(out, row, n);
    } else {
      for (int32_t f = 0; f < n; ++f) out.U16(row[f]);
    }
  }
  out.U8(h->phases != nullptr ? 1 : 0);
  if (h->phases != nullptr) {
    for (int32_t c = 0; c < components; ++c) {
      const uint32_t* row = h->phases + static_cast<size_t>(c) * static_cast<size_t>(n);
      for (int32_t f = 0; f < n; ++f) out.U32(row[f]);
    }
  }
  if (h->frequencies == nullptr) {
    out.U8(0);
  } else if (IsConstantMode(a)) {
    // In constant mode the array is indexed by component alone and holds one frequency for each;
    // otherwise it has n frames per component, like the amplitudes.
    out.U8(2);
    for (int32_t c = 0; c < components; ++c) out.F32(h->frequencies[c]);
  } else {
    out.U8(1);
    for (int32_t c = 0; c < components; ++c) {
      WritePackedFloats(out, h->frequencies + static_cast<size_t>(c) * static_cast<size_t>(n), n, flags);
    }
  }
}

}  // namespace

// Writes no count of its own, so a reader has to know it beforehand; in the analysis record it
// follows from the frame range.
void WritePackedFloats(ProjectWriter& out, const float* values, int32_t count, uint32_t flags) {
  if (count <= 0) return;
  if ((flags & kTLRecordStepFrequencies) != 0) {
    WriteStepFrequencies(out, values, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) out.F32(values[i]);
}

void WriteAnalysisRecord(ProjectWriter& out, const TLNoteAnalysis* a, uint32_t flags, bool withId) {
  if (a == nullptr) {
    // A null analysis is a lone 0 where the record tag would stand.
    out.I32(0);
    return;
  }
  // An end before the start counts as no frames, though both frame numbers are written unchanged.
  const int32_t n = std::max(0, a->endFrame - a->firstFrame);
  const bool constant = IsConstantMode(a);
  const int32_t m = constant ? (n > 0 ? 1 : 0) : n;
  // The capped count governs both the list of component counts and the harmonics written further
  // down, so the two stay in step.
  const int32_t harmonicCount = std::min<int32_t>(a->harmonicCount, kTLMaxHarmonics);

  out.I32(kTLAnalysisRecordTag);
  out.I32(a->firstFrame);
  out.I32(a->endFrame);
  out.U8(static_cast<uint32_t>(harmonicCount));
  for (int32_t h = 0; h < harmonicCount; ++h) out.U8(a->componentCounts[h]);
  out.U16(a->flags);
  out.U8(constant ? 2 : 1);
  if (constant) {
    // One value is written even when there are no frames, unlike the second series below, which
    // then writes none.
    out.F32(a->fundamental != nullptr && m > 0 ? a->fundamental[0] : 0.0f);
  } else if (a->fundamental != nullptr) {
    WritePackedFloats(out, a->fundamental, n, flags);
  } else {
    // A missing series is written as zeros to keep the layout. With step coding, 130 frames take
    // one float and three run bytes (64, 64 and 1).
    const std::vector<float> zeros(static_cast<size_t>(n), 0.0f);
    WritePackedFloats(out, zeros.data(), n, flags);
  }
  // This series is written as plain floats whatever the step-coding flag says.
  if ((flags & kTLRecordNoSecondSeries) == 0) {
    for (int32_t i = 0; i < m; ++i) {
      out.F32(a->detectedFundamental != nullptr ? a->detectedFundamental[i] : 0.0f);
    }
  }
  WriteRunLengthPan(out, a->pan, n);
  // No count precedes the candidates, so the length of this array is part of the format.
  for (const TLInstrumentCandidate& candidate : a->instruments) {
    out.U16(candidate.instrumentId);
    out.U8(candidate.tier);
    out.U8(candidate.spare);
    out.F32(candidate.score);
  }
  out.U8(0);
  out.I32(a->linkId);
  if (withId) out.I32(a->id);
  for (int32_t h = 0; h < harmonicCount; ++h) WriteHarmonic(out, a, h, n, flags);
  out.F32(a->inharmonicity);
  const int32_t effects = std::min<int32_t>(a->effectCount, kTLMaxNoteEffects);
  out.U8(static_cast<uint32_t>(effects));
  for (int32_t e = 0; e < effects; ++e) {
    out.I32(a->effects[e].type);
    out.F32(a->effects[e].amount);
    out.F32(a->effects[e].secondAmount);
    out.I32(a->effects[e].mode);
  }
}

}  // namespace melo::song

bool TLWriteNoteAnalysis(FILE* file, const TLNoteAnalysis* analysis, uint32_t formatFlags, bool withId) {
  melo::song::ProjectWriter out(file);
  melo::song::WriteAnalysisRecord(out, analysis, formatFlags, withId);
  // The writes above return nothing here; the outcome is known only from this flush.
  return out.Flush();
}

bool TLWritePackedFloats(FILE* file, const float* values, int32_t count, uint32_t formatFlags) {
  melo::song::ProjectWriter out(file);
  melo::song::WritePackedFloats(out, values, count, formatFlags);
  return out.Flush();
}
