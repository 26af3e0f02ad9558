// TEMPORARY stand-ins for the services of neighbouring subsystems that opening a file into a
// track calls and that are not built yet: the analysis set-up and its block posting, the live
// notes and partial tables, the finishing steps (purification, instruments, rhythm, redraws,
// autosave), the shell's open-queue services and the track editor's track insertion. Each is
// declared here under the owner's name and defined weak in neighbour_stand_ins.cpp: when the
// owning subsystem's library defines the same symbol, that definition wins. When the owners have
// landed, delete this header and its .cpp and include the owners' headers instead.
//
// The analysis stand-in takes each posted block (copying the open task's channel-0 buffer) and
// counts it, so tests can check the blocks; at its finish it leaves the track with the frames the
// planned samples fill, as the commit of the blocks would. The other stand-ins do nothing but
// log their names, in call order, into `g_TLStandInLog`. The busy and progress indications, the
// waveview's windows and modes, `StartNewSong`, `SetCurrentProjectRip` and `TLNotifyWaveChanged`
// are the song's stand-ins (song/project_stand_ins.h).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tchar.h"
#include "song/project_stand_ins.h"

// ---- Analysis set-up and block posting ----------------------------------------------------------

void TLPlanAnalysisSections(uint32_t sampleCount);
bool TLStartHarmonicAnalysis(bool sectionsMode);
// The section index (block number in *block), or -1 when no block is left.
int32_t TLNextSectionBlock(int32_t* block);
void TLPostSectionBlock(uint32_t section, int32_t block);
void TLJoinSectionSeams();
void TLFinishHarmonicAnalysis();
float TLGetAnalysisProgress();

// What the analysis stand-in was given.
struct TLAnalysisStandInRecord {
  uint32_t plannedSamples = 0;
  int32_t blockCount = 0;  // blocks planned
  int32_t nextBlock = 0;   // next block to hand out
  int32_t postedBlocks = 0;
  bool started = false;
  bool joined = false;
  bool finished = false;
  std::vector<std::vector<int16_t>>
      blocks;  // channel-0 samples of the posted blocks (16-bit), up to 32 Mi samples
};
extern TLAnalysisStandInRecord g_TLAnalysisStandIn;

// ---- Track store -----------------------------------------------------------------------------

// The track frame at which the analysed range begins (0 for a whole file).
extern int32_t TLAnalysisStartFrame;

// ---- Live notes, partial tables, note counts, live mode -----------------------------------------

void TLCheckNewFrames(int32_t finish, int32_t reset);
void TLAllocPartialTables();
void TLFreePartialTables();
void TLResetInstrumentNoteCounts(int32_t track);
// Live mode of the open task (recording); false: nothing to read.
bool TLReadRecordedWaveData();

// ---- Finishing steps -------------------------------------------------------------------------------

bool TLPurifyTrackNotes();
void TLResetNotePartSlots();
void TLStartInstrumentFingerprints(int32_t first, int32_t second);
void TLDetectRhythm(int32_t flag);
void RefreshWaveviewIf(int32_t refit);
void HideInputMeter();
void AutoSaveProject(int32_t forced);
void UpdateWaveviewScrollbars(int32_t a, int32_t b, int32_t c);
void Window_Invalidate(int32_t window);
void Msg_ShowHint(const char* key);

// ---- Shell, rip options, track editor, views ----------------------------------------------------

extern uint8_t AutoSaveFlag;
extern uint8_t g_TLMidiDriverMode;
extern uint8_t g_TLSameInstrumentAllTracks;
// Rip options dialog; true when accepted.
bool TLAskRipOptions();
// Inserts and selects a new empty track at `position`; success.
bool TLInsertNewTrack(uint32_t position, int32_t flags, int32_t instrument, int32_t a, int32_t b,
                      int32_t kind);
void SetScaleMode(int32_t mode, int32_t flag);
void TLStoreUndoStep(int32_t record, int32_t flags, int32_t track, int32_t a, int32_t b);
void UpdateWaveviewTitle();
void TLStopMidiPlayback();

// The names of the stand-ins called, in order (guarded by g_TLStandInLogMutex).
extern std::mutex g_TLStandInLogMutex;
extern std::vector<std::string> g_TLStandInLog;
std::vector<std::string> TLStandInLogCopy();

// Called by the autosave stand-in (on the open task during its finishing steps) when set; lets a
// test act while the task is between clearing `TLOpeningFile` and its end. Null by default.
extern std::function<void()> g_TLAutoSaveStandInHook;

// Whether the rip options stand-in accepts (true by default).
void TLSetRipOptionsAnswerForTests(bool accepted);

// Empties the records above and puts the flags back (autosave off, rip options accepted).
void TLResetAudioStandInsForTests();
