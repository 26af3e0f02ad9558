// Transfers to the external notation application, and opening a file or folder with its default
// application.
//
// The external notation application is the program the "External notation application" setting
// names by an argv template ("velmorin %f"): it is started with the transfer file as one argument,
// never through a shell. A running instance of it (this user's) is brought in front first; it then
// receives the file as a desktop application receives a second start's files.
//
// Global records: none. Main task only.
#pragma once

#include <string>
#include <vector>

#include "platform/text/tchar.h"

// The arguments that start the application of `argvTemplate` on `file`: the template's words,
// each "%f" within a word replaced by the file (so the file stays one argument whatever it
// holds), the file added as the last argument when no word names it. Empty for an empty template.
std::vector<std::string> NotationApplicationArguments(const std::u16string& argvTemplate,
                                                      const std::string& file);

// Saves the open score into the "Transfers" folder (as a backup-form score file, named by the
// leaf of the score's path, at the application's transfer format version), brings a running
// instance of the external notation application in front and starts it on the file. Nothing
// without score pages. Not configured or not found: "ER_vqseen"; the start failed: "ER_vqlerr".
void SendScoreToVelmorin();

// Opens a file or folder with the desktop's default application.
void OpenFileInDefaultApp(const TCHAR* path);
