// Cairo and Pango drawing backend: paths, strokes, shadings, text and music glyphs, plus the
// image and PDF surfaces drawn into without a window.
#include "host/cairo_draw.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "host/music_font.h"
#include "host/temporary_files.h"

namespace host::draw {
namespace {

// Starts with a fresh path, since Cairo keeps the current path between calls and leftover segments
// would otherwise join the new shape. Move and Line read the first coordinate pair; Curve reads
// all three, two control points and then the end point.
void AppendPath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  for (const PathElement& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::Move:
        cairo_move_to(cr, e.x[0], e.y[0]);
        break;
      case PathElement::Kind::Line:
        cairo_line_to(cr, e.x[0], e.y[0]);
        break;
      case PathElement::Kind::Curve:
        cairo_curve_to(cr, e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2]);
        break;
      case PathElement::Kind::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

void SetSource(cairo_t* cr, const ColourF& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Sets width, cap, join and dashes on every call, because they stay in the Cairo context and the
// previous stroke's values would otherwise carry over. A cap other than round or square becomes
// butt, and a join other than round or bevel becomes miter.
void ApplyStroke(cairo_t* cr, const StrokeStyle& style) {
  cairo_set_line_width(cr, style.width);
  cairo_set_line_cap(cr, style.cap == kCapRound    ? CAIRO_LINE_CAP_ROUND
                         : style.cap == kCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, style.join == kJoinRound   ? CAIRO_LINE_JOIN_ROUND
                          : style.join == kJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_MITER);
  // An empty dash list passes a count of zero, which turns dashing off again after a dashed
  // stroke.
  cairo_set_dash(cr, style.dashes.empty() ? nullptr : style.dashes.data(),
                 static_cast<int>(style.dashes.size()), 0);
}

// Paints the shadings in list order, later ones over earlier ones. The save and restore around
// each keep its offset from adding to the next one's.
void PaintShadings(cairo_t* cr, const std::vector<AxialShading>& shadings) {
  for (const AxialShading& s : shadings) {
    cairo_save(cr);
    cairo_translate(cr, s.dx, s.dy);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(s.x0, s.y0, s.x1, s.y1);
    for (const GradientStop& stop : s.stops) {
      cairo_pattern_add_color_stop_rgba(pattern, stop.position, stop.colour.red, stop.colour.green,
                                        stop.colour.blue, stop.colour.alpha);
    }
    // Without extension the area before the first end point and beyond the second stays
    // transparent, so shadings painted earlier remain visible there.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    // The context holds its own reference to its source pattern, so this releases just the one
    // from creation.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
  }
}

// Font options shared by drawing and measuring, so a measured width is the drawn width on every
// surface: no hinting of metrics.
cairo_font_options_t* SharedFontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    return o;
  }();
  return options;
}

// Pango font descriptions by face, kept for the run.
PangoFontDescription* DescriptionFor(const TextFace& face) {
  // The cache owns the descriptions and hands out plain pointers, so callers must not free or
  // alter them.
  static std::map<std::tuple<std::string, long, bool, bool>, PangoFontDescription*> cache;
  // The size is rounded to whole Pango units before it becomes part of the key, so nearly equal
  // sizes share an entry: with 1024 units to one, 12.0 and 12.0001 both give 12288.
  long sizeUnits = std::lround(face.size * PANGO_SCALE);
  auto key = std::make_tuple(face.family, sizeUnits, face.bold, face.italic);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, SubstituteFamily(face.family).c_str());
  // An absolute size is in device units, not points, so the font map's resolution does not scale
  // it.
  pango_font_description_set_absolute_size(d, static_cast<double>(sizeUnits));
  pango_font_description_set_weight(d, face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  cache.emplace(key, d);
  return d;
}

// Replaces everything that a previous use left in the layout: font, attributes and text. Both the
// measuring layout and a context's drawing layout go through here, which keeps their settings
// alike.
void SetLayout(PangoLayout* layout, const std::string& utf8, const TextFace& face) {
  pango_layout_set_font_description(layout, DescriptionFor(face));
  PangoAttrList* attrs = pango_attr_list_new();
  if (face.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  // The list is set even when it is empty, since the layout is reused and an earlier underline
  // would otherwise stay on. An inserted underline covers the whole text by default.
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
}

}  // namespace

// ---- Text without a device --------------------------------------------------------------------

namespace {

// The layout that measures text without a device.
PangoLayout* MeasuringLayout() {
  // Created on first use and kept. Each SetLayout overwrites the last text, so a caller must read
  // its result before the layout is used again.
  static PangoLayout* layout = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_context_set_font_options(context, SharedFontOptions());
    return pango_layout_new(context);
  }();
  return layout;
}

}  // namespace

