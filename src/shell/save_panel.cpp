// The save commands, the save panel's run and the hand-over of the chosen path to the writer of
// its format; the open panel.
#include "shell/save_panel.h"

#include <string>

#include "export/musicxml_export.h"
#include "export/niff_export.h"
#include "export/score_midi_export.h"
#include "host/file_panels.h"
#include "platform/files/files.h"
#include "platform/input/cursors.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "shell/busy_progress.h"
#include "shell/open_queue.h"
#include "shell/save_panel_options.h"
#include "shell/shell_globals.h"
#include "shell/track_exports.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/song_state.h"

// Nonzero while a save or an open panel is up. Both panels test and set this one flag, so neither
// can start over the other.
uint8_t SavePanelRunningFlag = 0;
// The command of the last save panel request that was not refused for a panel already up. It is
// set before the test for a score, so it changes even when that test then stops the panel.
int32_t CurrentSaveCommand = 0;

namespace {

// These commands need a score with pages. The export of the tracks as MusicXML is not among them,
// since it works from the tracks.
bool IsScoreCommand(int command) {
  return command == kSaveScoreCommand || command == kSaveScoreAsCommand || command == kExportScoreXmlCommand;
}
bool IsProjectCommand(int command) {
  return command == kSaveProjectCommand || command == kSaveProjectAsCommand;
}

// The formats of a command, in the pop-up's order.
void AddFormats(QMSavePanelWrapper& wrapper, int command) {
  if (command == kSaveScoreCommand || command == kSaveScoreAsCommand) {
    wrapper.addFileFilter("opt", "FILE_TYPE_S");
    wrapper.addFileFilter("mid", "FILE_TYPE_MIDI");
    wrapper.addFileFilter("xml", "FILE_TYPE_MXML");
    wrapper.addFileFilter("nif", "FILE_TYPE_NIFF");
  } else if (command == kExportScoreXmlCommand || command == kExportTracksXmlCommand) {
    wrapper.addFileFilter("xml", "FILE_TYPE_MXML");
  } else if (IsProjectCommand(command)) {
    wrapper.addFileFilter("qtl", "FILE_TYPE_QTL");
    wrapper.addFileFilter("mid", "FILE_TYPE_MIDI");
    // A song that is one audio track is offered only the project and MIDI formats here.
    if (!SongIsOneAudioTrack()) {
      wrapper.addFileFilter("xml", "FILE_TYPE_MXML");
      wrapper.addFileFilter("nif", "FILE_TYPE_NIFF");
      wrapper.addFileFilter("opt", "FILE_TYPE_S");
    }
  }
}

// Returns the setting itself, not a copy: `RunSavePanel` reads the starting folder through it and
// later assigns the chosen one. Only the project commands use the project folder; the export of
// the tracks shares the score's.
std::u16string& FolderOf(int command) {
  return IsProjectCommand(command) ? g_ShellSettings.tlSaveDirectory : g_ShellSettings.saveDirectory;
}

// Whether the path's extension is `extension`; ".musicxml", the other usual extension of
// MusicXML files, counts as "xml".
bool SameExtension(const std::u16string& path, const char16_t* extension) {
  const std::size_t slash = path.find_last_of(u'/');
  const std::size_t dot = path.find_last_of(u'.');
  // A dot before the last slash belongs to a folder name, so "/songs.v2/take" has no extension.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return false;
  const TCHAR* given = path.c_str() + dot + 1;
  if (Str_ICompare(given, extension) == 0) return true;
  // This works one way only: a path ending in "musicxml" passes for "xml", but asking for
  // "musicxml" does not accept "xml".
  return Str_ICompare(extension, u"xml") == 0 && Str_ICompare(given, u"musicxml") == 0;
}

// The chosen path (the file system's bytes) with the extension the panel allows: a name typed
// without it (or with another one) gets the chosen format's, as the platform's save panel does.
std::u16string WithAllowedExtension(const std::string& chosen, const QMSavePanelWrapper& wrapper) {
  std::u16string path = File_FromSystemName(chosen);
  const std::vector<std::string> allowed = wrapper.AllowedExtensions();
  for (const std::string& extension : allowed) {
    if (SameExtension(path, Str_Utf8ToUtf16(extension).c_str())) return path;
  }
  // The extension is appended, never swapped: with "mid" allowed, "take" becomes "take.mid" and
  // "take.v2" becomes "take.v2.mid". With no allowed extension the path stays as typed.
  if (!allowed.empty()) path += u"." + Str_Utf8ToUtf16(allowed.front());
  return path;
}

// Hands the path to the writer of its format; true when the file was written.
bool WriteChosen(int command, const std::u16string& path, int formatIndex) {
  // Points into `path`, which must stay unchanged while a writer uses it.
  const TCHAR* p = path.c_str();
  if (command == kSaveScoreCommand || command == kSaveScoreAsCommand) {
    // The format is remembered before the writer runs, so it is kept even if the writing fails.
    g_ShellSettings.saveFilter = formatIndex;
    // The extension of the path picks the writer, not the format index, so both must be kept in
    // step when a format is added to `AddFormats`.
    if (SameExtension(path, u"opt")) return WriteScoreFile(p, false, false, false);
    if (SameExtension(path, u"mid")) return ExportScoreMidi(p);
    if (SameExtension(path, u"xml")) return ExportMusicXml(p);
    if (SameExtension(path, u"nif")) return ExportNiff(p);
    return false;
  }
  if (command == kExportScoreXmlCommand || command == kExportTracksXmlCommand) {
    Busy_Begin();
    const bool written = command == kExportScoreXmlCommand ? ExportMusicXml(p) : ExportTracksAsMusicXml(p);
    Busy_End();
    return written;
  }
  if (!IsProjectCommand(command)) return false;
  if (SameExtension(path, u"qtl")) {
    g_ShellSettings.tlSaveFilter = 1;
    return TLSaveProject(p, false, false, false, -1);
  }
  if (SameExtension(path, u"mid")) {
    g_ShellSettings.tlSaveFilter = 2;
    // 2 writes the file with bends and 1 the file of notes; any other value falls back to the file
    // by bars.
    switch (g_ShellSettings.tlSaveTiming) {
      case 2:
        return SaveMidiBendsFile(p);
      case 1:
        return SaveMidiNotesFile(p);
      default:
        return SaveMidiFileByBars(p);
    }
  }
  if (SameExtension(path, u"xml")) {
    Busy_Begin();
    const bool written = ExportTracksAsMusicXml(p);
    Busy_End();
    return written;
  }
  if (SameExtension(path, u"nif")) {
    Busy_Begin();
    const bool written = ExportTracksAsNiff(p);
    Busy_End();
    return written;
  }
  if (SameExtension(path, u"opt")) return SaveTracksAsScoreFile(p);
  return false;
}

}  // namespace

