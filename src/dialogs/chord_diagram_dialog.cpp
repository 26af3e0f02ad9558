// The chord sheet's model and opener (chord_diagram_dialog.h).
#include "dialogs/chord_diagram_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/drawing/drawing.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_zoom_state.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Edits the chord symbol and the string diagram of the chord item being edited in the score. The
// symbol's flag and indices live in the model, while the frets live in this shared frame, which
// the drawing, the clicks and Apply all use. Load clears and refills the frame, then measures the
// diagram so that clicks can be placed. Changes stay in the model and the frame until Apply, which
// looks the item up again, writes both halves into it and commits.
uint8_t g_ChordGuitarFrame[kGuitarFrameBytes] = {};

namespace {

std::unique_ptr<ChordDiagramDialogModel> g_ChordDiagramDialogSlot;

// The texts of the message keys "<prefix>0".."<prefix>count-1".
std::vector<std::string> KeyTexts(const char* prefix, int count) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i)
    texts.push_back(Str_Utf16ToUtf8(Dialog_KeyText((prefix + std::to_string(i)).c_str(), 256)));
  return texts;
}

// Row 0 is "none" and row n is fret n, so the 16 row indices 0..15 are stored unchanged as byte 0
// of the frame.
std::vector<std::string> BaseFretRows() {
  std::vector<std::string> rows = {"none"};
  for (int fret = 1; fret <= kChordHighestBaseFret; ++fret) rows.push_back(std::to_string(fret));
  return rows;
}

// The edited object when it is a chord item.
uint8_t* EditedChordItem() {
  uint8_t* object = ScoreEditedObject();
  // A payload offset of 0 marks an object that is no chord item; callers then get null, as they do
  // with no edited object.
  return object != nullptr && ChordText_PayloadOffset(object) != 0 ? object : nullptr;
}

// Lays the diagram out for the view's size without drawing, so that clicks find the strings
// before the view is first drawn (and where no view is drawn at all).
void MeasureDiagram(bool enabled) {
  host::draw::Context* shown = Gdi_GetCurrentContext();
  Gdi_SetCurrentContext(nullptr);
  // The bounds go in as top, left, bottom, right, so the height comes before the width. A height
  // of 144 gives a spacing of 144 * 13 / 6 / 16 = 19.5 pixels and a nut 34.125 pixels below the
  // top.
  DrawChordDiagram(0, 0, kChordDiagramHeightPx, kChordDiagramWidthPx, g_ChordGuitarFrame, enabled);
  Gdi_SetCurrentContext(shown);
}

// Gives -1 for an index outside 0..count-1, which callers ignore, keeping the old choice. Text
// without digits reads as 0, the first row.
int IndexIn(const DialogField& field, int count) {
  const int index = std::atoi(field.value.c_str());
  return index >= 0 && index < count ? index : -1;
}

}  // namespace

void ChordDiagramDialogModel::Load() {
  newItem = ScoreNewItemFlag();
  // The frame outlives each sheet, so without clearing it an item lookup that fails would leave
  // the previous sheet's frets showing.
  std::memset(g_ChordGuitarFrame, 0, sizeof g_ChordGuitarFrame);
  if (const uint8_t* object = EditedChordItem()) {
    showSymbol = ChordText_ShowsSymbol(object);
    // Stored indices above the offered lists fall back to the last row: a root of 20 becomes 16.
    root = std::min(ChordText_GetRoot(object), kChordKeyCount - 1);
    type = std::min(ChordText_GetType(object), kChordTypeCount - 1);
    bass = std::min(ChordText_GetBass(object), kChordKeyCount - 1);
    showDiagram = ChordText_ShowsDiagram(object);
    ChordText_GetFrets(object, g_ChordGuitarFrame);
  }
  MeasureDiagram(showDiagram);
}

