// Partial tracks of one analysis worker: one TLPartialTrack per harmonic of a note candidate,
// with one TLPartialFrame per analysis frame it lives through; the two pools that hold the
// tracks' frame arrays; the frame partial lists (for every frame, the harmonic partials present,
// the partials of one note standing together); the per-note pan; and the per-worker record that
// owns all of it beside the spectral context (TLPartialContext).
//
// Frames are job frames (the context's numbering): the block is [firstFrame, endFrame), the
// look-ahead frames follow it. Everything here is sized once per worker by TLInitPartialContext
// and reused block after block; nothing is allocated while a block runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/candidates/candidate_types.h"
#include "analysis/zeroed_storage.h"
#include "platform/build_flavour.h"

struct TLAnalysisContext;

// Component slots of a frame record: measured slots plus slots for level received from other
// partials. The application uses one of each; the worker's build has room for three and six.
inline constexpr int kTLComponentSlots = MELO_WORKER_BUILD ? 9 : 2;

inline constexpr int kTLMaxPartialTracks = 12288;
inline constexpr int kTLFrameListSlots = 1152;  // listed partials per frame
// Pool slots. The long pool holds 96 simultaneous notes of 48 harmonics; the short pool takes
// the arrays of tracks of at most 32 frames. Both are zero pages until a slot is first used.
inline constexpr int kTLLongPoolSlots = 4608;
inline constexpr int kTLShortPoolSlots = 7680;
inline constexpr int kTLShortSlotFrames = 32;
inline constexpr float kTLNoPhase = -999999.0f;
inline constexpr float kTLGapLinkCost = 1.0e8f;

// One sinusoid of a partial at one frame (radians, sample units, Hz), per channel.
struct TLPartialComponent {
  float phase1 = 0.0f;
  float phase2 = 0.0f;
  float amplitude1 = 0.0f;
  float amplitude2 = 0.0f;
  float frequency1 = 0.0f;
  float frequency2 = 0.0f;
};

// Record flags (slotFlags[0]).
inline constexpr uint8_t kTLFrameHandled = 0x01;
inline constexpr uint8_t kTLFrameGap = 0x02;
inline constexpr uint8_t kTLFrameAttack = 0x04;
inline constexpr uint8_t kTLFrameWeakGap = 0x08;
inline constexpr uint8_t kTLFrameClosed = 0x10;
inline constexpr uint8_t kTLFramePrepended = 0x20;
inline constexpr uint8_t kTLFrameFinal = 0x40;
inline constexpr uint8_t kTLFrameNotAccepted = 0x80;

// One partial at one frame. linkCost is the link cost during the block analysis, the measuring
// priority during the re-measurement and the model level of channel 1 during the level
// attribution (-1 = not computed); the other model fields likewise use -1 for not computed.
struct TLPartialFrame {
  TLPartialComponent components[kTLComponentSlots];
  uint8_t slotFlags[kTLComponentSlots] = {};
  uint8_t componentCount = 0;
  int16_t pan = 0;
  float fundamental = 0.0f;  // Hz
  float linkCost = 0.0f;
  float modelLevel2 = 0.0f;
  float ownShare[2] = {};
  float room[2] = {};
  float explained[2] = {};
  uint8_t flags() const { return slotFlags[0]; }
};

// Track flags.
inline constexpr uint8_t kTLTrackClosed = 0x01;
inline constexpr uint8_t kTLTrackEqualised = 0x02;

// One harmonic of one note candidate followed over frames.
struct TLPartialTrack {
  TLPartialFrame* frames = nullptr;  // a slot of the long or the short pool
  uint16_t frameCount = 0;
  int16_t firstFrame = 0;  // job frame of frames[0]
  uint32_t partialId = 0;
  uint8_t flags = 0;
  uint32_t noteId = 0;
  float f0 = 0.0f;  // Hz at creation
  // Until the note is pooled: sum of level x candidate inharmonicity, and sum of levels.
  float inharmonicity = 0.0f;
  float pooledInharmonicity = 0.0f;
  uint8_t kind = 1;  // 1 harmonic; 4 and above a band id
  uint8_t harmonic = 1;
  int32_t endFrame() const { return firstFrame + frameCount; }
};

// For every local frame, the listed partials: slot i of tracks and records describes one partial.
struct TLFramePartialLists {
  int32_t frames = 0;
  TLZeroedVector<TLPartialTrack*> tracks;   // frames x kTLFrameListSlots
  TLZeroedVector<TLPartialFrame*> records;  // frames x kTLFrameListSlots
  std::vector<uint16_t> counts;             // per frame
  TLPartialTrack** TracksAt(int32_t f) { return tracks.data() + static_cast<size_t>(f) * kTLFrameListSlots; }
  TLPartialFrame** RecordsAt(int32_t f) {
    return records.data() + static_cast<size_t>(f) * kTLFrameListSlots;
  }
};

