// The cursor table and the pointer shapes.
#include "platform/input/cursors.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

// Keeps the pointer shapes in one growing list and hands out positions in it as cursors, counted
// from 1 so that 0 can mean none. Cursor_LoadAll fills the slot table from that list, and
// Cursor_SetSlot goes from slot to cursor to Cursor_Set, which passes the number to the current
// backend. The backend gets only the number, so what it stands for is looked up again through
// Cursor_Shape.
CursorRef g_Cursors[kCursorSlots] = {};

namespace {

std::vector<CursorShape>& Shapes() {
  static std::vector<CursorShape> shapes;
  return shapes;
}

// The first shape added becomes cursor 1. Adding may move the list in memory, so a pointer from
// Cursor_Shape must not be kept across this call.
CursorRef AddShape(const CursorShape& shape) {
  std::vector<CursorShape>& shapes = Shapes();
  if (shapes.size() >= static_cast<std::size_t>(kMaxCursors)) {
    ReportError(0, u"Cursor_LoadPNG() - Too many cursors", 0);
    return 0;
  }
  shapes.push_back(shape);
  return static_cast<CursorRef>(shapes.size());
}

CursorRef SystemCursor(const char* name) { return AddShape(CursorShape{name, "", 0, 0}); }

// True when the file starts with the PNG signature and an image header.
bool IsPngFile(const std::string& path) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::ifstream file(path, std::ios::binary);
  unsigned char head[16] = {};
  // The 16 bytes are the signature (8), the first chunk's length (4) and its type (4), hence IHDR
  // at offset 12. A shorter file fails the read.
  if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  return std::memcmp(head, kSignature, sizeof kSignature) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0;
}

}  // namespace

bool Cursor_LoadAll() {
  g_Cursors[CURSOR_HAND] = SystemCursor("pointer");
  g_Cursors[CURSOR_IBEAM] = SystemCursor("text");
  static const TCHAR* const kAdjust[4] = {u"ptr_adjust1_osx.png", u"ptr_adjust2_osx.png",
                                          u"ptr_adjust3_osx.png", u"ptr_adjust4_osx.png"};
  // An image that fails to load leaves 0 in its slot, and setting that slot then changes nothing.
  for (int i = 0; i < 4; ++i) g_Cursors[CURSOR_ADJUST1 + i] = Cursor_LoadPNG(kAdjust[i], 1, 1);
  g_Cursors[CURSOR_CROSS] = Cursor_LoadPNG(u"ptr_cross.png", 6, 6);
  g_Cursors[CURSOR_PEN_DOT] = Cursor_LoadPNG(u"ptr_hnpdot.png", 2, 2);
  g_Cursors[CURSOR_PEN_ERASE] = Cursor_LoadPNG(u"ptr_hnperase.png", 2, 2);
  g_Cursors[CURSOR_RESIZE_LEFTRIGHT] = SystemCursor("ew-resize");
  g_Cursors[CURSOR_RESIZE_UPDOWN] = SystemCursor("ns-resize");
  g_Cursors[CURSOR_RESIZE_DIAGONAL] = SystemCursor("nesw-resize");
  return true;
}

void Cursor_Set(CursorRef cursor) {
  if (Cursor_Shape(cursor) == nullptr) return;
  host::ui::CurrentBackend().SetPointerShape(static_cast<int>(cursor));
}

void Cursor_SetSlot(int slot) {
  if (slot < 0 || slot >= kCursorSlots) {
    ReportError(0, u"Cursor_Set() - No such cursor slot", 0);
    return;
  }
  Cursor_Set(g_Cursors[slot]);
}

// -1 lies outside the cursor numbers, so the arrow needs no entry in the list.
void Cursor_SetArrow() { host::ui::CurrentBackend().SetPointerShape(-1); }

CursorRef Cursor_LoadPNG(const TCHAR* name, int hotX, int hotY) {
  if (name == nullptr) return 0;
  TCHAR path[kFolderPathUnits] = {};
  File_ResourcePath(path, name);
  const std::string systemPath = Str_Utf16ToUtf8(path);
  if (!IsPngFile(systemPath)) return 0;
  return AddShape(CursorShape{"", systemPath, hotX, hotY});
}

const CursorShape* Cursor_Shape(CursorRef cursor) {
  const std::vector<CursorShape>& shapes = Shapes();
  if (cursor < 1 || cursor > static_cast<CursorRef>(shapes.size())) return nullptr;
  return &shapes[static_cast<std::size_t>(cursor - 1)];
}

void Cursor_ResetForTests() {
  // Slots hold positions in the list, so both must be emptied together.
  std::fill(std::begin(g_Cursors), std::end(g_Cursors), 0);
  Shapes().clear();
}
