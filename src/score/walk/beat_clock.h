// The clock of a walk (score_walker.h): the bar's start and time signature, the position in the
// bar and the four voices' times. A record only, read by the walker and by the bar padder.
#pragma once

#include <cstdint>

#include "score/theory/beat_counter.h"

struct VoiceSlot {
  CBeatCounter pending;  // the length of the voice's last event, not yet committed
  CBeatCounter time;     // where the voice has got to in the bar
};

// The clock of a walk: everything of the beat state but the queue of coming signatures.
struct BeatClock {
  CBeatCounter barStart;  // from the staff's start
  FileExporting::CTimeSig timeSig;
  uint8_t timeFlag = 0;
  CBeatCounter position = CBeatCounter(-1, 1);  // -1 until the first event of a walk
  VoiceSlot voices[4];
  int currentVoice = -1;
  int aux = 0;  // value code of the last event
  int barNumber = 1;

  bool HasPosition() const { return position >= CBeatCounter(); }
};
