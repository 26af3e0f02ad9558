// The rip run: what the worker does with a job between its claim and its result. At the claim
// the job's option word and time range become settings of the worker's engine; the input is
// opened as the song's only track and analysed by the open task, whose finishing steps clean up
// the notes, fingerprint the instruments and detect the rhythm. The rip task follows it,
// reporting progress and the remaining time into the status line and the job's queue entry,
// and hands the outcome to the step thread, which saves the project at the job's output path
// and marks the job done.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"

// Bits of the option word beyond those of rip_queue_file.h.
inline constexpr uint32_t kZurivaOptionLowNoteCap = 0x80;
inline constexpr int kZurivaPresetShift = 4;

// Analysis memory per thread (MiB) with and without the application's option bit.
inline constexpr int32_t kZurivaAppMiBPerThread = 320;
inline constexpr int32_t kZurivaOtherMiBPerThread = 460;
// The note level base from which the application's profile takes 0.65.
inline constexpr float kZurivaNoteLevelBase = 200.0f;

// What a job's option word and range make of the engine's settings.
struct ZurivaJobSettings {
  bool mono = false;
  bool parallel = false;
  bool fromApplication = false;
  bool reduceThreads = false;
  uint16_t maxNotesMode = 0x0001;
  int16_t maxNotesCap = 12;
  int32_t mibPerThread = kZurivaOtherMiBPerThread;
  // The profile: the application's (option bit 3) or another parent's.
  int32_t componentCountA = 3;
  int32_t componentCountB = 6;
  bool extraBlockPass = true;    // the residual band pass of each block
  bool purifyExtraPass = false;  // the clean-up's split at pitch steps and re-attacks
  float noteLevelThreshold = kZurivaNoteLevelBase;
  float rangeStart = -1.0f;
  float rangeEnd = -1.0f;
};

// The settings of a job, from its option word and range (seconds, -1 for none).
ZurivaJobSettings ZurivaSettingsForJob(uint32_t options, float rangeStart, float rangeEnd);

// Applies the settings of the claimed job to the engine: note cap, mono, reduced and single
// threads, the memory check, the range, the note level threshold, the residual band pass (the
// profile's extra block pass), the clean-up's extra pass (`g_TLPurifyExtraPass`) and the
// component counts of the note template (`g_TLMeasuredComponents`, `g_TLSharedComponents`). The
// mono choice has no engine switch: every file is analysed as the mean of its channels.
void ZurivaApplyJobOptions(const ZurivaJobSettings& settings);

// True when `output` may be written by the worker: a leaf ending in ".qtl" (any case) in a
// folder that, with every ".." and link resolved, lies inside the rips folder ("Zuriva" in the
// program's documents folder). Any other path, and any path that cannot be resolved, is refused.
bool ZurivaOutputPathAccepted(const TCHAR* output);

// Why the engine cannot rip the WAV file at `path`: "ER_TLwaveunsupported", "ER_TLformaterror"
// or "ER_TLchannelerror"; null when it can.
const char* ZurivaAudioRefusal(const TCHAR* path);

// Starts the rip of the claimed job: a fresh song with one track "Audio", the wave opened into
// it and the rip task created. False when the engine refuses the audio (reported with
// `ReportZurivaAlert`; no task runs).
bool ZurivaStartRip();

// "%dm %ds" for a minute or more, else "%ds"; negative seconds count as 0.
std::u16string ZurivaFormatRemaining(double seconds);
// The status text of a progress report: "Finishing '<name>' ..." when finishing, else
// "Ripping '<name>' - <p>%" with "  (<time> remaining)" above 4 %, where the remaining time is
// (e / f - e) x 1.1 for `elapsedSeconds` e and f = p / 100 (0.01 below 2 %).
std::u16string ZurivaRipStatusText(const TCHAR* name, int32_t percent, double elapsedSeconds, bool finishing);

// Reports progress `percent` into the status text and the job's queue entry, as given (0..99),
// or with -1 the analysis's own figure scaled to 0..95, never below the last report and not at
// all once the finishing steps have begun.
void ReportRipProgress(int32_t percent);
// The open task's finishing-step hook (`g_TLOpenFinishingStep`, installed by the worker's
// start-up): reports 91, 94 and 97 as the analysis ends, the notes are cleaned up and the
// instruments fingerprinted.
void ZurivaFinishingStep(int32_t percent);
// The rip task's hand-over of its outcome to the step thread.
void PostRipDone(bool failure);
// On the step thread after the hand-over: without failure saves the song at the claimed output
// path and marks the job 100 (a refused path or a failed save leaves it unfinished and is
// reported); then "Waiting".
void FinishRip(bool failure);
// The rip task's body (weight 100).
int RipTaskMain(void* unused);
// True while the rip task runs.
bool ZurivaRipTaskRunning();
// Waits until the rip task has ended (tests, shut-down); true when it has within `timeoutMs`.
bool ZurivaWaitForRipTask(int32_t timeoutMs);