DialogForm ChordDiagramDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("ChordDiagramDialog", "Chord", host::ui::DialogMode::Sheet, 300);
  const std::vector<std::string> keys = KeyTexts("CHORDKEY_", kChordKeyCount);
  auto choice = [&](const char* name, const char* label, int index, const std::vector<std::string>& rows,
                    bool enabled) {
    DialogField field =
        host::ui::DialogField_Make(name, DialogFieldKind::Choice, label, std::to_string(index), rows);
    // A switched-off half is only disabled; its values stay in the model and return when the box
    // is checked again.
    field.enabled = enabled;
    return field;
  };
  form.fields.push_back(host::ui::DialogField_Make("showChordSymbol", DialogFieldKind::Check,
                                                   "Show chord symbol", showSymbol ? "1" : "0"));
  form.fields.push_back(choice("key", "Root", root, keys, showSymbol));
  form.fields.push_back(
      choice("type", "Chord type", type, KeyTexts("CHORDTYPE_", kChordTypeCount), showSymbol));
  // Must follow "key": TakeAll goes through the fields in order, and a changed root overwrites the
  // bass. This field then puts the chosen bass back.
  form.fields.push_back(choice("bass", "Bass", bass, keys, showSymbol));
  form.fields.push_back(host::ui::DialogField_Make("showChordDiagram", DialogFieldKind::Check,
                                                   "Show chord diagram", showDiagram ? "1" : "0"));
  DialogField diagram = host::ui::DialogField_Make("diagram", DialogFieldKind::Drawing, "", "");
  diagram.widthPx = kChordDiagramWidthPx;
  diagram.heightPx = kChordDiagramHeightPx;
  form.fields.push_back(diagram);
  form.fields.push_back(
      choice("fretScroll", "Base fret", g_ChordGuitarFrame[0], BaseFretRows(), showDiagram));
  // A chord item just placed stays: its sheet can only be accepted.
  if (newItem) {
    form.buttons.push_back({kDialogOk, "OK", kDialogAccepted, true});
  } else {
    Dialog_AddOkCancel(form);
  }
  return form;
}

// A root is taken only when it differs from the current one. OK takes every choice again, so
// without that test a chord with root 3 and bass 7 would lose its separate bass.
void ChordDiagramDialogModel::Take(const DialogField& field) {
  if (field.name == "showChordSymbol") {
    showSymbol = field.value == "1";
  } else if (field.name == "showChordDiagram") {
    showDiagram = field.value == "1";
  } else if (field.name == "key") {
    // The bass follows the root; it can be changed afterwards.
    if (const int index = IndexIn(field, kChordKeyCount); index >= 0 && index != root) root = bass = index;
  } else if (field.name == "type") {
    if (const int index = IndexIn(field, kChordTypeCount); index >= 0) type = index;
  } else if (field.name == "bass") {
    if (const int index = IndexIn(field, kChordKeyCount); index >= 0) bass = index;
  } else if (field.name == "fretScroll") {
    // The count is one more than the highest fret because row 0 means no base fret.
    if (const int index = IndexIn(field, kChordHighestBaseFret + 1); index >= 0)
      g_ChordGuitarFrame[0] = static_cast<uint8_t>(index);
  } else if (field.name == "diagram") {
    const std::size_t comma = field.value.find(',');
    if (comma == std::string::npos) return;
    // The value is "x,y", and atoi stops at the comma. At height 144, "60,40" falls on string
    // index 2 in fret space 1, so byte 3 of the frame becomes 1.
    ChordDiagramClick(std::atoi(field.value.c_str()), std::atoi(field.value.c_str() + comma + 1),
                      g_ChordGuitarFrame);
  }
}

void ChordDiagramDialogModel::Apply() {
  uint8_t* object = EditedChordItem();
  if (object == nullptr) return;
  // Symbol and frets must both be in the edited object before the commit below. They are written
  // even when their half is switched off, together with its flag.
  ChordText_SetSymbol(object, showSymbol, root, type, bass);
  ChordText_SetFrets(object, showDiagram, g_ChordGuitarFrame);
  CommitEditedObject(!newItem, false, true, true, false);
  Window_Invalidate(g_ScoreZoom.scoreWindow);
}

void ChordDiagramDialogModel::DrawField(const DialogForm& form, const std::string& fieldName,
                                        host::draw::Context& context, int width, int height) {
  (void)form;
  if (fieldName != "diagram") return;
  host::draw::Context* shown = Gdi_GetCurrentContext();
  Gdi_SetCurrentContext(&context);
  // Drawing also stores the metrics anew, so later clicks are tested against the size really
  // drawn. The previous context is put back afterwards for whoever was drawing before.
  DrawChordDiagram(0, 0, height, width, g_ChordGuitarFrame, showDiagram);
  Gdi_SetCurrentContext(shown);
}

int OpenChordDiagramDialog() { return Dialog_RunModel(Dialog_NewInSlot(g_ChordDiagramDialogSlot)); }

void TLResetChordDiagramDialogForTests() {
  g_ChordDiagramDialogSlot.reset();
  std::memset(g_ChordGuitarFrame, 0, sizeof g_ChordGuitarFrame);
  // Zeroes the spacings too, so clicks are refused until the next drawing or Load measures the
  // diagram.
  TLResetChordDiagramViewForTests();
}
