// The time signature sheet's model and opener (time_sig_dialog.h).
#include "dialogs/time_sig_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "editing/track_operations.h"
#include "platform/system/system_services.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "song/song_globals.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Lets the user pick a metre and sets it at the score caret or on all tracks. TimeSigForTracksFlag
// chooses the target: it is set before the sheet opens, Load() copies it into waveform, and
// Apply() and Cancel() clear it. Load() also turns the present metre into a radio and two pop-up
// indexes, which Form() shows and Take() changes. Validate() checks the custom indexes before
// Apply() uses them.
int32_t TimeSigForTracksFlag = 0;
uint8_t TimeSigInvisible = 0;

namespace {

std::unique_ptr<TimeSigDialogModel> g_TimeSigDialogSlot;

const std::vector<std::string>& RadioTitles() {
  // In the order of TimeSigRadio, since the list's index is cast straight to that enum.
  static const std::vector<std::string> titles = {"Common Time", "Cut Time", "2/2", "2/4",
                                                  "3/4",         "4/4",      "6/8", "Custom"};
  return titles;
}

// The index of the item titled `number`, or `fallback` when there is none.
int ItemOf(const std::vector<std::string>& items, int number, int fallback) {
  const auto found = std::find(items.begin(), items.end(), std::to_string(number));
  return found == items.end() ? fallback : static_cast<int>(found - items.begin());
}

// Each halving lowers the code by one: 4 gives 5, 8 gives 4. The code stops at 0, which 128
// reaches, and 1 or less gives 7.
int CodeOfDenominator(int denominator) {
  int code = 7;
  while (denominator > 1 && code > 0) {
    denominator /= 2;
    --code;
  }
  return code;
}

}  // namespace

const std::vector<std::string>& TimeSigTopItems() {
  static const std::vector<std::string> items = {"2", "3", "4", "6", "9"};
  return items;
}

const std::vector<std::string>& TimeSigBottomItems() {
  static const std::vector<std::string> items = {"2", "4", "8"};
  return items;
}

TimeSigRadio TimeSigRadioOf(int numerator, int code, int symbol) {
  // The table index is returned as the radio, so both must keep one order. The symbol separates
  // equal metres: numerator 4 with code 5 is common time with it and plain 4/4 without.
  for (std::size_t r = 0; r < kTimeSigMetres.size(); ++r) {
    const TimeSigMetre& metre = kTimeSigMetres[r];
    if (metre.numerator == numerator && metre.code == code && (metre.symbol != 0) == (symbol != 0))
      return static_cast<TimeSigRadio>(r);
  }
  return TimeSigRadio::kCustom;
}

void TimeSigDialogModel::Load() {
  waveform = TimeSigForTracksFlag == 1;
  int numerator = 4;
  int denominator = 4;
  int symbol = 0;
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
    numerator = track.timeSigNumerator;
    denominator = track.timeSigDenominator;
    symbol = track.timeSigType;
  }
  radio = TimeSigRadio::kCustom;
  int staff = 0;
  const uint8_t* object = waveform ? nullptr : ScoreCaretObject(&staff);
  // The low three bits mark a time signature and the upper five hold the numerator. Bytes 0x23 and
  // 0x25 read as numerator 4, code 5 (denominator 4), visible, with the symbol. At another object
  // the radio stays custom, the pop-ups follow the current track, and TimeSigInvisible keeps its
  // last value.
  if (object != nullptr && (object[0] & 7) == 3) {
    numerator = object[0] >> 3;
    denominator = 1 << (7 - (object[1] & 7));
    symbol = (object[1] >> 5) & 1;
    TimeSigInvisible = (object[1] >> 3) & 1;
    radio = TimeSigRadioOf(numerator, object[1] & 7, symbol);
  } else if (waveform) {
    radio = TimeSigRadioOf(numerator, CodeOfDenominator(denominator), symbol);
  }
  // A number the pop-ups lack falls back to the first top item or the second bottom item: 12/16
  // shows as 2 over 4.
  top = ItemOf(TimeSigTopItems(), numerator, 0);
  bottom = ItemOf(TimeSigBottomItems(), denominator, 1);
  invisible = TimeSigInvisible != 0;
}