int CountMissingGlyphs(const std::string& utf8, const TextFace& face) {
  PangoLayout* layout = MeasuringLayout();
  SetLayout(layout, utf8, face);
  return pango_layout_get_unknown_glyphs_count(layout);
}

TextExtent MeasureText(const std::string& utf8, const TextFace& face) {
  // Pango gives an empty layout the height of one line; returning early makes both width and
  // height zero instead.
  if (utf8.empty()) return {};
  PangoLayout* layout = MeasuringLayout();
  SetLayout(layout, utf8, face);
  PangoRectangle logical;
  // The logical rectangle, unlike the ink rectangle, includes advances and line height, so
  // trailing spaces count. Extents come in Pango units: a width of 51200 is returned as 50.0.
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

// ---- Cairo context ----------------------------------------------------------------------------

struct CairoContext::Impl {
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
};

CairoContext::CairoContext(cairo_t* cr) : impl_(std::make_unique<Impl>()) {
  impl_->cr = cr;
  impl_->layout = pango_cairo_create_layout(cr);
  // Gives the drawing layout the same options as the measuring one. The layout must then be told
  // that its context changed, so that it drops anything computed with the old options.
  pango_cairo_context_set_font_options(pango_layout_get_context(impl_->layout), SharedFontOptions());
  pango_layout_context_changed(impl_->layout);
}

// Releases the layout alone; the Cairo context belongs to the caller and must still be valid while
// this object draws.
CairoContext::~CairoContext() { g_object_unref(impl_->layout); }

void CairoContext::Fill(const Path& path, FillRule rule, const ColourF& colour) {
  cairo_t* cr = impl_->cr;
  AppendPath(cr, path);
  cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  SetSource(cr, colour);
  // Filling also clears the current path, so nothing is left over for the next drawing call.
  cairo_fill(cr);
}

void CairoContext::Stroke(const Path& path, const StrokeStyle& style) {
  cairo_t* cr = impl_->cr;
  AppendPath(cr, path);
  ApplyStroke(cr, style);
  SetSource(cr, style.colour);
  cairo_stroke(cr);
}

namespace {

// Paints the shadings into a group and uses it as the source of the fill or stroke that
// `paint` makes of the path, so the shadings show only inside the shape.
template <typename Paint>
void PaintShadedShape(cairo_t* cr, const Path& path, const std::vector<AxialShading>& shadings, Paint paint) {
  // The restore at the end puts back the caller's source as well as the fill rule or line settings
  // that `paint` changes. The group is popped before the path is built, so the shape is drawn on
  // the real target with the finished shadings as its source.
  cairo_save(cr);
  cairo_push_group(cr);
  PaintShadings(cr, shadings);
  cairo_pop_group_to_source(cr);
  AppendPath(cr, path);
  paint();
  cairo_restore(cr);
}

}  // namespace

void CairoContext::FillWithShadings(const Path& path, FillRule rule,
                                    const std::vector<AxialShading>& shadings) {
  cairo_t* cr = impl_->cr;
  PaintShadedShape(cr, path, shadings, [&] {
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  });
}

void CairoContext::StrokeWithShadings(const Path& path, const StrokeStyle& style,
                                      const std::vector<AxialShading>& shadings) {
  cairo_t* cr = impl_->cr;
  PaintShadedShape(cr, path, shadings, [&] {
    ApplyStroke(cr, style);
    cairo_stroke(cr);
  });
}

void CairoContext::Scale(double sx, double sy) { cairo_scale(impl_->cr, sx, sy); }

// Saves the state before clipping, since Cairo can shrink a clip but widen it again only by
// restoring. A nested clip is therefore the intersection with the outer one.
void CairoContext::PushClip(double x, double y, double width, double height) {
  cairo_save(impl_->cr);
  cairo_rectangle(impl_->cr, x, y, width, height);
  cairo_clip(impl_->cr);
}

// Must pair with one PushClip. The restore also undoes any Scale or SetAntialias made since then,
// while SetFontSmoothing survives because it is kept in the layout's context.
void CairoContext::PopClip() { cairo_restore(impl_->cr); }

// Affects shapes but not text, whose smoothing Cairo takes from the font options; see
// SetFontSmoothing.
void CairoContext::SetAntialias(bool on) {
  cairo_set_antialias(impl_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CairoContext::SetFontSmoothing(bool on) {
  // Works on a copy because the shared options also serve the measuring layout and other contexts.
  cairo_font_options_t* options = cairo_font_options_copy(SharedFontOptions());
  cairo_font_options_set_antialias(options, on ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_DEFAULT);
  pango_cairo_context_set_font_options(pango_layout_get_context(impl_->layout), options);
  pango_layout_context_changed(impl_->layout);
  cairo_font_options_destroy(options);
}

void CairoContext::DrawText(const std::string& utf8, double x, double y, const TextFace& face,
                            const ColourF& colour) {
  if (utf8.empty()) return;
  cairo_t* cr = impl_->cr;
  SetLayout(impl_->layout, utf8, face);
  // Pango places a layout by its top left corner, while `y` is the baseline of the first line.
  // With a baseline of 12288 units, or 12.0, and y = 100, the layout starts at 88.
  double baseline = static_cast<double>(pango_layout_get_baseline(impl_->layout)) / PANGO_SCALE;
  SetSource(cr, colour);
  cairo_move_to(cr, x, y - baseline);
  pango_cairo_show_layout(cr, impl_->layout);
  // Drops the current point set by the move above, so it cannot become part of a later path.
  cairo_new_path(cr);
}

void CairoContext::DrawMusicGlyph(std::uint32_t glyphIndex, double x, double y, double sizePx,
                                  const ColourF& colour) {
  auto* face = static_cast<cairo_font_face_t*>(MusicFontFace());
  // Without a music font the glyph is skipped and the context's state is left untouched.
  if (!face) return;
  cairo_t* cr = impl_->cr;
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, sizePx);
  SetSource(cr, colour);
  // The glyph index addresses the font directly, with no character mapping, and (x, y) is the
  // glyph's origin.
  cairo_glyph_t glyph{glyphIndex, x, y};
  cairo_show_glyphs(cr, &glyph, 1);
}

void CairoContext::DrawImage(const std::vector<std::uint8_t>& rgb, int width, int height, double x, double y,
                             double drawWidth, double drawHeight) {
  // The buffer must hold three bytes for each pixel, tightly packed; anything shorter is not
  // drawn. Converting the width to size_t first makes the product use the wider type.
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int row = 0; row < height; ++row) {
    // Rows are found by Cairo's stride, which is in bytes and is Cairo's to choose, while the
    // input rows follow one another without padding.
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    const std::uint8_t* in = rgb.data() + static_cast<std::size_t>(row) * width * 3;
    for (int col = 0; col < width; ++col, in += 3) {
      // Packs red, green and blue into one native 32-bit value: bytes 0x12, 0x34, 0x56 become
      // 0x00123456. RGB24 ignores the top byte.
      out[col] = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    }
  }
  // Pixels were written behind Cairo's back, so it must be told before the surface is used as a
  // source.
  cairo_surface_mark_dirty(image);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // After scaling, one unit is one image pixel, so the source and rectangle below use image sizes.
  // An image 200 wide drawn 50 wide is scaled by 0.25.
  cairo_scale(cr, drawWidth / width, drawHeight / height);
  cairo_set_source_surface(cr, image, 0, 0);
  // The filter belongs to the pattern that the line above created, so it has to be set after the
  // source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

// ---- Image target -----------------------------------------------------------------------------

struct ImageTarget::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<CairoContext> context;
};

ImageTarget::ImageTarget(int width, int height) : impl_(std::make_unique<Impl>()) {
  // A zero or negative size becomes 1, so width() and height() may differ from what was asked for.
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
  impl_->cr = cairo_create(impl_->surface);
  cairo_set_source_rgb(impl_->cr, 1, 1, 1);
  cairo_paint(impl_->cr);
  impl_->context = std::make_unique<CairoContext>(impl_->cr);
}

ImageTarget::~ImageTarget() {
  // Torn down in reverse order of creation: the context borrows the Cairo context, which in turn
  // draws on the surface.
  impl_->context.reset();
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

Context& ImageTarget::context() { return *impl_->context; }
int ImageTarget::width() const { return cairo_image_surface_get_width(impl_->surface); }
int ImageTarget::height() const { return cairo_image_surface_get_height(impl_->surface); }

std::uint32_t ImageTarget::Pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  // Completes pending drawing before the memory is read directly.
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  return *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride +
                                                 static_cast<std::size_t>(x) * 4);
}

