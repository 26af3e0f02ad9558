// The page-image pane's paint routine (`PaintPageImagePane`) and the page edge with its shadow
// (`DrawPageFrame`). No page of this program has an image: the pane is the surround's grey, with
// the notice "ER_noimage" while the score has pages.
//
// Global records: none of its own; it reads the score's page count and the view's top offset.
// Main task only, inside a drawing pass (the drawing layer's current context).
#pragma once

// Paints the pane into the current context: x, y of the page, an ignored value, the clip
// rectangle {top, left, bottom, right} (window units, y downwards).
void PaintPageImagePane(int x, int y, int ignored, const int clip[4]);
// The page's edge at x over the pane's height (window units): `pageWidth` the page's width,
// `topOffset` the view's top offset, the lines ending at y - topOffset - 2.
void DrawPageFrame(int x, int y, int pageWidth, int topOffset);
