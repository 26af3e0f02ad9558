// The new-recording dialog as a dialog of named controls ("TLNewSongDialog")
// and its opener `OpenNewSongDialog`: the model of new_song_dialog.h behind the
// form. The metre and tempo radios are shown as two choices.
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/new_song_dialog.h"
#include "platform/text/text.h"

namespace {

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The row order must match the enumerators of `NewSongMetre`: `Form` sends the enum value as the
// selected row and `Take` casts the row back. Row 5, for example, is both "Common time (4/4)" and
// `kCommon44`, so a row added or moved here needs the same change in the enum.
constexpr const char* kMetreRows[] = {
    "2/2", "2/4", "3/4", "4/4", "6/8", "Common time (4/4)", "Cut time (2/2)", "Other"};
// These rows follow `NewSongTempoChoice` in the same way. The performance row has to stay last,
// because `Form` removes it with `pop_back` when that tempo is not offered.
constexpr const char* kTempoRows[] = {"Adagio (60)", "Moderato (100)", "Allegro (120)", "Custom",
                                      "From the performance"};

std::string Utf8(const std::u16string& text) { return Str_Utf16ToUtf8(text); }

// The row of a pop-up whose title is `title`; -1 when none is.
template <size_t N>
int RowOfNumber(const int (&numbers)[N], const std::u16string& title) {
  for (size_t row = 0; row < N; ++row) {
    // Titles are compared as decimal text, so "6" in `kNewSongTops` gives row 3. A title that is
    // empty or not in the list ends in -1.
    if (Str_Utf8ToUtf16(std::to_string(numbers[row])) == title) return static_cast<int>(row);
  }
  return -1;
}

// Builds a pop-up whose value is the row and not the number: for `kNewSongBottoms` and the title
// "4" the value is "1", while the rows read "2", "4", "8".
template <size_t N>
DialogField NumberChoice(const char* name, const char* label, const int (&numbers)[N],
                         const std::u16string& title) {
  DialogField field =
      Dialog_Field(name, DialogFieldKind::Choice, label, std::to_string(RowOfNumber(numbers, title)));
  for (int number : numbers) field.rows.push_back(std::to_string(number));
  return field;
}

// Joins the named fields of the form to the `NewSongDialog` state. `Form` builds the whole form
// from that state, and `Take` passes each change to the matching `NewSong_` function instead of
// writing the state itself. Those functions therefore keep the dependent parts in step, such as
// the enabled flags and the note value label, and the next `Form` shows them.
class NewSongModel : public DialogModel {
 public:
  void Load() override { NewSong_Load(&state_); }

  DialogForm Form() const override {
    DialogForm form = Dialog_Form("TLNewSongDialog", "New Recording", host::ui::DialogMode::Modal, 420);
    DialogField metre = Dialog_Field("metre", DialogFieldKind::Choice,
                                     "Time signature:", std::to_string(static_cast<int>(state_.metre)));
    metre.rows.assign(std::begin(kMetreRows), std::end(kMetreRows));
    form.fields.push_back(metre);
    DialogField top = NumberChoice("sigTop", "Beats in a bar:", kNewSongTops, state_.sigTopTitle);
    DialogField bottom = NumberChoice("sigBottom", "Beat value:", kNewSongBottoms, state_.sigBottomTitle);
    // The two pop-ups share one flag, since a top without a bottom makes no time signature.
    top.enabled = bottom.enabled = state_.sigEnabled;
    form.fields.push_back(top);
    form.fields.push_back(bottom);
    DialogField tempo = Dialog_Field("tempo", DialogFieldKind::Choice,
                                     "Tempo:", std::to_string(static_cast<int>(state_.tempo)));
    tempo.rows.assign(std::begin(kTempoRows), std::end(kTempoRows));
    // Dropping the last row leaves the numbers of the other rows unchanged, so they still match
    // the enum.
    if (!state_.fromPerformanceEnabled) tempo.rows.pop_back();
    form.fields.push_back(tempo);
    DialogField custom = Dialog_Field("customTempoText", DialogFieldKind::Text,
                                      "Beats per minute:", Utf8(state_.customTempoText));
    custom.enabled = state_.customTempoEnabled;
    custom.widthChars = 5;
    form.fields.push_back(custom);
    DialogField afterFirst = Dialog_Field("useMetronomeAfterFirst", DialogFieldKind::Check,
                                          "Play the metronome after the first recording",
                                          state_.useMetronomeAfterFirst ? "1" : "0");
    afterFirst.enabled = state_.useMetronomeAfterFirstEnabled;
    form.fields.push_back(afterFirst);
    form.fields.push_back(
        Dialog_Field("minNoteDuration", DialogFieldKind::Label, "", Utf8(state_.minNoteDuration)));
    DialogField play = Dialog_Field("playMetronome", DialogFieldKind::Button, "Hear the Metronome", "");
    play.enabled = state_.playMetronomeEnabled;
    form.fields.push_back(play);
    form.buttons.push_back({kDialogCancel, "Cancel", kDialogCancelled, false});
    // The accepting button's title comes from the state, because the same dialog serves recording,
    // creating and opening.
    form.buttons.push_back({kDialogOk, Utf8(state_.recordTitle), kDialogAccepted, true});
    return form;
  }

