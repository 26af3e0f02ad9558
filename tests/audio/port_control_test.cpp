// MIDI port control: a fresh control refuses to send and keeps its error code; a port's
// `MidiError` leaves its code and text in the control, any other exception code 1 and a fixed
// text; an active port's answer is passed on.
#include "audio/port_control.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "audio/audio_globals.h"

namespace {

class ScriptedPort : public Port {
 public:
  enum class Answer { kValue, kMidiError, kOtherError };
  explicit ScriptedPort(Answer answer) : answer_(answer) {}
  int Send(const MidiMessage& message) override {
    if (answer_ == Answer::kMidiError) throw MidiError("Port is busy", 42);
    if (answer_ == Answer::kOtherError) throw std::runtime_error("anything");
    return message.data1;
  }
  void Close() override {}

 private:
  Answer answer_;
};

TEST(PortControl, AFreshControlCannotActivateNorSend) {
  PortCntrl control;
  EXPECT_STREQ(control.ErrorText(), "No error recorded.");
  EXPECT_EQ(control.Activate(), 0);
  EXPECT_EQ(control.SendMidiMsg({0x90, 60, 100}), 0);
  EXPECT_STREQ(control.ErrorText(), "Port has not been activated!");
  EXPECT_EQ(control.ErrorCode(), 0);
}

TEST(PortControl, APortsExceptionsBecomeTheErrorState) {
  const struct {
    ScriptedPort::Answer answer;
    int result;
    int code;
    const char* text;
  } cases[] = {
      {ScriptedPort::Answer::kValue, 60, 0, "No error recorded."},
      {ScriptedPort::Answer::kMidiError, 0, 42, "Port is busy"},
      {ScriptedPort::Answer::kOtherError, 0, 1, "PortCntrl::SendMidiMsg Exception thrown!"},
  };
  for (const auto& c : cases) {
    ScriptedPort port(c.answer);
    PortCntrl control;
    control.ActivateForTests(&port);
    EXPECT_EQ(control.SendMidiMsg({0x90, 60, 100}), c.result);
    EXPECT_EQ(control.ErrorCode(), c.code);
    EXPECT_STREQ(control.ErrorText(), c.text);
  }
}

// Start-up makes a control and activates it; the activation fails, so no control is left.
TEST(PortControl, StartUpLeavesNoControlAfterTheFailedActivation) {
  EXPECT_EQ(TLCreateMidiPortControl(), 1);
  EXPECT_EQ(g_TLPortControl, nullptr);
  EXPECT_EQ(TLDeleteMidiPortControl(), 0);
  EXPECT_EQ(g_TLPortControl, nullptr);
}

}  // namespace