bool SaveByDocumentType(int command) {
  if (command == kSaveScoreCommand) {
    if (g_ScorePageCount <= 0) return false;
    // An empty path means that the score has no file yet, so the panel has to ask for one.
    if (g_ScoreDocument.path[0] != 0) {
      WriteScoreFile(g_ScoreDocument.path, false, false, false);
      return true;
    }
    g_ShellSettings.saveFilter = 1;
    RunSavePanel(command, -1, false);
    return true;
  }
  if (command == kSaveProjectCommand) {
    if (g_TLProjectPath[0] != 0) {
      TLSaveProject(g_TLProjectPath, false, false, false, -1);
      return true;
    }
    g_ShellSettings.saveFilter = 1;
  }
  RunSavePanel(command, -1, false);
  return true;
}

bool RunSavePanel(int command, int32_t, bool) {
  if (SavePanelRunningFlag != 0) return false;
  CurrentSaveCommand = command;
  if (IsScoreCommand(command) && g_ScorePageCount <= 0) return false;
  // The request keeps a pointer to this wrapper, and `WithAllowedExtension` reads it after the
  // panel closes, so it has to live through the whole function.
  QMSavePanelWrapper wrapper(command);
  wrapper.setFileSaveName(command);
  AddFormats(wrapper, command);
  host::ui::FilePanelRequest request;
  request.folder = File_SystemName(FolderOf(command).c_str());
  request.client = &wrapper;
  // The types and titles are parallel lists: the same index in both describes one format.
  for (std::size_t i = 0; i < wrapper.fileTypes().size(); ++i) {
    request.formats.push_back({wrapper.fileTypes()[i], wrapper.titles()[i]});
  }
  // The pop-up and the option view appear only when there is a choice. A single format, as in the
  // MusicXML exports, just fixes the extension. The formats must have been added before this
  // point.
  if (wrapper.fileTypes().size() >= 2) {
    wrapper.LoadOptionView();
    request.formatPopup = true;
    request.optionView = wrapper.optionView();
    wrapper.selectFormat(0);
  } else if (wrapper.fileTypes().size() == 1) {
    wrapper.setAllowedExtension(wrapper.fileTypes().front());
  }
  Cursor_SetArrow();
  // The flag covers just the panel's run; it is down again before the writer starts.
  SavePanelRunningFlag = 1;
  const host::ui::FilePanelResult result = host::ui::RunSavePanel(request);
  SavePanelRunningFlag = 0;
  // A cancelled panel leaves the remembered folder and format as they were.
  if (!result.ok || result.paths.empty()) return false;
  const std::u16string path = WithAllowedExtension(result.paths.front(), wrapper);
  // The folder is remembered even when the writer fails: the user chose it.
  TCHAR folder[kFolderPathUnits] = {};
  // The path is cut to one unit less than the buffer, which leaves room for the ending zero. Only
  // the folder is taken from the cut copy; the writer gets the full path.
  Str_DirectoryName(path.substr(0, kFolderPathUnits - 1).c_str(), folder);
  FolderOf(command) = folder;
  return WriteChosen(command, path, result.formatIndex);
}

