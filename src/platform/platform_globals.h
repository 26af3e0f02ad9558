// Process-wide records of the platform layer, declared together. Each record's type and the
// functions that keep it live in the topic header named beside it (a type that a declaration here
// needs whole lives in a record-only header included below); code that reads or changes a
// record goes through those functions wherever they exist.
//
// `Platform_ResetGlobals` (platform_reset.cpp) puts every record here (and the key map, the message tables
// and the null-event table, and the window layer: windows, slots, extents, hooks, drag state, cursors) back
// to its start-up state, so that each test starts from a known state.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "platform/input/cursor_ref.h"
#include "platform/tasks/mutex_handle.h"
#include "platform/windows/window_handle.h"

struct FolderRoots;        // folders.h
struct VelmorinRecord;     // folders.h
struct RegStoreRecord;     // preferences.h
struct SysServicesRecord;  // system_services.h
struct GdiState;           // drawing.h
struct FontHandles;        // drawing.h
struct IntRect;            // shapes.h
struct CircleTables;       // shapes.h
struct WaveExtent;         // windows.h
struct WindowScroll;       // windows.h
struct Hooks;              // hooks.h

// Folders (folders.h): the folder roots of this program, set by `File_InitFolderPaths`.
extern FolderRoots g_FolderRoots;
// Whether "crash_check.log" already existed when File_CheckCrashMarker ran (the last run of the
// application did not end normally, or never deleted it).
extern bool g_FileCrashMarkerFound;
// The external notation application found from its setting.
extern VelmorinRecord g_Velmorin;

// Messages (messages.h): the default message-file handle that callers pass to `Msg_Lookup`: 0,
// never changed. The lookup does not use it.
extern std::int32_t g_MsgDefaultFile;

// Null events (null_events.h): the process-wide wildcard values (99 after `Event_InitHandlers`).
extern std::intptr_t g_NullEventWildcardWindow;
extern std::int32_t g_NullEventWildcardIcon;

// Preferences (preferences.h): this program's settings held in memory and the suites read
// beside them.
extern RegStoreRecord g_RegStore;

// System services (system_services.h): the hooks and counters of the desktop services.
extern SysServicesRecord g_SysServices;

// Processor and memory figures (tasks.h): set once at start-up by `Sys_GetProcessorInfo` and
// `Sys_GetMemoryMB`, then only read. Defaults: 1 physical core, 1 logical core, 2500 MHz, 0 MiB.
extern std::int32_t g_SysPhysicalCores;
extern std::int32_t g_SysLogicalCores;
extern std::int32_t g_SysProcessorMHz;
extern std::int32_t g_SysMemoryMB;

// Drawing (drawing.h): the colour table and the screen palette.
constexpr int kColourTableSize = 96;
constexpr int kScreenPaletteSize = 256;
extern RGBColor ColourTable[kColourTableSize];      // filled by Gdi_InitColourScheme
extern RGBColor ScreenPalette[kScreenPaletteSize];  // filled by Gdi_InitGraphics

// Drawing (drawing.h): the drawing layer's state.
extern GdiState g_Gdi;

// Drawing (drawing.h): the font handles.
extern FontHandles g_FontHandles;

// Shapes (shapes.h): the circle tables.
extern CircleTables g_CircleTables;

// Windows (windows.h): the extents and scroll positions of the fixed windows.
extern IntRect g_OutputExtent;  // top = y1, left = x0, bottom = -y0, right = x1 (16-bit values)
extern IntRect g_ScannedExtent;
extern IntRect g_InkmarksExtent;
extern WaveExtent g_WaveExtent;
extern WindowScroll g_OutputScroll;
extern WindowScroll g_ScannedScroll;
extern float g_WaveScrollX;
extern std::int32_t g_WaveScrollY;
extern std::int32_t g_WaveScrollMaxX;  // 2480 until first computed

// Scroll bars (scroll_bars.h): the scanned-page window's zoom percentage (100 at start).
extern std::int32_t g_ScannedZoomPercent;

// Window table (window_table.h): set by the shell while it creates and first places the score
// and waveview windows. The window slots stay in window_table.h, beside the handle type.
extern bool g_WindowsBeingCreated;

// Window table (window_table.h): the window slots the engine compares handles against.
extern HWND g_OutputWindow;     // score window; pseudo-id 1 until created
extern HWND g_ScannedWindow;    // scanned-page window; 2
extern HWND g_WaveWindow;       // wave window; 3
extern HWND g_InkmarksWindow;   // 4
extern HWND g_PageImageWindow;  // shares the output window's horizontal scroll; 0
extern HWND g_ViewPagesWindow;  // 0
extern HWND g_KeypadWindow;     // 0
extern HWND g_MeterWindow;      // 0
// Two tool-window slots the click dispatcher serves; nothing fills them in this program.
extern HWND g_ToolWindow1;
extern HWND g_ToolWindow2;

// The emulated dialogs' handles (one per dialog of the Wimp-style dialog set). Every dialog of
// this program is a platform dialog, so they stay 0.
inline constexpr int kEmulatedDialogCount = 24;
extern HWND g_EmulatedDialogs[kEmulatedDialogCount];

// The window being ordered out while the twin of a shown window is hidden, else 0.
extern HWND g_WindowBeingHidden;

// Cursors (cursors.h): the slot table, filled once at start-up by `Cursor_LoadAll`.
extern CursorRef g_Cursors[kCursorSlots];

// Input events (input_events.h): the lock the drag callbacks run under, so that background work
// does not change the document during a drag step. No reset: once made, the lock lives until the
// program ends.
extern MutexHandle g_EngineMutex;

// Drag state (drag_state.h): the press a drag may start from and whether a drag runs, with its
// callbacks. `Input_ResetForTests` clears it.
struct DragState;
extern DragState g_Drag;

// Hooks (hooks.h): the one table through which the engine, the window layer and the drop model
// call up into the program, installed by the shell at start-up.
extern Hooks g_Hooks;

// Puts every record above (the engine's lock aside), the key map, the message tables and the null-event table
// back to their start-up state. Main thread, with no background task running.
void Platform_ResetGlobals();

// The platform's one reset for tests (platform_reset.cpp): `Platform_ResetGlobals`, the file
// buffer table, the font and drawing layers, the headless UI and the power holds of the host
// layer, and the stand-ins' call log. Main thread, with no background task running.
void ResetPlatformGlobals();
