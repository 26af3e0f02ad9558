// The page's geometry in document units, from its layout.
#include "render/page_geometry.h"

#include <algorithm>

#include "score/score_document.h"

PageGeometry ComputePageGeometry(const PageLayout& layout) {
  PageGeometry g;
  const double r = layout.resolution > 0 ? layout.resolution : 300;
  g.pixelToDoc = PageImageScale(layout) / 100;
  const int count = std::clamp(layout.staffEntryCount, 0, kPageMaxStaffEntries);
  const double widthTenths = layout.pageWidth > 0 ? layout.pageWidth : g_ScoreDocument.pageWidth;
  const double heightTenths = layout.pageHeight > 0 ? layout.pageHeight : g_ScoreDocument.pageHeight;
  if (widthTenths > 0 && heightTenths > 0) {
    // 254 tenths of a millimetre make an inch: a width of 2100 at resolution 300 is about 2480
    // pixels, or 595 units at a factor of 0.24. Without a positive width and height the struct's
    // default size stands.
    g.pageWidth = widthTenths * r / 254 * g.pixelToDoc;
    g.pageHeight = heightTenths * r / 254 * g.pixelToDoc;
  }
  g.rowCount = count;
  for (int i = 0; i < count; ++i) {
    const PageStaffEntry& e = layout.staffEntries[i];
    g.rows[i].left = e.words[0] * g.pixelToDoc;
    g.rows[i].right = e.words[2] * g.pixelToDoc;
    // Layout y grows downwards, hence the sign: edges at 100 and 200 give -150 pixels before
    // scaling.
    g.rows[i].middle = -(e.words[1] + e.words[3]) / 2.0 * g.pixelToDoc;
  }
  return g;
}
