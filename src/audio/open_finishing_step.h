// The type of the open task's finishing-step hook (`g_TLOpenFinishingStep`, audio_globals.h),
// apart so that the globals header can name it without the opening's functions.
#pragma once

#include <cstdint>

// Called by the open task's finishing steps with the progress they have reached: 91 once the
// analysis is over, 94 once the notes are cleaned up, 97 once the instruments are fingerprinted.
// The ripping worker reports these as its job's progress; null (the application) calls nothing.
using TLOpenFinishingStepHook = void (*)(int32_t percent);
