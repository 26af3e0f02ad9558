// The instrument chooser's model (instrument_chooser.h): the family and instrument lists read
// from the message tables, the opening by mode, and the accept that writes the chosen name back.
#include "dialogs/instrument_chooser.h"

#include <algorithm>
#include <array>

#include "dialogs/dialog_texts.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_setup_dialog.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "song/document_record.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_editing.h"
#include "song/undo_store.h"
#include "waveview/view_control.h"

int32_t InstDialogMode = 0;
int32_t InstrumentNameLanguage = 0;
int32_t InstDialogSection = 0;
TCHAR ChosenInstrumentName[kTLNameUnits] = {};

namespace {

// Room for one list as the message tables give it; a longer one is read up to here.
constexpr int kListUnits = 32768;
// Families the section texts name at most.
constexpr size_t kMaxSections = 9;
constexpr int kLanguageGerman = 1;
constexpr int kLanguageItalian = 4;

// The record marks of the lists (score_instruments.strings): the end of a record, a two-unit code
// after it, and the two-unit mark that ends a family.
constexpr TCHAR kRecordEnd = 1;
constexpr TCHAR kCodeMark = 2;
constexpr TCHAR kSectionEnd = 3;

int NormalLanguage(int language) {
  return language == kLanguageGerman || language == kLanguageItalian ? language : 0;
}

const char* LanguageSuffix(int language) {
  if (language == kLanguageGerman) return "D";
  if (language == kLanguageItalian) return "I";
  return "";
}

// The whole text of a list key (zeros inside kept); empty when the tables lack it.
std::vector<TCHAR> ListUnits(const std::string& key) {
  std::vector<TCHAR> units(kListUnits, 0);
  Msg_LookupKey(key.c_str(), units.data(), kListUnits - 1);
  const std::u16string keyText(key.begin(), key.end());
  if (std::u16string(units.data()) == keyText) return {};
  return units;
}

// The family names: each name ends at a record end (or a zero); an empty name ends the text.
std::vector<std::u16string> SectionNames(int language) {
  const std::vector<TCHAR> units = ListUnits(std::string("insttypetext") + LanguageSuffix(language));
  std::vector<std::u16string> names;
  size_t at = 0;
  while (at < units.size() && units[at] != 0 && names.size() < kMaxSections) {
    std::u16string name;
    while (at < units.size() && units[at] > kSectionEnd) name.push_back(units[at++]);
    names.push_back(name);
    if (at < units.size() && units[at] != 0) ++at;
  }
  return names;
}

// The first names of the entries of family `section`: the families before it are skipped by
// their end marks; the list ends at a zero in place of a name or at the end of its units.
std::vector<std::u16string> InstrumentNames(int language, int section) {
  const std::vector<TCHAR> units = ListUnits(std::string("instrtext") + LanguageSuffix(language));
  std::vector<std::u16string> names;
  int family = 0;
  size_t at = 0;
  while (at < units.size() && units[at] != 0) {
    if (units[at] == kSectionEnd || units[at] == kCodeMark) {
      if (units[at] == kSectionEnd && family++ == section) break;
      at += 2;
      continue;
    }
    if (units[at] == kRecordEnd) {
      ++at;
      continue;
    }
    std::u16string name;
    while (at < units.size() && units[at] > kSectionEnd) name.push_back(units[at++]);
    // The record's further texts (abbreviation, other names) up to its end.
    while (at < units.size() && units[at] != kRecordEnd) ++at;
    if (family == section && !name.empty()) names.push_back(name);
  }
  return names;
}

void ListInstruments(InstrumentChooser* dialog) {
  dialog->instrumentRows = InstrumentNames(dialog->language, InstDialogSection);
  dialog->selectedInstrument = -1;
}

void ListSections(InstrumentChooser* dialog) {
  dialog->sectionRows = SectionNames(dialog->language);
  const int last = static_cast<int>(dialog->sectionRows.size()) - 1;
  InstDialogSection = std::clamp(InstDialogSection, 0, std::max(last, 0));
  dialog->selectedSection = last >= 0 ? InstDialogSection : -1;
  ListInstruments(dialog);
}

bool HasTrack(int32_t track) { return track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount; }

int32_t FirstMarkedTrack() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTrackMarks[t] != 0) return static_cast<int32_t>(t);
  }
  return -1;
}

std::u16string TrackInstrument(int32_t track) {
  return HasTrack(track) ? std::u16string(g_TLTracks[track].instrumentName) : std::u16string();
}

