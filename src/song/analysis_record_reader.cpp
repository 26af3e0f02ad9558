// Reading the note analysis record of project versions 40 to 75.
//
// Everything read from the file is checked before use: the frame count against the values the
// file can account for (the reader's budget), the harmonic count against 48, each harmonic's
// stored frame count against the note's frame count (a larger one is refused: its values would
// have nowhere to go), and every run or pair code is cut at the end of its series. Any failure
// releases the arrays, so a failed object owns nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "song/harmonic_math.h"
#include "song/project_file.h"
#include "song/project_records.h"

namespace melo::song {

namespace {

// Decodes one note's stored analysis into the caller's `TLNoteAnalysis`. `ReadAnalysisRecord`
// reads the tag and frame range, `ReadRecordBody` takes the value budget, allocates the arrays and
// reads the per-note series, and `ReadHarmonic` fills one harmonic at a time. Fields follow one
// another without markers, so a value that is not kept must still be read or skipped, or the
// fields after it would be misread. Version and format flags choose between the codings at each
// step.
constexpr double kStepUnit = 0.12 / 1024.0;
// The longest note the reader accepts, in frames (about 6 hours at the shortest frame period).
constexpr int64_t kMaxRecordFrames = int64_t{1} << 22;
// Frame numbers beyond this are refused: callers add them to track frames in 32 bits.
constexpr int32_t kMaxFrameNumber = 1 << 28;

bool AllFinite(const float* values, int64_t count) {
  // An array that was not allocated counts as finite, so callers need not test for it.
  if (values == nullptr) return true;
  for (int64_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Every float of the analysis is a number: the song converts them to pitches, frames and
// levels, where an infinity or NaN has no value. `m` is the number of values of each per-frame
// float array as allocated (the frame count, or at most 1 in constant mode).
bool ValuesAreFinite(const TLNoteAnalysis* a, int32_t m) {
  if (!AllFinite(a->fundamental, m) || !AllFinite(a->detectedFundamental, m) ||
      !std::isfinite(a->inharmonicity)) {
    return false;
  }
  for (const TLInstrumentCandidate& candidate : a->instruments) {
    if (!std::isfinite(candidate.score)) return false;
  }
  for (int32_t e = 0; e < a->effectCount; ++e) {
    if (!std::isfinite(a->effects[e].amount) || !std::isfinite(a->effects[e].secondAmount)) {
      return false;
    }
  }
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    const TLHarmonic* harmonic = a->harmonics[h];
    if (harmonic != nullptr &&
        !AllFinite(harmonic->frequencies, static_cast<int64_t>(a->componentCounts[h]) * m)) {
      return false;
    }
  }
  return true;
}

// Old phase values: 16-bit angles in units of 2 pi / 65536.
constexpr double kOldPhaseUnitsPerRadian = 10430.21875;

uint16_t ClampAmplitude(int64_t value) {
  // Steps up or down can leave the 16-bit range; the value stops at 0 or 65535 instead of wrapping
  // round.
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF));
}

// One component's amplitudes in the peak-scaled coding: `stored` frames into row[0..stored).
bool ReadPeakAmplitudes(ProjectReader& in, uint16_t* row, int32_t stored) {
  const uint32_t peak = in.U16();
  // A zero peak means that no codes follow for this component, and the row keeps what it held.
  if (peak == 0 || in.failed()) return !in.failed();
  int64_t reference = 0;
  bool absoluteNext = true;
  int32_t f = 0;
  while (f < stored && !in.failed()) {
    if (absoluteNext) {
      const uint32_t b = in.U8();
      // The byte is a fraction of the peak in 255ths: peak 1000 and byte 128 give 128000 / 255 =
      // 501. This becomes the reference for the codes that follow.
      const uint32_t scaled = peak * b;
      reference = scaled > 0xFEFF00u ? 0xFFFF : scaled / 255u;
      row[f++] = static_cast<uint16_t>(reference);
      absoluteNext = false;
      continue;
    }
    const uint8_t code = in.U8();
    switch (code >> 6) {
      case 0: {
        // Steps count from the last absolute value, not from the previous frame, and leave the
        // reference alone. With peak 1000 and reference 501, code 0x05 gives 501 + 19 = 520 and
        // code 0x25 gives 482.
        const int64_t delta = static_cast<int64_t>(code & 0x1F) * peak / 255;
        row[f++] = ClampAmplitude((code & 0x20) != 0 ? reference - delta : reference + delta);
        break;
      }
      case 1: {
        // A run repeats the reference, not the last stepped value; the low six bits hold its
        // length less one, so 0x42 writes three frames.
        const int32_t run = (code & 0x3F) + 1;
        for (int32_t r = 0; r < run && f < stored; ++r) row[f++] = static_cast<uint16_t>(reference);
        break;
      }
      case 2:
        // This code writes no frame; it announces that the next byte is a new absolute value.
        absoluteNext = true;
        break;
      default: {
        // One byte holds two steps: the first of 1 to 4 units, the second of 0 to 3, each with its
        // own sign bit. With peak 1000 and reference 501, code 0xCD gives 501 - 7 = 494, then 501
        // + 3 = 504.
        const auto first = static_cast<int64_t>(((code & 3) + 1) * static_cast<double>(peak) / 255.0);
        row[f++] = ClampAmplitude((code & 0x04) != 0 ? reference - first : reference + first);
        if (f < stored) {
          const auto second = static_cast<int64_t>(((code >> 3) & 3) * static_cast<double>(peak) / 255.0);
          row[f++] = ClampAmplitude((code & 0x20) != 0 ? reference - second : reference + second);
        }
        break;
      }
    }
  }
  return !in.failed();
}

// The pan series of versions 66 on, run-length coded.
void ReadRunLengthPan(ProjectReader& in, int16_t* pan, int32_t n) {
  int16_t last = 0;
  int32_t i = 0;
  while (i < n && !in.failed()) {
    const int16_t v = in.I16();
    // The lowest 16-bit value marks a run and so cannot be a pan value itself. The count that
    // follows repeats the last value: 500, marker, 3 makes four frames of 500. A run before any
    // value writes zeros.
    if (v == INT16_MIN) {
      const int32_t count = in.U8();
      for (int32_t r = 0; r < count && i < n; ++r) pan[i++] = last;
    } else {
      pan[i++] = v;
      last = v;
    }
  }
}

// The pan series before version 66: signed bytes scaled by 256.
void ReadBytePan(ProjectReader& in, int16_t* pan, int32_t n, bool runLength) {
  // A run that comes before any value repeats -32768.
  int16_t last = static_cast<int16_t>(static_cast<int8_t>(0x80) * 256);
  int32_t i = 0;
  while (i < n && !in.failed()) {
    const uint8_t b = in.U8();
    // Byte 0x80 is a run marker only in the run-length form; otherwise it is an ordinary value,
    // -32768. Byte 0x40 becomes 16384 and 0xFF becomes -256.
    if (runLength && b == 0x80) {
      const int32_t count = in.U8();
      for (int32_t r = 0; r < count && i < n; ++r) pan[i++] = last;
      continue;
    }
    last = static_cast<int16_t>(static_cast<int8_t>(b) * 256);
    pan[i++] = last;
  }
}

uint32_t ReadOldPhaseWord(ProjectReader& in, uint32_t flags) {
  uint32_t value = 0;
  if ((flags & kTLRecordBytePhases) != 0) {
    const uint32_t b = in.U8();
    // Byte phases are widened to the 16-bit scale, with 255 stretched to the top value 65535; 128
    // becomes 32768, about 3.1416 radians.
    value = b == 255 ? 0xFFFFu : b * 256u;
  } else {
    value = in.U16();
  }
  const double angle = value / kOldPhaseUnitsPerRadian;
  uint32_t word = 0;
  // The old format has one angle where the packed word takes two, so both get the same one.
  TLPackPhasePair(&word, angle, angle);
  return word;
}

// What the harmonics of one record share: version and flags choose the coding, and `frames` is the
// distance between component rows.
struct RecordShape {
  int32_t version;
  uint32_t flags;
  int32_t frames;  // n
};

bool ReadHarmonic(ProjectReader& in, TLNoteAnalysis* a, int32_t index, const RecordShape& shape) {
  const int32_t version = shape.version;
  const uint32_t flags = shape.flags;
  const int32_t n = shape.frames;
  if (version <= 60) {
    const uint8_t c = in.U8();
    // Up to version 60 the arrays were allocated from one count for all harmonics, and each
    // harmonic then states its own. The minimum keeps it within the allocation: with 4 allocated,
    // a stated 7 stays 4 and a stated 2 becomes 2.
    a->componentCounts[index] =
        static_cast<uint8_t>(std::min<int32_t>(a->componentCounts[index], (c & 7) + 1));
  }
  TLHarmonic* h = a->harmonics[index];
  const int32_t stored = in.I32();
  if (in.failed() || stored < 0 || stored > n || h == nullptr) {
    in.Fail();
    return false;
  }
  // A harmonic without frames has no further fields, so its number comes from its position,
  // counted from 1.
  if (stored == 0) {
    h->number = static_cast<uint8_t>(index + 1);
    return true;
  }
  if ((flags & kTLRecordNoHarmonicByte) == 0) in.U8();
  h->number = in.U8();
  const int32_t components = a->componentCounts[index];
  const bool constant = (a->flags & kTLAnalysisPercussive) != 0;
  // Rows are n values apart even when fewer frames are stored: with n 10 and 6 stored, the second
  // component starts at value 10, and frames 6 to 9 of each row are not written here.
  const size_t rowStride = static_cast<size_t>(n);
  const size_t frequencyStride = constant ? 1 : static_cast<size_t>(n);

  for (int32_t c = 0; c < components && !in.failed(); ++c) {
    uint16_t* row = h->amplitudes + c * rowStride;
    if ((flags & kTLRecordPeakAmplitudes) != 0) {
      ReadPeakAmplitudes(in, row, stored);
    } else {
      in.U16s(row, stored);
    }
  }
  if ((flags & kTLRecordNoFramePairs) == 0) {
    if (!in.CanHold(stored, 4)) return false;
    in.Skip(static_cast<int64_t>(stored) * 4);
  }

  const uint8_t phaseMode = in.U8();
  if (phaseMode != 0) {
    // In this mode the file has a single phase word per component; just the first word of each row
    // is filled, and the flag on the analysis records it.
    const bool onePerComponent = version >= 58 && phaseMode == 2;
    if (onePerComponent) a->flags |= kTLAnalysisRealignPhases;
    const int32_t words = onePerComponent ? 1 : stored;
    std::vector<uint32_t> scratch;
    for (int32_t c = 0; c < components && !in.failed(); ++c) {
      uint32_t* row = nullptr;
      if (h->phases != nullptr) {
        row = h->phases + c * rowStride;
      } else {
        // Without a phase array the words are decoded into scratch space, which still moves the
        // file on to the next field.
        scratch.assign(static_cast<size_t>(words), 0);
        row = scratch.data();
      }
      if (version >= 57) {
        in.U32s(row, words);
      } else {
        if (!in.CanHold(words, 1)) return false;
        for (int32_t f = 0; f < words; ++f) row[f] = ReadOldPhaseWord(in, flags);
      }
    }
  }

  if (version <= 52) {
    // This float is dropped; the frequencies are computed once the inharmonicity has been read.
    in.F32();
  } else {
    const uint8_t frequencyMode = in.U8();
    if (frequencyMode != 0) {
      // Before version 60 the file holds a series for the first component alone; the other rows
      // are left as they are.
      const int32_t series = version >= 60 ? components : std::min(components, 1);
      std::vector<float> scratch;
      for (int32_t c = 0; c < series && !in.failed(); ++c) {
        float* row = nullptr;
        if (h->frequencies != nullptr) {
          row = h->frequencies + c * frequencyStride;
        } else {
          scratch.assign(static_cast<size_t>(stored), 0.0f);
          row = scratch.data();
        }
        if (version >= 58 && frequencyMode == 2) {
          const float value = in.F32();
          // In constant mode a row is one value long, so filling `stored` values would run into
          // the next component's row.
          const int32_t fill = constant ? 1 : stored;
          for (int32_t f = 0; f < fill; ++f) row[f] = value;
        } else {
          ReadPackedFloats(in, row, stored, flags, constant);
        }
      }
    }
  }
  if (version == 54 || version == 55) {
    if (in.U8() != 0) {
      if (!in.CanHold(stored, 1)) return false;
      in.Skip(stored);
    }
  }
  return !in.failed();
}

// Versions up to 52 kept no harmonic frequencies: they follow from the fundamental.
void RecomputeOldFrequencies(TLNoteAnalysis* a, int32_t n) {
  const bool constant = (a->flags & kTLAnalysisPercussive) != 0;
  const int32_t values = constant ? std::min(n, 1) : n;
  for (int32_t i = 0; i < a->harmonicCount; ++i) {
    TLHarmonic* h = a->harmonics[i];
    if (h == nullptr || h->frequencies == nullptr) continue;
    for (int32_t c = 0; c < a->componentCounts[i]; ++c) {
      float* row = h->frequencies + static_cast<size_t>(c) * static_cast<size_t>(values);
      for (int32_t f = 0; f < values; ++f) {
        // The component does not enter the formula, so a harmonic's rows come out equal. The
        // fundamental and the inharmonicity must already have been read.
        row[f] =
            static_cast<float>(HarmonicPartialFrequency(1, h->number, a->inharmonicity, a->fundamental[f]));
      }
    }
  }
}

bool ReadRecordBody(ProjectReader& in, TLNoteAnalysis* a, int32_t version, uint32_t flags, bool withId) {
  // The end frame is exclusive: 100 to 350 is 250 frames. The subtraction is done in 64 bits
  // because extreme 32-bit frame numbers would overflow.
  const int64_t frames = static_cast<int64_t>(a->endFrame) - a->firstFrame;
  if (frames < 0 || frames > kMaxRecordFrames || a->firstFrame < -kMaxFrameNumber ||
      a->firstFrame > kMaxFrameNumber) {
    in.Fail();
    return false;
  }
  const auto n = static_cast<int32_t>(frames);

  uint8_t counts[kTLMaxHarmonics] = {};
  int32_t harmonicCount = 0;
  if (version <= 60) {
    std::memset(counts, in.U8(), sizeof counts);
    harmonicCount = in.U8();
  } else {
    harmonicCount = in.U8();
    if (harmonicCount > kTLMaxHarmonics) {
      in.Fail();
      return false;
    }
    in.Bytes(counts, harmonicCount);
    if (version >= 62) a->flags = in.U16();
  }
  if (in.failed() || harmonicCount > kTLMaxHarmonics) {
    in.Fail();
    return false;
  }
  if (harmonicCount == 0) std::memset(counts, 0, sizeof counts);

  const int32_t allocated = harmonicCount == 0 ? kTLMaxHarmonics : harmonicCount;
  uint64_t components = 0;
  for (int32_t h = 0; h < allocated; ++h) components += counts[h];
  components = std::max<uint64_t>(components, 1);
  // The budget is taken before allocating, so a damaged count cannot claim memory the file does
  // not account for. Harmonics of 3 and 1 components over 100 frames cost 400 values, plus 300 for
  // the three per-frame series.
  if (!in.TakeValueBudget(components * static_cast<uint64_t>(n) + 3u * static_cast<uint64_t>(n))) {
    return false;
  }
  if (!TLAllocNoteAnalysis(a, n, harmonicCount, counts)) return false;
  a->harmonicCount = static_cast<uint8_t>(harmonicCount);

  // Taken here because it must describe the arrays as just allocated: up to version 61 the
  // record's own flags are read further down and replace these.
  const bool constantAtStart = (a->flags & kTLAnalysisPercussive) != 0;
  const int32_t m = constantAtStart ? std::min(n, 1) : n;
  // Fundamental.
  const uint8_t fundamentalMode = version >= 58 ? in.U8() : 1;
  if (fundamentalMode == 2) {
    const float value = in.F32();
    for (int32_t i = 0; i < m; ++i) a->fundamental[i] = value;
  } else if (fundamentalMode != 0) {
    // The count is n even in constant mode, since the file still holds a series that long; the
    // callee keeps one value of it.
    ReadPackedFloats(in, a->fundamental, n, flags, constantAtStart);
  }
  // Pre-edit fundamental.
  if ((flags & kTLRecordNoSecondSeries) != 0) {
    std::memcpy(a->detectedFundamental, a->fundamental, sizeof(float) * static_cast<size_t>(m));
  } else {
    in.F32s(a->detectedFundamental, version >= 62 ? m : n);
  }
  // Pan.
  if (version >= 66) {
    if ((flags & kTLRecordRunLengthPan) != 0) {
      ReadRunLengthPan(in, a->pan, n);
    } else {
      in.U16s(reinterpret_cast<uint16_t*>(a->pan), n);
    }
  } else {
    ReadBytePan(in, a->pan, n, (flags & kTLRecordRunLengthPan) != 0);
  }
  // Instrument candidates.
  for (TLInstrumentCandidate& candidate : a->instruments) {
    uint16_t id = in.U16();
    // Instrument numbers 2 and 5 are folded into 1 and 4, so neither comes out of this reader.
    if (id == 2) id = 1;
    if (id == 5) id = 4;
    candidate.instrumentId = id;
    candidate.tier = in.U8();
    candidate.spare = in.U8();
    candidate.score = in.F32();
  }
  in.U8();
  if (version <= 61) a->flags = in.U16();
  a->linkId = in.I32();
  if (withId) a->id = in.I32();
  if ((flags & kTLRecordNoOldBlock) == 0) {
    in.Skip(96 * 4);
    const int32_t pairs = in.I32();
    if (!in.CanHold(pairs, 8)) return false;
    in.Skip(static_cast<int64_t>(pairs) * 8);
  }
  if (version <= 73) {
    const float divisor = in.F32();
    // The divisor is read in any case but applied only when it is not zero and the note is not
    // percussive: 440 with divisor 2 becomes 220.
    if (divisor != 0.0f && (a->flags & kTLAnalysisPercussive) == 0) {
      for (int32_t i = 0; i < m; ++i) a->detectedFundamental[i] /= divisor;
    }
  }
  if (in.failed()) return false;

  const RecordShape shape{version, flags, n};
  for (int32_t h = 0; h < harmonicCount; ++h) {
    if (!ReadHarmonic(in, a, h, shape)) return false;
  }
  a->inharmonicity = in.F32();
  if (in.failed()) return false;
  if (version <= 52 && !constantAtStart) RecomputeOldFrequencies(a, n);

  const int32_t effects = in.U8();
  a->effectCount = static_cast<uint8_t>(std::min(effects, kTLMaxNoteEffects));
  // Effects beyond the array's size are read and dropped, so that the file position stays right
  // for what follows the record.
  for (int32_t e = 0; e < effects && !in.failed(); ++e) {
    TLNoteEffect effect{};
    effect.type = static_cast<uint8_t>(in.I32());
    effect.amount = in.F32();
    effect.secondAmount = in.F32();
    effect.mode = in.I32();
    if (e < kTLMaxNoteEffects) a->effects[e] = effect;
  }
  return !in.failed() && ValuesAreFinite(a, m);
}

}  // namespace

