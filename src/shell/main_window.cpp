// The main window and its view.
#include "shell/main_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/main_loop.h"
#include "host/sound_files.h"
#include "platform/cursors.h"
#include "platform/drawing.h"
#include "platform/folders.h"
#include "platform/font_layer.h"
#include "platform/platform_globals.h"
#include "platform/system_services.h"
#include "platform/text.h"
#include "platform/window_hooks.h"
#include "platform/windows.h"
#include "render/score_zoom.h"
#include "score/score_view.h"
#include "shell/open_queue.h"
#include "shell/shell_globals.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"

namespace {

constexpr int kMaxColumns = 8192;
constexpr std::int64_t kFramesPerColumn = 256;
constexpr int kHeaderHeight = 28;

struct Column {
  float low = 0;
  float high = 0;
};

struct MainWindowState {
  HWND window = 0;
  std::string path;
  std::string summary;
  std::vector<Column> columns;
};
MainWindowState g_Main;

// The smallest and largest sample of each column of frames, over every channel.
std::vector<Column> ReadEnvelope(const std::string& path) {
  host::SoundFileReader reader;
  if (!reader.Open(path)) return {};
  const host::SoundFileInfo info = reader.Info();
  const std::int64_t perColumn =
      std::max<std::int64_t>(kFramesPerColumn, (info.frames + kMaxColumns - 1) / kMaxColumns);
  std::vector<Column> columns;
  std::vector<float> block(static_cast<std::size_t>(perColumn * info.channels));
  for (;;) {
    const std::int64_t got = reader.ReadFloat(block.data(), perColumn);
    if (got <= 0 || columns.size() >= static_cast<std::size_t>(kMaxColumns)) break;
    Column column;
    for (std::int64_t i = 0; i < got * info.channels; ++i) {
      column.low = std::min(column.low, block[static_cast<std::size_t>(i)]);
      column.high = std::max(column.high, block[static_cast<std::size_t>(i)]);
    }
    columns.push_back(column);
  }
  return columns;
}

void DrawText(int x, int y, const std::string& text) {
  const std::u16string wide = Str_Utf8ToUtf16(text);
  Font_DrawString(x, y, wide.c_str());
}

// The view: a header line with the document's summary, then the envelope scrolled by the wave
// window's horizontal offset. Device rows grow downwards; the drawing layer's y grows upwards.
void DrawMainWindow(int width, int height) {
  Gdi_SetColour(Gdi_RGB(250, 250, 246));
  Gdi_FillRect(0, -height, width, height, nullptr);
  Gdi_SetColour(g_ColourPaleBlue);
  Gdi_FillRect(0, -kHeaderHeight, width, kHeaderHeight, nullptr);
  Gdi_SetColour(g_ColourNearBlack);
  Font_SelectUIFont(1);
  if (g_Main.summary.empty()) {
    DrawText(10, 19, "Melograver");
    Font_SelectUIFont(0);
    DrawText(10, kHeaderHeight + 40,
             "Drop an audio file, a MIDI file, a project or a score here to open it.");
    return;
  }
  DrawText(10, 19, g_Main.summary);
  const int middle = kHeaderHeight + (height - kHeaderHeight) / 2;
  const double amplitude = std::max(1, (height - kHeaderHeight) / 2 - 10);
  Gdi_SetColour(g_ColourDarkGrey);
  Gdi_FillRect(0, -middle, width, 1, nullptr);
  Gdi_SetColour(g_ColourDeepBlue);
  const auto scrollX = static_cast<std::int64_t>(g_WaveScrollX);
  for (std::size_t i = 0; i < g_Main.columns.size(); ++i) {
    const std::int64_t x = static_cast<std::int64_t>(i) * kEnvelopeColumnWidth - scrollX;
    if (x < -kEnvelopeColumnWidth || x > width) continue;
    const Column& c = g_Main.columns[i];
    const int low = static_cast<int>(std::lround(c.low * amplitude));
    const int high = static_cast<int>(std::lround(c.high * amplitude));
    Gdi_FillRect(static_cast<int>(x), low - middle, kEnvelopeColumnWidth - 1, std::max(1, high - low),
                 nullptr);
  }
}

void QueueDroppedFile(const TCHAR* path, bool* queued, bool* full) { QueueFileToOpen(path, queued, full); }

void NoteSeveralFiles(bool several) { MultipleFilesQueuedFlag = several ? 1 : 0; }

}  // namespace