// One committed partial at one frame (copied out of the tracks before the commit).
struct TLCommitComponent {
  float frequency = 0.0f;
  uint32_t phasePair = 0;
  float amplitude = 0.0f;
};
struct TLCommitPartial {
  TLCommitComponent components[kTLComponentSlots];
  int16_t pan = 0;
  uint8_t componentCount = 0;
  uint8_t flags = 0;  // bit 1: taken while grouping
  uint32_t partialId = 0;
  uint32_t noteId = 0;
  float frequencyReference = 0.0f;
  float inharmonicity = 0.0f;
  float pooledInharmonicity = 0.0f;
  uint8_t kind = 1;
  uint8_t harmonic = 1;
};

// The partial side of one worker: tracks, pools, lists, commit lists, and the measuring queues.
struct TLPartialContext {
  TLAnalysisContext* spectral = nullptr;
  std::vector<TLPartialTrack> tracks;  // kTLMaxPartialTracks
  uint32_t trackCount = 0;
  int32_t longSlotFrames = 0;  // look-ahead + frames per block + lead frames
  TLZeroedVector<TLPartialFrame> longPool;
  std::vector<uint8_t> longUsed;
  TLZeroedVector<TLPartialFrame> shortPool;
  std::vector<uint8_t> shortUsed;
  TLFramePartialLists lists;
  // Commit lists: one per frame of [0, frames per block + lead frames), kTLFrameListSlots each.
  int32_t commitFrames = 0;
  std::vector<TLCommitPartial> commitPartials;
  std::vector<uint32_t> commitCounts;
  // Measuring and subtraction queues of the re-measurement (packed list positions).
  std::vector<uint32_t> measureQueue;
  std::vector<uint32_t> subtractQueue;
  std::vector<int32_t> sortLow;
  std::vector<int32_t> sortHigh;
  std::vector<float> scratchA;  // 2 x extra + frames per block values
  std::vector<float> scratchB;
  // Candidate linking: a frame's sorted candidates and the history used without a predecessor.
  std::vector<TLFrameCandidate> frameCandidates;
  std::vector<TLCandidateHistory> history;
  int32_t historyCount = 0;
};

// Sizes everything for the current analysis parameters; false when memory runs out (nothing kept).
bool TLInitPartialContext(TLPartialContext* pc, TLAnalysisContext* spectral);
void TLFreePartialContext(TLPartialContext* pc);
// Clears the tracks, the pools' in-use bytes and the commit counts (a job load).
void TLResetPartialContext(TLPartialContext* pc);

// Amplitude 1 of component k with one analysed signal, else the mean of both channels.
float TLComponentAmplitude(const TLPartialFrame* frame, int k);
float TLFrameFundamental(const TLPartialTrack* track, int32_t index);

// n from 1 to 32: the first free short slot; any other n the first free long slot; null when full.
TLPartialFrame* TLAllocFrameArray(TLPartialContext* pc, int32_t n);
bool TLHasFreeLongSlots(const TLPartialContext* pc, int32_t n);
bool TLInLongPool(const TLPartialContext* pc, const TLPartialFrame* p);
bool TLInShortPool(const TLPartialContext* pc, const TLPartialFrame* p);
void TLReleaseTrackFrames(TLPartialContext* pc, TLPartialFrame* frames);
bool TLMoveToLongPool(TLPartialContext* pc, TLPartialTrack* track);
bool TLShrinkTrackFrames(TLPartialContext* pc, TLPartialTrack* track);
// Frames the track's array can hold.
int32_t TLTrackFrameCapacity(const TLPartialContext* pc, const TLPartialFrame* frames);
// Closes a track and releases its frame array.
void TLCloseTrack(TLPartialContext* pc, TLPartialTrack* track);

// Rebuilds the lists for frames 0 .. end + look-ahead - 1: kind-1 partials (nonHarmonic false)
// or the other kinds, sorted by fundamental, note id and harmonic number.
TLFramePartialLists* TLBuildFramePartialLists(TLPartialContext* pc, bool nonHarmonic);
int16_t TLPartialFramePan(const TLPartialFrame* frame);
// The list slot of `track` at job frame f, or -1 when it is not listed there.
int32_t TLFindListSlot(TLPartialContext* pc, int32_t f, const TLPartialTrack* track);
// Writes each note's level-weighted pan into its listed records of frames [first, end).
void TLSetNotePans(TLPartialContext* pc, int32_t first, int32_t end);
// True when at least n frame records have neither the gap nor the not-accepted flag.
bool TLTrackHasMinFrames(const TLPartialTrack* track, int32_t n);

// The component slots of the note template: measured ones (`g_TLMeasuredComponents`, 1..3) and
// ones for level shared by other partials (`g_TLSharedComponents`, 0..6).
void TLSetComponentCounts(int32_t measured, int32_t shared);

// Puts the component counts and the analysed signals back to one each (tests).
void TLResetComponentCountsForTests();
