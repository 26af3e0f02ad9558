// The mouse drag's state record and its readers.
#include "platform/input/drag_state.h"

#include "platform/platform_globals.h"

DragState g_Drag;

void Mouse_ResetDragState() {
  g_Drag.pending = false;
  g_Drag.dragging = false;
}

void Mouse_CancelPendingDrag() { g_Drag.pending = false; }

bool Mouse_DragPending() { return g_Drag.pending; }

bool Mouse_Dragging() { return g_Drag.dragging; }