// Reads `count` values, either as plain floats or, with the step flag, as absolute values followed
// by one-byte codes. In constant mode just `values[0]` is written, though the whole series is
// consumed.
bool ReadPackedFloats(ProjectReader& in, float* values, int32_t count, uint32_t flags, bool constantMode) {
  if (count <= 0) return !in.failed();
  if ((flags & kTLRecordStepFrequencies) == 0) {
    if (!constantMode) return in.F32s(values, count);
    if (!in.CanHold(count, 4)) return false;
    // Each value overwrites the one before, so the last of the series is kept.
    for (int32_t i = 0; i < count; ++i) values[0] = in.F32();
    return !in.failed();
  }
  if (constantMode) {
    values[0] = in.F32();
    if (!in.CanHold(count - 1, 1)) return false;
    in.Skip(count - 1);
    return !in.failed();
  }
  double reference = 0.0;
  bool absoluteNext = true;
  int32_t i = 0;
  const auto stepped = [&reference](int32_t k, bool down) {
    // A step scales the reference by a small ratio, and a step down divides by it: from 440, k =
    // 10 gives a factor of 1.001171875, so 440.516 up or 439.485 down.
    const double factor = 1.0 + k * kStepUnit;
    return static_cast<float>(down ? reference / factor : reference * factor);
  };
  while (i < count && !in.failed()) {
    if (absoluteNext) {
      const float value = in.F32();
      values[i++] = value;
      // A zero, negative or NaN value is stored as read but leaves the reference at 0, so the
      // steps and runs after it give 0.
      reference = value > 0.0f ? value : 0.0;
      absoluteNext = false;
      continue;
    }
    const uint8_t code = in.U8();
    switch (code >> 6) {
      case 0:
        values[i++] = stepped(code & 0x1F, (code & 0x20) != 0);
        break;
      case 1: {
        const int32_t run = (code & 0x3F) + 1;
        for (int32_t r = 0; r < run && i < count; ++r) values[i++] = static_cast<float>(reference);
        break;
      }
      case 2:
        absoluteNext = true;
        break;
      default:
        values[i++] = stepped((code & 3) + 1, (code & 0x04) != 0);
        if (i < count) values[i++] = stepped((code >> 3) & 3, (code & 0x20) != 0);
        break;
    }
  }
  return !in.failed();
}