// The name field's text as accepted: at most 127 units, control characters taken out.
void TakeChosenName(const std::u16string& field) {
  std::u16string name = field.substr(0, kTLNameUnits - 1);
  std::erase_if(name, [](char16_t c) { return c <= 31; });
  Str_CopyPadded(ChosenInstrumentName, name.c_str(), kTLNameUnits);
}

}  // namespace

void InstChooser_Load(InstrumentChooser* dialog) {
  *dialog = InstrumentChooser{};
  dialog->language = NormalLanguage(InstrumentNameLanguage);
  ListSections(dialog);
  // The score's staff slots: slot 0 is the layout stream, so the staves are slots 1 .. count - 1
  // and a new staff takes the number `slotCount`.
  const int32_t slotCount = g_StaffCount;
  switch (InstDialogMode) {
    case kInstModeStaff:
      if (InstSetupCurrentRow < slotCount - 1) {
        dialog->name = g_ScoreDocument.staffNames[InstSetupCurrentRow + 1];
        dialog->acceptTitle = Dialog_Text("INST_RENAME");
      } else {
        dialog->acceptTitle = Dialog_Text("INST_CREATE");
        dialog->name =
            Dialog_Text("INST_STAVE") + Dialog_Text("MGS_space") + Str_Utf8ToUtf16(std::to_string(slotCount));
      }
      break;
    case kInstModeCurrentTrack:
    case kInstModeSelectedTracks:
      dialog->name =
          TrackInstrument(InstDialogMode == kInstModeCurrentTrack ? g_TLCurrentTrack : FirstMarkedTrack());
      dialog->acceptTitle = Dialog_Text("INST_RENAME");
      dialog->cancelTitle = Dialog_Text("INST_CANCEL");
      break;
    default: {
      static constexpr std::array<const char*, 3> kTitles = {"INST_RECORD", "INST_CREATE", "INST_OPEN"};
      const int index = std::clamp(InstDialogMode - kInstModeRecordTrack, 0, 2);
      dialog->acceptTitle = Dialog_Text(kTitles[static_cast<size_t>(index)]);
      const bool emptySong = g_TLTrackCount == 0;
      dialog->cancelTitle = Dialog_Text(emptySong ? "INST_BACK" : "INST_CANCEL");
      dialog->setAsDefaultShown = emptySong;
      dialog->setAsDefault = emptySong && g_TLSameInstrumentAllTracks != 0;
      break;
    }
  }
  if (dialog->cancelTitle.empty()) dialog->cancelTitle = Dialog_Text("INST_CANCEL");
}

void InstChooser_SelectSection(InstrumentChooser* dialog, int row) {
  if (row < 0 || row >= static_cast<int>(dialog->sectionRows.size())) return;
  InstDialogSection = row;
  dialog->selectedSection = row;
  ListInstruments(dialog);
}

void InstChooser_SelectInstrument(InstrumentChooser* dialog, int row) {
  if (row < 0 || row >= static_cast<int>(dialog->instrumentRows.size())) return;
  dialog->selectedInstrument = row;
  dialog->name = dialog->instrumentRows[static_cast<size_t>(row)];
}

void InstChooser_SetLanguage(InstrumentChooser* dialog, int language) {
  dialog->language = NormalLanguage(language);
  InstrumentNameLanguage = dialog->language;
  InstDialogSection = 0;
  ListSections(dialog);
}

void InstChooser_Accept(InstrumentChooser* dialog) {
  TakeChosenName(dialog->name);
  switch (InstDialogMode) {
    case kInstModeStaff:
      RenameInstrumentStaff(ChosenInstrumentName);
      return;
    case kInstModeCurrentTrack:
    case kInstModeSelectedTracks:
      if (!TLStoreUndoStep(nullptr, 0, -1) && TLLastUndoStoreFailed()) return;
      Str_CopyPadded(g_TLDefaultInstrument, ChosenInstrumentName, kTLNameUnits);
      if (InstDialogMode == kInstModeSelectedTracks) {
        SetSelectedTracksInstrument(ChosenInstrumentName);
      } else {
        TLSetTrackInstrument(ChosenInstrumentName, 0, 1);
      }
      break;
    default:
      if (g_TLTrackCount == 0) SetSameInstrumentAllTracks(dialog->setAsDefault);
      if (!TLStoreUndoStep(nullptr, 0, -1) && TLLastUndoStoreFailed()) return;
      Str_CopyPadded(g_TLDefaultInstrument, ChosenInstrumentName, kTLNameUnits);
      break;
  }
  SetProjectModified(0, -1);
  RefreshWaveview();
  InstDialogMode = kInstModeStaff;
}
