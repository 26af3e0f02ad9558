// Idle-sleep holds as the engine takes them: while a hold is taken the machine should not fall
// asleep for idleness (a long open or rip keeps running). Forwarded to the host's power holds
// (host/power.h: a logind inhibitor, or a recorded no-op). Any thread.
#pragma once

#include <cstdint>
#include <string>

// Takes a hold. `who` names the program, `why` the reason shown ("Melograver Opening File").
// True with a non-zero id in `*holdId`.
bool Sys_HoldIdleSleep(const std::string& who, const std::string& why, std::uint32_t* holdId);

// Releases a hold taken by `Sys_HoldIdleSleep`. False when the id is not held.
bool Sys_ReleaseIdleSleep(std::uint32_t holdId);