bool RunScoreSavePanel(int command) { return RunSavePanel(command, -1, false); }

void RunOpenPanel(int, const TCHAR* folder) {
  if (SavePanelRunningFlag != 0) return;
  host::ui::FilePanelRequest request;
  request.open = true;
  request.folder = File_SystemName(folder != nullptr ? folder : g_ShellSettings.openDirectory.c_str());
  QMSavePanelWrapper wrapper(kOpenCommand);
  for (const auto& [extension, key] : {std::pair<const char*, const char*>{"qtl", "FILE_TYPE_QTL"},
                                       {"aif", "FILE_TYPE_AIFF"},
                                       {"aiff", "FILE_TYPE_AIFF"},
                                       {"mid", "FILE_TYPE_MIDI"},
                                       {"mp3", "FILE_TYPE_MP3"},
                                       {"opt", "FILE_TYPE_S"},
                                       {"wav", "FILE_TYPE_W"}}) {
    wrapper.addFileFilter(extension, key);
  }
  for (std::size_t i = 0; i < wrapper.fileTypes().size(); ++i) {
    request.formats.push_back({wrapper.fileTypes()[i], wrapper.titles()[i]});
  }
  Cursor_SetArrow();
  SavePanelRunningFlag = 1;
  // The callback captures nothing, so it does not depend on the wrapper or the request still
  // existing when it runs.
  host::ui::ShowOpenPanel(request, [](const host::ui::FilePanelResult& result) {
    // Cleared before the test of the result, because a cancelled panel would otherwise block every
    // later one.
    SavePanelRunningFlag = 0;
    if (!result.ok) return;
    // The old queue is dropped only once a choice is confirmed, so cancelling leaves it alone.
    ClearOpenQueue();
    if (!result.paths.empty()) {
      const std::u16string first = File_FromSystemName(result.paths.front());
      TCHAR folder[kFolderPathUnits] = {};
      Str_DirectoryName(first.substr(0, kFolderPathUnits - 1).c_str(), folder);
      g_ShellSettings.openDirectory = folder;
    }
    for (const std::string& chosen : result.paths) {
      bool queued = false;
      bool full = false;
      // The name's own bytes, whatever their encoding: a name that is not UTF-8 still opens.
      QueueFileToOpen(File_FromSystemName(chosen).c_str(), &queued, &full);
      // When the queue is full the remaining names are skipped, and those already queued are still
      // opened.
      if (full) break;
    }
    // The count comes from the queue and not from the list of chosen paths, since not every path
    // need have been queued.
    SetMultipleFilesQueued(OpenQueue.count > 1);
    // A press made before the panel does not turn into a drag.
    Mouse_CancelPendingDrag();
    // Opening comes last, when the whole choice is queued and the flag for several files is set.
    if (OpenQueue.count > 0) OpenFileQueue();
  });
}

void ResetSavePanelForTests() {
  // Only the two globals are reset; the remembered folders and the open queue keep their contents.
  SavePanelRunningFlag = 0;
  CurrentSaveCommand = 0;
}
