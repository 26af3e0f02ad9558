// The waveform window's keys, turned into the dispatcher's codes.
#include "shell/waveview_keys.h"

#include "editing/waveview_command.h"
#include "platform/input/input_events.h"

void WaveviewKeyDown(int keyCode, char16_t character) {
  const int word = ((keyCode & 0xFF) << 8) | (character & 0xFF);
  WaveviewCommand(Key_ToWimpCode(word), 1);
}