// Counts within the overlap of the rectangle and the image: x = -5 with w = 10 visits columns 0 to
// 4. Faint antialiased edge pixels count too, as anything but opaque white does.
int ImageTarget::CountInk(int x, int y, int w, int h) {
  int count = 0;
  for (int row = std::max(0, y); row < std::min(height(), y + h); ++row) {
    for (int col = std::max(0, x); col < std::min(width(), x + w); ++col) {
      if (Pixel(col, row) != 0xFFFFFFFFu) ++count;
    }
  }
  return count;
}

bool ImageTarget::WritePng(const std::string& path) {
  cairo_surface_flush(impl_->surface);
  return WritePngFile(impl_->surface, path);
}

namespace {

// Cairo's output for a file: every write checked, the first failure ending the output.
cairo_status_t WriteFileBytes(void* closure, const unsigned char* bytes, unsigned int count) {
  auto* file = static_cast<ReplacementFile*>(closure);
  return file->Write(bytes, count) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool WritePngFile(cairo_surface_t* surface, const std::string& path) {
  ReplacementFile file(path);
  // The order matters: Cairo starts writing once the file is open, and Commit is reached after the
  // PNG is complete. A failed write comes back through WriteFileBytes as Cairo's status and stops
  // the chain.
  return file.ok() &&
         cairo_surface_write_to_png_stream(surface, WriteFileBytes, &file) == CAIRO_STATUS_SUCCESS &&
         file.Commit();
}

// ---- PDF target -------------------------------------------------------------------------------

bool WritePngArea(cairo_surface_t* surface, int x, int y, int width, int height, const std::string& path) {
  const int surfaceWidth = cairo_image_surface_get_width(surface);
  const int surfaceHeight = cairo_image_surface_get_height(surface);
  // Clamping the far edge to at least the near one leaves an empty area instead of a negative one.
  // On a surface 100 wide, x = -10 with width 30 gives 0 to 20, and x = 120 gives 100 to 100,
  // which is refused below.
  const int left = std::clamp(x, 0, surfaceWidth), top = std::clamp(y, 0, surfaceHeight);
  const int right = std::clamp(x + width, left, surfaceWidth),
            bottom = std::clamp(y + height, top, surfaceHeight);
  if (right <= left || bottom <= top) return false;
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
  cairo_t* cr = cairo_create(part);
  // The negative offset moves the area's top left corner to the origin of the new surface.
  cairo_set_source_surface(cr, surface, -left, -top);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool written = WritePngFile(part, path);
  cairo_surface_destroy(part);
  return written;
}

// The PDF surface keeps a pointer to `file` for its output, so the file must outlive the surface
// and stay at one address; holding both in this heap object ensures that. `finished` guards the
// teardown, and `good` keeps its result for later calls.
struct PdfTarget::Impl {
  explicit Impl(const std::string& path) : file(path) {}
  ReplacementFile file;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<CairoContext> context;
  bool finished = false;
  bool good = true;
};

PdfTarget::PdfTarget(const std::string& path, double widthPt, double heightPt)
    : impl_(std::make_unique<Impl>(path)) {
  if (!impl_->file.ok()) {
    impl_->good = false;
    // Marked finished at once, so Finish and the destructor return the failure without touching
    // the Cairo objects, which were never created.
    impl_->finished = true;
    return;
  }
  impl_->surface = cairo_pdf_surface_create_for_stream(WriteFileBytes, &impl_->file, widthPt, heightPt);
  impl_->cr = cairo_create(impl_->surface);
  impl_->context = std::make_unique<CairoContext>(impl_->cr);
}

PdfTarget::~PdfTarget() { Finish(); }

bool PdfTarget::ok() const {
  // Without a surface the target either never began or is already finished, so the stored result
  // answers.
  if (!impl_->surface) return impl_->good;
  return cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS && impl_->file.ok();
}
Context& PdfTarget::context() { return *impl_->context; }
void PdfTarget::NextPage() {
  // Does nothing once the target is finished or when it could not be begun.
  if (impl_->cr != nullptr) cairo_show_page(impl_->cr);
}

bool PdfTarget::Finish() {
  // Makes repeated calls harmless: the destructor after an explicit Finish gets the stored result.
  if (impl_->finished) return impl_->good;
  impl_->finished = true;
  impl_->context.reset();
  cairo_destroy(impl_->cr);
  impl_->cr = nullptr;
  // Cairo writes the rest of the PDF here, so the status is checked afterwards, while the surface
  // still exists for ok() to ask.
  cairo_surface_finish(impl_->surface);
  bool good = ok();
  cairo_surface_destroy(impl_->surface);
  impl_->surface = nullptr;
  good = good && impl_->file.Commit();
  // Also reached when Commit itself failed, not just after a drawing or write error.
  if (!good) impl_->file.Abandon();
  impl_->good = good;
  return good;
}

}  // namespace host::draw
