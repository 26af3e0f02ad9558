// Idle-sleep holds: the stand-in for the platform's power assertions. While a hold is taken the
// machine should not fall asleep for idleness (a long analysis keeps running).
//
// A hold is a logind "idle" inhibitor (org.freedesktop.login1.Manager.Inhibit over the system
// bus, mode "block") when logind answers; otherwise it is a recorded no-op, which still counts as
// held. Releasing closes the inhibitor's file descriptor.
//
// Global record: the holds taken and their counts (`Power_Record`), guarded by a lock, so holds
// may be taken and released on any thread. `Power_ResetForTests` releases every hold.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Takes a hold. `who` names the program, `why` the reason shown by logind ("Melograver Opening
// File"). True with a non-zero id in `*holdId` (a no-op hold included).
bool Power_HoldIdleSleep(const std::string& who, const std::string& why, std::uint32_t* holdId);

// Releases a hold taken by `Power_HoldIdleSleep`. False when the id is not held.
bool Power_ReleaseIdleSleep(std::uint32_t holdId);

// What the holds did so far.
struct PowerRecord {
  int held = 0;                // holds taken and not yet released
  int taken = 0;               // holds taken since the last reset
  int released = 0;            // holds released since the last reset
  bool lastViaLogind = false;  // the last hold is a logind inhibitor (else a no-op)
  std::string lastReason;      // `why` of the last hold
};
PowerRecord Power_Record();

// Whether holds ask logind at all (on by default). Tests switch it off to stay off the bus.
void Power_SetUseLogind(bool use);

// Releases every hold and clears the counts.
void Power_ResetForTests();

}  // namespace host
