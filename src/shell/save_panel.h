// Saving and exporting documents through the save panel, and choosing documents to open through
// the open panel. Every save or export from the menus, the toolbars and the prompts about unsaved
// work is named by a document command (below) and goes through `SaveByDocumentType` (write to the
// document's known file, or ask for one) or `RunSavePanel` (ask for a file). The panel
// (host/file_panels.h) offers the command's formats with a "Format:" pop-up and export options
// (save_panel_options.h), remembers the chosen folder and hands the path, by its extension, to
// the format's writer: the score file, the project, the score's or the tracks' MIDI file, and
// MusicXML of the score or of a score built from the tracks (track_exports.h). NIFF is not
// offered: there is no NIFF writer.
//
// Every writer writes a temporary beside the target and renames it over the target, so saving over a file
// never loses it when the write fails; a failing writer leaves no file at the path but the panel's folder is
// still remembered. A name typed without the chosen format's extension gets it.
//
// Global records (save_panel.cpp): `SavePanelRunningFlag`, `CurrentSaveCommand`; the remembered
// folders and formats are settings (`g_ShellSettings`: "Save Directory", "TL Save Directory",
// "Open Directory", "Save Filter", "TL Save Filter"). Main task only.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "shell/document_commands.h"
#include "shell/shell_globals.h"

// The Save command: 25205 rewrites the score's file when it has one (false, nothing shown, when
// there is no score); 25305 rewrites the project's file when it has one; otherwise, and for every
// other command, the save panel runs. True when a file was written or a panel was run.
bool SaveByDocumentType(int command);
// Runs the save panel for `command` (`track` and `exporting` are not used). Nothing happens while
// a panel is up, and for the score's commands when there is no score. True when the user chose a
// file and its writer wrote it.
bool RunSavePanel(int command, int32_t track, bool exporting);
// `RunSavePanel(command, -1, false)`: the engine's hook for the prompts about unsaved work.
bool RunScoreSavePanel(int command);

// The open command (25101): shows the open panel with the seven types the program opens,
// starting in `folder` (null: the remembered open folder), unless a panel is up. Its choice, in
// the panel's order, goes through the queue of documents to open (open_queue.h), and the folder
// of the first file chosen becomes the remembered open folder.
void RunOpenPanel(int command, const TCHAR* folder);

// Clears the flags above (tests).
void ResetSavePanelForTests();