DialogForm TimeSigDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("TimeSigDialog", "Time Signature", host::ui::DialogMode::Sheet, 320);
  const bool custom = radio == TimeSigRadio::kCustom;
  DialogField sigTop = host::ui::DialogField_Make("sigTop", DialogFieldKind::Choice, "Beats per bar",
                                                  std::to_string(top), TimeSigTopItems());
  DialogField sigBottom = host::ui::DialogField_Make("sigBottom", DialogFieldKind::Choice, "Beat value",
                                                     std::to_string(bottom), TimeSigBottomItems());
  sigTop.enabled = sigBottom.enabled = custom;
  DialogField hidden =
      host::ui::DialogField_Make("invisibleSig", DialogFieldKind::Check, "Invisible", invisible ? "1" : "0");
  // The track operation takes no invisible flag, so the box is offered for the score only.
  hidden.enabled = hidden.shown = !waveform;
  form.fields = {
      host::ui::DialogField_Make("timeSig", DialogFieldKind::List, "",
                                 std::to_string(static_cast<int>(radio)), RadioTitles()),
      sigTop,
      sigBottom,
      hidden,
  };
  Dialog_AddOkCancel(form);
  return form;
}

void TimeSigDialogModel::Take(const DialogField& field) {
  const int value = std::atoi(field.value.c_str());
  if (field.name == "timeSig") {
    // An empty value must be refused explicitly, because atoi() turns it into 0, which is common
    // time.
    if (!field.value.empty() && value >= 0 && value <= static_cast<int>(TimeSigRadio::kCustom))
      radio = static_cast<TimeSigRadio>(value);
  } else if (field.name == "sigTop") {
    top = value;
  } else if (field.name == "sigBottom") {
    bottom = value;
  } else if (field.name == "invisibleSig") {
    invisible = field.value == "1";
  }
}

bool TimeSigDialogModel::Validate() {
  if (radio != TimeSigRadio::kCustom) return true;
  // The pop-ups offer only valid items; an index outside them is no metre.
  const bool valid = top >= 0 && top < static_cast<int>(TimeSigTopItems().size()) && bottom >= 0 &&
                     bottom < static_cast<int>(TimeSigBottomItems().size());
  if (!valid) Sys_Beep();
  return valid;
}

void TimeSigDialogModel::Apply() {
  // Numerator 0 stands for no metre and makes the step below change nothing; both branches replace
  // it.
  TimeSigMetre metre{0, 5, 0};
  if (radio == TimeSigRadio::kCustom) {
    const int denominator = std::atoi(TimeSigBottomItems()[static_cast<std::size_t>(bottom)].c_str());
    // Symbol 0 means a custom 4 over 4 is set as plain 4/4, never as common time.
    metre = {std::atoi(TimeSigTopItems()[static_cast<std::size_t>(top)].c_str()),
             CodeOfDenominator(denominator), 0};
  } else {
    metre = kTimeSigMetres[static_cast<std::size_t>(radio)];
  }
  if (metre.numerator != 0) {
    if (waveform) {
      // One undo step, the redraw and the modified mark are the track operation's own.
      SetTimeSignatureAllTracks(static_cast<uint16_t>(metre.numerator),
                                static_cast<uint16_t>(1 << (7 - metre.code)),
                                static_cast<uint8_t>(metre.symbol));
    } else {
      // Kept in the global so that the next sheet opened away from a time signature starts with
      // the same choice.
      TimeSigInvisible = invisible ? 1 : 0;
      CreateTimeSignature(metre.numerator, metre.code, metre.symbol, TimeSigInvisible);
    }
  }
  TimeSigForTracksFlag = 0;
}

// OpenTimeSigDialog() does not set the flag itself, so a 1 left behind would turn a later score
// request into a track one.
void TimeSigDialogModel::Cancel() { TimeSigForTracksFlag = 0; }

void OpenTimeSigDialog() { Dialog_RunModel(Dialog_NewInSlot(g_TimeSigDialogSlot)); }

void RunTimeSigDialog(int32_t forTracks) {
  // Must be set before opening, as Load() reads it; only the value 1 selects the tracks.
  TimeSigForTracksFlag = forTracks;
  OpenTimeSigDialog();
}

void TLResetTimeSigDialogForTests() {
  g_TimeSigDialogSlot.reset();
  TimeSigForTracksFlag = 0;
  TimeSigInvisible = 0;
}