bool ReadAnalysisRecord(ProjectReader& in, TLNoteAnalysis* a, int32_t version, uint32_t flags, bool withId) {
  const int32_t tag = in.I32();
  if (in.failed()) return false;
  // A zero tag stands for a note without analysis: nothing more is read, the first frame becomes
  // -1, and the read succeeds.
  if (tag == 0) {
    a->firstFrame = -1;
    return true;
  }
  a->firstFrame = in.I32();
  a->endFrame = in.I32();
  if (in.failed()) return false;
  if (!ReadRecordBody(in, a, version, flags, withId)) {
    // The body can also refuse values that were read without trouble, such as a NaN, so the reader
    // is marked failed here as well.
    in.Fail();
    TLReleaseNoteAnalysis(a);
    return false;
  }
  return true;
}

}  // namespace melo::song

bool TLReadNoteAnalysis(FILE* file, TLNoteAnalysis* analysis, int32_t version, uint32_t formatFlags,
                        bool withId) {
  if (file == nullptr || analysis == nullptr) return false;
  melo::song::ProjectReader in(file);
  return melo::song::ReadAnalysisRecord(in, analysis, version, formatFlags, withId);
}

bool TLReadPackedFloats(FILE* file, float* values, int32_t count, uint32_t formatFlags, bool constantMode) {
  // A null array is accepted when the count is zero or less, because nothing is then read or
  // written.
  if (file == nullptr || (values == nullptr && count > 0)) return false;
  melo::song::ProjectReader in(file);
  return melo::song::ReadPackedFloats(in, values, count, formatFlags, constantMode);
}

bool TLSkipBytes(FILE* file, int32_t count) {
  if (file == nullptr) return false;
  melo::song::ProjectReader in(file);
  return in.Skip(count);
}
