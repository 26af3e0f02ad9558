// The table the shell fills in at start-up; until then every entry does nothing.
#include "platform/engine_hooks.h"

namespace {

void NoCall() {}
int32_t NoProgressBar(const TCHAR*) { return 0; }
void NoArgument(int32_t) {}
void NoTwoArguments(int32_t, int32_t) {}
void NoThreeArguments(int32_t, int32_t, int32_t) {}
int NoScoreRelayout(int, bool) { return 0; }
bool NoScoreSave(int) { return false; }
void NoScrollOffsets(int32_t* horizontal, int32_t* vertical) { *horizontal = *vertical = 0; }

// Constant, so that the table is ready before any static constructor of another file could call
// through it.
constexpr EngineHooks kDefaults = {
    NoCall, NoCall,     NoProgressBar,   NoArgument,       NoCall,      NoArgument,      NoCall,
    NoCall, NoArgument, NoCall,          NoThreeArguments, NoCall,      NoTwoArguments,  NoCall,
    NoCall, NoCall,     NoScoreRelayout, NoScoreSave,      NoScoreSave, NoScrollOffsets, NoTwoArguments};

}  // namespace

EngineHooks g_EngineHooks = kDefaults;

EngineHooks EngineHooks_Defaults() { return kDefaults; }

void EngineHooks_ResetForTests() { g_EngineHooks = kDefaults; }
