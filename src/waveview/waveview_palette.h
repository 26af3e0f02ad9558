// The waveform window's fixed colours, one named constant per role, ready before any code runs.
// Colours that a painter computes (blends, lighter versions) are made where they are used.
#pragma once

#include "platform/drawing/drawing.h"

namespace WaveviewPalette {

// A constexpr variable at namespace scope has internal linkage, so several source files can
// include this header without clashing definitions.
constexpr RGBColor kSelectionBlue = Gdi_RGBConst(60, 110, 255);  // selected barlines, hovered names
constexpr RGBColor kArrowFill = Gdi_RGBConst(60, 110, 255);      // off-screen arrows, track marker
// The preview paints its margin bands after the staves, headers and arrows, so they cover whatever
// reached into the margins.
constexpr RGBColor kFrameBand = Gdi_RGBConst(8, 85, 151);        // frame bands, after the song end
constexpr RGBColor kPreviewBorder = Gdi_RGBConst(0, 0, 64);
constexpr RGBColor kPerformanceSelection = Gdi_RGBConst(146, 146, 174);
constexpr RGBColor kPerformanceBackground = Gdi_RGBConst(255, 255, 255);
constexpr RGBColor kPitchBendBackground = Gdi_RGBConst(0, 0, 32);  // also contour-row bands
constexpr RGBColor kGutterTrackName = Gdi_RGBConst(0, 0, 0);
constexpr RGBColor kGutterNoteName = Gdi_RGBConst(0, 0, 0);
constexpr RGBColor kLogGridLine = Gdi_RGBConst(128, 128, 128);
// Darker than kLogGridLine, away from the white background; the pitch-bend pair reverses this,
// with the C line lighter (red 192 against 96) over a near-black background.
constexpr RGBColor kLogGridLineC = Gdi_RGBConst(32, 32, 32);
constexpr RGBColor kLogGridLinePitchBend = Gdi_RGBConst(96, 96, 112);
constexpr RGBColor kLogGridLineCPitchBend = Gdi_RGBConst(192, 192, 208);
constexpr RGBColor kRubberBandPitchBend = Gdi_RGBConst(0, 0, 128);
constexpr RGBColor kRubberBand = Gdi_RGBConst(0, 0, 128);
constexpr RGBColor kKeyboardStrip = Gdi_RGBConst(248, 245, 237);
constexpr RGBColor kFloatingKey = Gdi_RGBConst(144, 144, 192);
constexpr RGBColor kFloatingBlackKeyLine = Gdi_RGBConst(200, 200, 255);
constexpr RGBColor kSoundingKey = Gdi_RGBConst(112, 112, 160);
constexpr RGBColor kSoundingBlackKeyLine = Gdi_RGBConst(160, 160, 224);
constexpr RGBColor kBarline = Gdi_RGBConst(0, 0, 0);
constexpr RGBColor kBarlineHovered = Gdi_RGBConst(192, 192, 208);
constexpr RGBColor kBarlinePitchBend = Gdi_RGBConst(160, 160, 208);
constexpr RGBColor kBarlineHoveredPitchBend = Gdi_RGBConst(200, 200, 240);
constexpr RGBColor kBarlineSide = Gdi_RGBConst(160, 160, 160);
constexpr RGBColor kBarlineSidePitchBend = Gdi_RGBConst(200, 200, 240);
constexpr RGBColor kBeatLines = Gdi_RGBConst(216, 216, 224);
constexpr RGBColor kBeatLinesPitchBend = Gdi_RGBConst(20, 20, 32);
constexpr RGBColor kBarNumber = Gdi_RGBConst(128, 128, 144);
constexpr RGBColor kBarNumberPitchBend = Gdi_RGBConst(96, 96, 112);
// The preview's playback cursor is blended against this constant, not the pixels beneath it: red
// is 200 at zero opacity and 200 - 50 = 150 at the cap of 192/255.
constexpr RGBColor kPreviewBackground = Gdi_RGBConst(200, 205, 245);
// HighlightCurrentRow repeats this value and kPreviewBackground as literals for its fading edge
// lines, so change them together; red runs 225, (2 * 225 + 200) / 3 = 216, then 208.
constexpr RGBColor kPreviewCurrentRow = Gdi_RGBConst(225, 230, 252);
constexpr RGBColor kPreviewRowCurrent = Gdi_RGBConst(0, 0, 0);  // current and marked tracks
constexpr RGBColor kPreviewRowOther = Gdi_RGBConst(128, 128, 128);
// Colours the selection's edges and cursor line; the band's fill and the cursor's triangles, at
// half this value (68, 68, 97), are literals in DrawPreviewTimeSelection and do not follow a
// change here.
constexpr RGBColor kPreviewSelection = Gdi_RGBConst(136, 136, 194);
constexpr RGBColor kStatusBackground = Gdi_RGBConst(0, 0, 0);
constexpr RGBColor kStatusLabel = Gdi_RGBConst(255, 255, 255);
constexpr RGBColor kStatusValue = Gdi_RGBConst(0, 255, 0);
constexpr RGBColor kStatusWarning = Gdi_RGBConst(255, 0, 0);

}  // namespace WaveviewPalette