void ResetWindowHandles() {
  g_OutputWindow = kPseudoOutputWindow;
  g_ScannedWindow = kPseudoScannedWindow;
  g_WaveWindow = kPseudoWaveWindow;
  g_InkmarksWindow = kPseudoInkmarksWindow;
  g_PageImageWindow = g_ViewPagesWindow = g_KeypadWindow = g_MeterWindow = 0;
  g_ToolWindow1 = g_ToolWindow2 = 0;
  std::fill(std::begin(g_EmulatedDialogs), std::end(g_EmulatedDialogs), 0);
  Vel_Init();
}

void Shell_InstallWindowHooks() {
  WindowHooks& hooks = g_WindowHooks;
  hooks.scoreViewTopOffset = GetScoreViewTopOffset;
  hooks.screenZoom = GetScreenZoom;
  hooks.setScoreZoom = [](double zoom) { SetScoreZoom(true, zoom); };
  hooks.screenToDocLength = ScreenToDocLength;
  hooks.scaleToScreen = ScaleToScreen;
  hooks.openPendingRip = TLOpenPendingRip;
}

HWND Shell_OpenMainWindow() {
  if (Window_Find(g_Main.window) != nullptr) return g_Main.window;
  Cursor_LoadAll();
  WindowSpec spec;
  spec.nib = "TLMainWindow";
  spec.title = u"Melograver";
  spec.left = 80;
  spec.top = 60;
  spec.width = 800;
  spec.height = 500;
  spec.draw = DrawMainWindow;
  spec.controller.windowWillClose = [] {
    Window_ActivateNext(g_WaveWindow);
    g_WaveWindow = kPseudoWaveWindow;
    g_Main.window = 0;
    host::MainLoop_Quit();  // closing the main window ends the program
  };
  g_Main.window = Window_Create(spec);
  if (g_Main.window == 0) return 0;
  g_WaveWindow = g_Main.window;
  g_SysServices.fileDrop.queueFile = QueueDroppedFile;
  g_SysServices.fileDrop.setMultipleFilesQueued = NoteSeveralFiles;
  g_SysServices.fileDrop.openQueue = OpenFileQueue;
  Window_SetPosition(g_Main.window, 1, 0, 0, 0, 0, kWindowKeepPosition | kWindowKeepSize);
  Wimp_SetExtent(g_Main.window, 0, 0, 0, 0);
  return g_Main.window;
}

void Shell_CloseMainWindow() {
  if (Window_Find(g_Main.window) == nullptr) return;
  g_SysServices.fileDrop = FileDropHooks{};
  Window_Close(g_Main.window);
}

void Shell_MainWindowShowDocument(const std::string& path, const std::string& summary) {
  g_Main.path = path;
  g_Main.summary = summary;
  g_Main.columns = ReadEnvelope(path);
  g_WaveScrollX = 0;
  if (Window_Find(g_Main.window) == nullptr) return;
  Window_SetTitle(g_Main.window,
                  Str_Utf8ToUtf16("Melograver - " + path.substr(path.find_last_of('/') + 1)).c_str());
  Wimp_SetExtent(g_Main.window, 0, 0, static_cast<std::int64_t>(g_Main.columns.size()) * kEnvelopeColumnWidth,
                 0);
  Window_Invalidate(g_Main.window);
}

int Shell_MainWindowColumns() { return static_cast<int>(g_Main.columns.size()); }
