// What the pointer does in the score window: the selection state of the current page (the caret
// item and its redraw box, the multi-selection, the selected heads of the caret chord), the
// mouse-down handler that turns clicks, double-clicks, modifier clicks and drag starts into
// selection changes and edits, the rubber band, the hand scroll, the start and end of item drags,
// and the redraws of selected items.
//
// The selection state is `g_ScoreCaretState` (caret and multi-selection, item-table indices of the
// current page) and `g_HeadFlags` (one flag per head of the caret chord; all 31 together mark a
// whole item), both declared in score_globals.h with the undo ring, which snapshots them. This
// file adds `g_ScoreMouse` (score_globals.h): the caret's redraw box, the rubber band and the hand
// scroll. Whenever a click or a rubber band changes the selection, the keypad palette is told
// through `g_Hooks.selectionChanged` (its lit codes follow the selection).
//
// Main thread only; the drag callbacks run under the engine lock held by the drag machinery.
#pragma once

#include <cstdint>

#include "platform/hooks.h"

// Button codes of the mouse record (`WimpMouseClickBlock::buttons`) that the handler reads
// besides those of platform/hooks.h.
inline constexpr int kClickAdjustDouble = 1;  // double-click with Option
inline constexpr int kClickContext = 2;       // click with Control
inline constexpr int kClickRightButton = -1;  // all bits set: also a context click

// What a double-click or context click opens (`g_Hooks.showScoreItemUi`).
inline constexpr int kScoreItemUiClefDialog = 0, kScoreItemUiKeySigDialog = 1, kScoreItemUiTimeSigDialog = 2,
                     kScoreItemUiBarRestDialog = 3, kScoreItemUiBarlineMenu = 4, kScoreItemUiCreateMenu = 5,
                     kScoreItemUiInstrumentSetup = 6, kScoreItemUiInstrumentMenu = 7;

// The pointer state of the score window besides the caret and the selection. Boxes are in
// document units with y downwards, as the item table's: left, right, top, bottom.
struct ScoreMouseState {
  // `g_CaretRedrawBox`: the redraw box of the caret item (its drawn extent when it was loaded).
  int32_t caretRedrawBox[4] = {0, 0, 0, 0};
  // `g_MarqueeActive` and `g_MarqueeRect` (x0, y0: the corner where the drag started; x1, y1
  // follow the pointer).
  bool marqueeActive = false;
  int32_t marqueeRect[4] = {0, 0, 0, 0};
  // `g_PanActive`: a hand-scroll drag runs; its anchor in window units (scroll offsets added).
  bool panActive = false;
  int32_t panAnchorX = 0, panAnchorY = 0;
};

// The clicked staff name: `ScoreHotspotCode` (score_globals.h).

// `HandleScoreMouseDown`: the mouse record of the score window (x, y window units with y upwards,
// buttons, region in `icon`: the staff-name region + 4 or -1). True when the click was taken by
// performance mode or by a staff name's context menu.
bool HandleScoreMouseDown(const WimpMouseClickBlock& click);

// Redraws: the area of the multi-selection (nothing when it is empty); an item's box (document
// units, y downwards: left, right, top, bottom) widened by the kind of the caret's edited copy and
// to the staff bands it meets; the caret's redraw box.
void InvalidateSelectionArea();
void InvalidateObjectExtent(int32_t left, int32_t right, int32_t top, int32_t bottom);
void InvalidateItemExtent(int32_t item);
void InvalidateCaretRedrawBox();
// Empties the multi-selection and drops the caret, each redrawn where it was shown (the release
// of a click on no item).
void DropScoreSelectionAndCaret();

// Drag callbacks: the end of an item drag, the rubber band, the hand scroll.
int EndScoreDrag();
void MarqueeDragUpdate();
int MarqueeDragEnd();
void PanDragUpdate();
int PanDragEnd();

// Head flags of the caret chord (i from 0 to 30; 31 and more are ignored).
void ClearHeadFlags();
void SetHeadFlag(int i);
// Exchanges flags a and b (both from 0 to 30), as the heads they belong to change places.
void SwapHeadFlags(int a, int b);
void SelectOnlyHead(int i);
// Toggles flag i; when none of the item's heads (all 31 flags for items other than chords) is
// still set, the item leaves the selection.
void ToggleHeadSelection(int i, int32_t item);
// The first flagged head among `item`'s heads (all 31 flags for items other than chords); 0 when
// none is flagged or the chord has no heads.
int FirstSelectedHead(int32_t item);

// Sorts the heads of `chord` by staff position, lowest first; each head's flag moves with it.
void SortHeadsKeepingFlags(uint8_t* chord);

// Which part of the hovered item the document x lies in: `HoveredItemThird` 0 (left quarter), 1
// (middle), 2 (right quarter); `HoveredItemHalf` 0 (left half) or 1. -1 when nothing is hovered.
// Unless `noSet`, they set the drag's move-start and move-end flags.
int HoveredItemThird(int32_t x, bool noSet);
int HoveredItemHalf(int32_t x, bool noSet);

// Kind tests of an object's bytes.
bool IsHorizontallyDraggable(const uint8_t* object);
bool IsVerticallyDraggable(const uint8_t* object);
// Whether an item may join a multi-selection: not a barline, time signature or staff origin mark.
bool IsMultiSelectable(const uint8_t* object);

// Sign-magnitude decoding of the offsets of text and symbol objects.
int DecodeSignedByte(uint8_t value);
int DecodeSignedWord(uint16_t value);

void ResetScoreMouseForTests();
