// Drawing the current score page into an outside context (a PDF page or a PNG image) in print
// mode, through the same page drawing as the score window. Main task only.
#pragma once

namespace host::draw {
class Context;
}

// The page's size in points (1/72 inch), from the page layout or the document.
double ScorePageWidthPoints();
double ScorePageHeightPoints();

// Draws the current page in print mode into `context`, whose units are `unitsPerPoint` per point
// of the page (1 for a PDF page, dpi / 72 for an image) once the print mode's text scale is taken
// off: the caller scales the context by 1 / kPrintTextScale first. False when the page could not
// be drawn.
inline constexpr double kPrintTextScale = 16;
bool DrawCurrentPageInto(host::draw::Context* context, double unitsPerPoint);