  void Take(const DialogField& field) override {
    // Parsed for every field, though just the choice branches use it. Their range tests must stay
    // ahead of the enum casts and the array lookups.
    const int row = std::atoi(field.value.c_str());
    if (field.name == "metre") {
      if (row >= 0 && row <= static_cast<int>(NewSongMetre::kCustom))
        NewSong_ChooseMetre(&state_, static_cast<NewSongMetre>(row));
    } else if (field.name == "sigTop") {
      if (row >= 0 && row < static_cast<int>(std::size(kNewSongTops))) {
        // The model takes a title and not a row, so the row is turned back into its number's text:
        // row 4 of the tops becomes "9".
        NewSong_ChooseSigTop(&state_, Str_Utf8ToUtf16(std::to_string(kNewSongTops[row])));
      }
    } else if (field.name == "sigBottom") {
      if (row >= 0 && row < static_cast<int>(std::size(kNewSongBottoms))) {
        NewSong_ChooseSigBottom(&state_, Str_Utf8ToUtf16(std::to_string(kNewSongBottoms[row])));
      }
    } else if (field.name == "tempo") {
      if (row >= 0 && row <= static_cast<int>(NewSongTempoChoice::kFromPerformance)) {
        NewSong_ChooseTempo(&state_, static_cast<NewSongTempoChoice>(row));
      }
    } else if (field.name == "customTempoText") {
      NewSong_SetCustomTempoText(&state_, Str_Utf8ToUtf16(field.value));
    } else if (field.name == "useMetronomeAfterFirst") {
      NewSong_SetUseMetronomeAfterFirst(&state_, field.value == "1");
    } else if (field.name == "playMetronome") {
      NewSong_PlayMetronome(&state_);
    }
  }

  // Checking and writing are separate steps here, where `NewSong_Record` does both. A refusal at
  // this point comes before `Apply` has written the track's signature or the metronome settings.
  bool Validate() override { return NewSong_CheckRecord(&state_); }
  void Apply() override { NewSong_ApplyRecord(state_); }

 private:
  NewSongDialog state_;
};

// Owns the model beyond the call that opens the dialog; `OpenNewSongDialog` works on a reference
// to it.
std::unique_ptr<NewSongModel> g_NewSongSlot;

}  // namespace

int32_t OpenNewSongDialog() {
  NewSongModel& model = Dialog_NewInSlot(g_NewSongSlot);
  // `NewSongResult` is read after the run, because `NewSong_ApplyRecord` sets it on acceptance. A
  // cancelled run returns 0 explicitly, so a 2 left by an earlier run is not reported again.
  return Dialog_RunModel(model) == kDialogAccepted ? NewSongResult : 0;
}

int32_t RunNewSongDialog(int32_t mode, bool allowPerformanceTempo) {
  // Both globals are inputs of the dialog and have to be in place before it opens and loads its
  // state.
  InstDialogMode = mode;
  NewSongAllowPerformanceTempo = allowPerformanceTempo ? 1 : 0;
  return OpenNewSongDialog();
}
