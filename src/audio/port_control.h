// MIDI port control of the MIDI driver mode: `PortCntrl` owns the active output `Port`, keeps the
// last error as a code and a text, and turns a port's exceptions into that error state, so that
// its callers only ever see a result code. This program defines no concrete output port: a port
// control cannot activate one, and no MIDI message is ever sent through it.
//
// Global record: the one control of the process, `g_TLPortControl` (port_control.cpp, declared in
// audio_globals.h), made and deleted on the main task. A control is used by the one thread that
// owns it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// A short MIDI message: status, first and second data byte (0x90, key, velocity).
struct MidiMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Thrown by ports: a text and a code.
class MidiError {
 public:
  MidiError(std::string text, int32_t code) : text_(std::move(text)), code_(code) {}
  const std::string& Text() const { return text_; }
  int32_t Code() const { return code_; }

 private:
  std::string text_;
  int32_t code_;
};

// An output port.
class Port {
 public:
  virtual ~Port() = default;
  // Sends one message; its result is `SendMidiMsg`'s.
  virtual int Send(const MidiMessage& message) = 0;
  virtual void Close() = 0;
};

class PortCntrl {
 public:
  PortCntrl() = default;
  // Does not delete a port.
  ~PortCntrl() = default;
  PortCntrl(const PortCntrl&) = delete;
  PortCntrl& operator=(const PortCntrl&) = delete;

  // There is no port to activate: 0 (failure); the caller deletes the control.
  int Activate();
  // 0 with "Port has not been activated!" when no port is active; else the port's answer. A
  // `MidiError` leaves its code and text, any other exception code 1 and a fixed text; 0.
  int SendMidiMsg(const MidiMessage& message);
  // The last error's text (NUL-terminated 8-bit).
  const char* ErrorText() const { return errorText_.c_str(); }
  int32_t ErrorCode() const { return errorCode_; }

  // Tests: makes `port` (not owned) the active port.
  void ActivateForTests(Port* port);

 private:
  int32_t errorCode_ = 0;
  std::string errorText_ = "No error recorded.";
  bool active_ = false;
  Port* port_ = nullptr;
};

// Start-up: deletes a previous control, makes a new one and activates it; the activation fails,
// so the new control is deleted again. 0 when a control was made and activated, else 1.
int32_t TLCreateMidiPortControl();
// Shutdown: deletes the control when one exists. 0.
int32_t TLDeleteMidiPortControl();
