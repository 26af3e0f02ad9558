// The Cairo backend of the drawing surface (draw_context.h), with Pango for text, and the
// targets the engine draws into without a window: ARGB image surfaces (PNG files, tests, the
// glyph sheet) and PDF pages (printing). A GTK widget's draw handler wraps its cairo_t in a
// CairoContext the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/draw_context.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace host::draw {

class CairoContext : public Context {
 public:
  explicit CairoContext(cairo_t* cr);  // not owned
  ~CairoContext() override;
  void Fill(const Path& path, FillRule rule, const ColourF& colour) override;
  void Stroke(const Path& path, const StrokeStyle& style) override;
  void FillWithShadings(const Path& path, FillRule rule, const std::vector<AxialShading>& shadings) override;
  void StrokeWithShadings(const Path& path, const StrokeStyle& style,
                          const std::vector<AxialShading>& shadings) override;
  void Scale(double sx, double sy) override;
  void SetAntialias(bool on) override;
  void SetFontSmoothing(bool on) override;
  void DrawText(const std::string& utf8, double x, double y, const TextFace& face,
                const ColourF& colour) override;
  void DrawMusicGlyph(std::uint32_t glyphIndex, double x, double y, double sizePx,
                      const ColourF& colour) override;
  void DrawImage(const std::vector<std::uint8_t>& rgb, int width, int height, double x, double y,
                 double drawWidth, double drawHeight) override;
  void PushClip(double x, double y, double width, double height) override;
  void PopClip() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An ARGB image the engine draws into, filled with opaque white at creation.
class ImageTarget {
 public:
  ImageTarget(int width, int height);
  ~ImageTarget();
  ImageTarget(const ImageTarget&) = delete;
  ImageTarget& operator=(const ImageTarget&) = delete;

  Context& context();
  int width() const;
  int height() const;
  // The pixel at (x, y) as 0xAARRGGBB (premultiplied); 0 outside the image.
  std::uint32_t Pixel(int x, int y);
  // Number of pixels in the rectangle that are not pure white.
  int CountInk(int x, int y, int width, int height);
  // Writes the image as a PNG file; false on failure.
  bool WritePng(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes an image surface as a PNG file that replaces the file at `path` only when every write
// succeeded (a ReplacementFile, temporary_files.h); false otherwise, the older file kept.
bool WritePngFile(cairo_surface_t* surface, const std::string& path);
// Writes the part of `surface` (an image surface) at (x, y), `width` by `height` pixels, kept
// within the surface, as a PNG file; false when nothing is left of it or the file is not written.
bool WritePngArea(cairo_surface_t* surface, int x, int y, int width, int height, const std::string& path);

// A PDF file of pages the size given in points; each page is drawn into context() and ended
// with NextPage(). The file is written through a ReplacementFile (temporary_files.h) and is at
// `path` only once Finish() (or the destructor) succeeded: a failed write, flush or close, or a
// target that could not be begun (ok() false from the start; context() must not be used then),
// leaves an older file at `path` as it was. Finish() says whether the file is there.
class PdfTarget {
 public:
  PdfTarget(const std::string& path, double widthPt, double heightPt);
  ~PdfTarget();
  PdfTarget(const PdfTarget&) = delete;
  PdfTarget& operator=(const PdfTarget&) = delete;

  bool ok() const;
  Context& context();
  void NextPage();
  bool Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::draw
