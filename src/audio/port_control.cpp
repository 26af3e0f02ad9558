// `PortCntrl` (port_control.h): activation, which has no port to activate, and sending with the
// port's exceptions turned into the error state.
#include "audio/port_control.h"

#include <exception>

#include "audio/audio_globals.h"

PortCntrl* g_TLPortControl = nullptr;

int PortCntrl::Activate() { return 0; }

int PortCntrl::SendMidiMsg(const MidiMessage& message) {
  if (!active_ || port_ == nullptr) {
    errorText_ = "Port has not been activated!";
    return 0;
  }
  try {
    return port_->Send(message);
  } catch (const MidiError& error) {
    errorCode_ = error.Code();
    errorText_ = error.Text();
  } catch (...) {
    errorCode_ = 1;
    errorText_ = "PortCntrl::SendMidiMsg Exception thrown!";
  }
  return 0;
}

void PortCntrl::ActivateForTests(Port* port) {
  port_ = port;
  active_ = port != nullptr;
}

int32_t TLCreateMidiPortControl() {
  TLDeleteMidiPortControl();
  g_TLPortControl = new PortCntrl;
  if (g_TLPortControl->Activate() != 0) return 0;
  TLDeleteMidiPortControl();
  return 1;
}

int32_t TLDeleteMidiPortControl() {
  delete g_TLPortControl;
  g_TLPortControl = nullptr;
  return 0;
}
