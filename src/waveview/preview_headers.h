// The headers at the left of the score preview's rows (system line, clef, key and time
// signature, instrument name, brace, track marker, the bar number at the view's left edge), the
// header of a pitch-contour row, and the off-screen note indicators at both ends of a row.
#pragma once

#include <cstdint>
#include <string>

#include "waveview/preview_records.h"

// The hit areas the header records for the pointer handling (x less the scroll).
struct PreviewHeaderAreas {
  int32_t headerStart = 0;
  int32_t keyLeft = 0, keyRight = 0, timeLeft = 0, timeRight = 0;
  int32_t top = 0, bottom = 0;
  int32_t leftTarget = -1, rightTarget = -1;  // off-screen notes of the current track
};

// Key-signature placement is the score's (KeySignatureSharpPositions and
// KeySignatureFlatPositions, render/staff_objects.h): the staff step of the k-th sharp or flat of a
// clef row.

// The clef in effect of the staff's record at x; returns its width, 24.
int32_t DrawPreviewClef(const StaffClefRecord& record, int32_t x, int32_t staffTop, RGBColor colour,
                        bool measureOnly, const PreviewCanvas& canvas);
// The key signature of `key` for the staff at x; returns 10 x the largest key of all note-mode
// tracks, so that every row's header is as wide.
int32_t DrawPreviewKeySignature(const StaffClefRecord& record, int32_t key, int32_t staff, int32_t x,
                                int32_t staffTop, RGBColor colour, bool measureOnly,
                                const PreviewCanvas& canvas);
// The clef row of the placement table for a staff: clef code - 1 (grand staff: row 1 on the
// first staff, row 7 on the second).
int32_t KeySignatureRow(int32_t clefCode, int32_t staff);
// The time signature at x ("44" or "24" for common and cut time); returns its width.
int32_t DrawPreviewTimeSignature(int32_t numerator, int32_t denominator, int32_t x, int32_t staffTop,
                                 RGBColor colour, bool measureOnly, const PreviewCanvas& canvas);
int32_t DrawTimeSignatureDigits(int32_t number, int32_t x, int32_t y, RGBColor colour, bool measureOnly,
                                const PreviewCanvas& canvas);
// The text to show for an instrument name in `available` pixels of "Times" 16 points: the name,
// its abbreviation, or its first n characters (never ending on a space or a full stop) and ".";
// `width` receives the result's width.
std::u16string FitTrackName(const TCHAR* name, int32_t available, int32_t* width);
void DrawTrackName(const TCHAR* name, int32_t rightX, int32_t baseline, int32_t available, RGBColor colour,
                   const PreviewCanvas& canvas);
void DrawBarNumber(int32_t x, int32_t y, RGBColor colour, int32_t number, const PreviewCanvas& canvas);
void DrawViewStartBarNumber(int32_t x, int32_t y, RGBColor colour, const PreviewCanvas& canvas,
                            double timeSeconds);
void DrawBrace(int32_t x, int32_t centreY, bool performanceSection, RGBColor colour,
               const PreviewCanvas& canvas, int32_t height);
void DrawTrackMarker(int32_t track, const PreviewCanvas& canvas, RGBColor colour);
void DrawStaffRowHeader(int32_t track, int32_t rowY, RGBColor colour, const StaffClefRecord* clefRecords,
                        const InstrumentClefInfo& clefs, int32_t transposition, const PreviewView& view,
                        const PreviewCanvas& canvas);
void DrawContourRowHeader(int32_t track, int32_t rowY, RGBColor colour, const PreviewView& view,
                          const PreviewCanvas& canvas);
// The distances to the nearest notes left and right of the view, in bars (staff rows) or
// seconds, with their arrows.
void DrawOffscreenNoteIndicators(int32_t track, int32_t rowY, RGBColor colour, bool bars,
                                 const PreviewView& view, const PreviewCanvas& canvas);
