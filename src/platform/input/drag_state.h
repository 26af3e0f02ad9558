// The mouse drag's state: the press a drag may start from and whether a drag runs, with its
// callbacks. The drag protocol of input_events.h keeps it; every alert ends the drag
// (`ReportError`, message_box.cpp), which is why the record sits below both.
//
// Global record (drag_state.cpp, declared in platform_globals.h): `g_Drag`; `Input_ResetForTests`
// clears it. Main task only.
#pragma once

#include <cstdint>

using DragUpdateCallback = void (*)();
using DragEndCallback = int (*)();

struct DragState {
  std::intptr_t window = 0;  // the window of the press (a window handle, HWND)
  bool pending = false;
  bool dragging = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t pressCs = 0;
  int kind = 0;
  DragUpdateCallback update = nullptr;
  DragEndCallback end = nullptr;
};

// Ends the press and any drag without calling the drag's callbacks.
void Mouse_ResetDragState();
// Forgets the press a drag may start from; a drag already running goes on.
void Mouse_CancelPendingDrag();
// The drag state, for the views and tests.
bool Mouse_DragPending();
bool Mouse_Dragging();
