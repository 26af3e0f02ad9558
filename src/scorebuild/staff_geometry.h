// Staff line geometry of a page being created: finding a staff's entry in a system, line
// offsets and spacing, staff positions to page y, the small drawing unit of a staff, and moving
// rests that overlap notes before the assembly.
//
// Staff positions here are half-space steps growing downwards, 4 being the top line.
//
// Global record (staff_geometry.cpp, declared in scorebuild_globals.h): `g_StaffUnit`, the drawing unit
// (pixels, at least 1) of the staff last prepared; 0 until the first. Main thread.
#pragma once

#include <cstdint>

#include "scorebuild/placed_items.h"
#include "scorebuild/scorebuild_globals.h"

// The index of staff `staff` + 1 in the system of entry `first`, or -1.
int32_t FindStaffGeometry(const StaffGeometryEntry* entries, int32_t count, int32_t first, int32_t staff);
// The offset of line `line` below the top line: (bottom - top) / line count x line + 0.5 (0
// for a staff without lines). Does not depend on x.
float StaffLineOffset(const StaffGeometryEntry* entries, int32_t index, int32_t line, int32_t x);
// StaffLineOffset rounded half away from zero.
int32_t StaffLineOffsetRounded(const StaffGeometryEntry* entries, int32_t index, int32_t line, int32_t x);
int32_t TopLineOffset(const StaffGeometryEntry* entries, int32_t index, int32_t x);
// The line spacing in pixels; a staff of fewer than four lines borrows it from the others.
double StaffLineSpacing(const StaffGeometryEntry* entries, int32_t count, int32_t index);
// The page y of staff position `position`, never below 0 (and below the page image's height
// while one is shown).
int32_t StaffPositionY(const StaffGeometryEntry* entries, int32_t count, int32_t index, int32_t x,
                       int32_t position);
// Sets `g_StaffUnit` from the staff of entry `index`.
void PrepareStaffUnits(const StaffGeometryEntry* entries, int32_t index);
// Where a page's staff line tables would be built; nothing follows from it.
void BuildStaffLineTable(int32_t, int32_t, int32_t, int32_t);
// Marks each rest of the system that overlaps a note or an earlier rest of its staff as
// beginning together with it (moved to that item's left edge + 1), and clears the mark of the
// others.
void PlaceRestsAfterNotes(const StaffGeometryEntry* entries, int32_t count, int32_t first,
                          PlacedSymbol* symbols, int32_t symbolCount, const PlacedNote* notes,
                          int32_t noteCount);

// For tests: `g_StaffUnit` back to 0.
void ResetStaffGeometryForTests();
