// Small system services: opening an address or a file in its default application, the alert
// sound, the microphone permission, the model of files dropped on the document windows, and a
// few numeric helpers.
//
// Global record: g_SysServices (below), written only by the functions of this header; tests
// call Sys_ResetForTests. Everything runs on the main thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/text/tchar.h"

// ---- Opening addresses and files ------------------------------------------------------------

// Starts a program with exactly these arguments (argv[0] is the program, searched on PATH),
// without waiting for it and never through a shell. True when it was started.
using SysSpawnFunction = bool (*)(const std::vector<std::string>& argv);

// The arguments Shell_Open starts: "xdg-open" and one further argument. A text that begins with
// "https:", "http:" or "file:" is a web address whose spaces become "%20"; any other text is a
// local file path, made absolute against the current folder (so it can never be read as an
// option). Empty when the text is null or empty.
std::vector<std::string> Shell_OpenArguments(const TCHAR* text);

// Starts the program through the spawn function of g_SysServices (the host's posix_spawn when
// none is set): true when it was started.
bool Sys_Spawn(const std::vector<std::string>& argv);

// Opens the text (an address or a file path, see Shell_OpenArguments) with the desktop's
// default application through the spawn function of g_SysServices. Failures are not reported.
void Shell_Open(const TCHAR* text);

// ---- Alert sound ----------------------------------------------------------------------------

// The alert sound: the display's beep when a window system is open, else the terminal bell on
// a terminal. Counted in g_SysServices.beepCount.
void Sys_Beep();

// ---- Microphone permission ------------------------------------------------------------------

enum class SysMicrophonePermission { kNotDetermined, kRestricted, kDenied, kGranted };

// Called before recording starts. Granted: true. Not yet determined: the question goes to the
// user (the answer arrives later at Sys_MicrophoneAccessAnswered) and `valueWhileAsking` is
// returned. Restricted or denied: the error text of "ER_micrestrict" or "ER_micdenied" is shown
// through ReportError, and false. This host always grants access.
bool Sys_CheckMicrophoneAccess(bool valueWhileAsking);

// The user's answer to the question: when access was refused, the text of "ER_micdenied" goes
// to ReportError (which shows it only on the main task).
void Sys_MicrophoneAccessAnswered(bool granted);

// ---- Dropped files --------------------------------------------------------------------------

// A drag that enters or is dropped on a document window, as the window system reports it.
struct FileDropDrag {
  bool sourceAllowsCopy = false;          // the drag's source offers the copy operation
  std::vector<std::u16string> fileNames;  // file names on the pasteboard (file addresses are
                                          // given here as their paths)
  bool hasAddresses = false;              // the pasteboard holds other addresses (URLs)
};

inline constexpr int kFileDropNone = 0;
inline constexpr int kFileDropCopy = 4;

// 4 (copy, shown with the copy cursor) when the source allows copying and the drag holds file
// names or addresses; else 0.
int FileDrop_CheckDrag(const FileDropDrag& drag);

// Brings the program to the front, offers each dropped file name in turn to the open-file queue
// until the queue reports itself full, records whether more than one file was queued, then
// opens the queue (the drop model's entries of `g_Hooks`, hooks.h). Always true. Does nothing but return true
// while no queue is attached.
bool FileDrop_OpenFiles(const FileDropDrag& drag);

// ---- Main window and system ----------------------------------------------------------------

// Sets the label of the main window's record toolbar button (null: empty); the toolbar shows
// `Sys_RecordButtonLabel`.
void Sys_SetRecordButtonLabel(const TCHAR* label);
const std::u16string& Sys_RecordButtonLabel();

// Queues the waveform window's vertical extent update (`g_Hooks`
// `updateWaveviewVerticalExtent`; nothing while it is empty) on the main queue and returns without waiting
// for it. Any thread: it exists to move that work off a background task.
void Sys_QueueWaveviewExtentUpdate();

// Whether the running system is at least version major.minor: the version numbers the engine
// asks about are those of another system, which every Linux system counts as meeting; true.
bool Sys_VersionAtLeast(int major, int minor);

// ---- Numbers --------------------------------------------------------------------------------

// The value limited to 1..127 (MIDI note data bytes).
int Int_ClampVelocity(int value);

// a when b <= a, else b (b when either is not a number).
float FloatMax(float a, float b);
// a when a < b, else b (b when equal or either is not a number).
float FloatMin(float a, float b);
double DoubleMax(double a, double b);
double DoubleMin(double a, double b);

// ---- Global record --------------------------------------------------------------------------

struct SysServicesRecord {
  // Starts Shell_Open's program; the host's posix_spawn when null.
  SysSpawnFunction spawn = nullptr;
  // The microphone permission of this host; always granted when null.
  SysMicrophonePermission (*microphonePermission)() = nullptr;
  std::atomic<int> beepCount{0};
  std::u16string recordButtonLabel;
};

// Puts g_SysServices back to its start-up state.
void Sys_ResetForTests();
