// The waveform window's panes painted into the main window: each pane is drawn by the engine in
// its own coordinates through a context that moves every drawing call to the pane's place.
#include "shell/waveview_panes.h"

#include "host/draw_context.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/shapes.h"
#include "shell/waveview_window_controller.h"
#include "waveview/status_bar.h"
#include "waveview/waveview_paint.h"
#include "waveview/waveview_state.h"
#include "waveview/waveview_window.h"

namespace {

using host::draw::AxialShading;
using host::draw::ColourF;
using host::draw::FillRule;
using host::draw::Path;
using host::draw::StrokeStyle;
using host::draw::TextFace;

// A drawing context that passes every call to another one moved by (dx, dy).
class OffsetContext : public host::draw::Context {
 public:
  // The inner context is borrowed, not owned, and has to outlive this object.
  OffsetContext(host::draw::Context* inner, double dx, double dy) : inner_(inner), dx_(dx), dy_(dy) {}

  void Fill(const Path& path, FillRule rule, const ColourF& colour) override {
    inner_->Fill(Moved(path), rule, colour);
  }
  void Stroke(const Path& path, const StrokeStyle& style) override { inner_->Stroke(Moved(path), style); }
  void FillWithShadings(const Path& path, FillRule rule, const std::vector<AxialShading>& shadings) override {
    inner_->FillWithShadings(Moved(path), rule, Moved(shadings));
  }
  void StrokeWithShadings(const Path& path, const StrokeStyle& style,
                          const std::vector<AxialShading>& shadings) override {
    inner_->StrokeWithShadings(Moved(path), style, Moved(shadings));
  }
  void Scale(double sx, double sy) override { inner_->Scale(sx, sy); }
  // Settings without a position need no shift and go straight through.
  void SetAntialias(bool on) override { inner_->SetAntialias(on); }
  void SetFontSmoothing(bool on) override { inner_->SetFontSmoothing(on); }
  void DrawText(const std::string& utf8, double x, double y, const TextFace& face,
                const ColourF& colour) override {
    inner_->DrawText(utf8, x + dx_, y + dy_, face, colour);
  }
  void DrawMusicGlyph(std::uint32_t glyph, double x, double y, double sizePx,
                      const ColourF& colour) override {
    inner_->DrawMusicGlyph(glyph, x + dx_, y + dy_, sizePx, colour);
  }
  void DrawImage(const std::vector<std::uint8_t>& rgb, int width, int height, double x, double y,
                 double drawWidth, double drawHeight) override {
    // Only the position moves; the drawn size is passed on unchanged.
    inner_->DrawImage(rgb, width, height, x + dx_, y + dy_, drawWidth, drawHeight);
  }
  void PushClip(double x, double y, double width, double height) override {
    // The clip shifts by the same amount as the drawing, otherwise it would cut the pane at the
    // wrong place.
    inner_->PushClip(x + dx_, y + dy_, width, height);
  }
  void PopClip() override { inner_->PopClip(); }

 private:
  Path Moved(const Path& path) const {
    // Works on a copy, because the caller's path is const and must keep its own coordinates.
    Path moved = path;
    for (host::draw::PathElement& e : moved.elements) {
      for (int i = 0; i < 3; ++i) {
        e.x[i] += dx_;
        e.y[i] += dy_;
      }
    }
    return moved;
  }
  std::vector<AxialShading> Moved(const std::vector<AxialShading>& shadings) const {
    std::vector<AxialShading> moved = shadings;
    for (AxialShading& s : moved) {
      // The shading's offset moves with the path, so the gradient keeps its place within the
      // shape.
      s.dx += dx_;
      s.dy += dy_;
    }
    return moved;
  }

  host::draw::Context* inner_;
  double dx_, dy_;
};

// Runs `paint` with the current context moved to (left, top).
template <typename Paint>
void PaintAt(int32_t left, int32_t top, Paint paint) {
  host::draw::Context* window = Gdi_GetCurrentContext();
  // Without a current context, paint is not run at all.
  if (window == nullptr) return;
  // When calls nest, window is itself an OffsetContext and the offsets add up: 10 outside and 5
  // inside draw at 15.
  OffsetContext moved(window, left, top);
  Gdi_SetCurrentContext(&moved);
  paint();
  // Has to happen before moved goes out of scope, or the current context would point at a
  // destroyed object.
  Gdi_SetCurrentContext(window);
}

// A pane's play/stop strip over what the engine painted, in its top-left corner.
void PaintStrip(int32_t section, int32_t paneHeight) {
  // A pane without a strip gives null and is skipped. The current context is already the moved
  // one, so the strip needs no position of its own.
  if (TLWVToolbarView* strip = WaveviewWindowController_Strip(section))
    TLWVToolbarView_Draw(strip, Gdi_GetCurrentContext(), paneHeight);
}

}  // namespace

void Shell_PaintChildArea(int32_t left, int32_t top, int32_t width, int32_t height,
                          const std::function<void()>& paint) {
  PaintAt(left, top, [&] {
    host::draw::Context* moved = Gdi_GetCurrentContext();
    // Set through the moved context, so (0, 0) is the area's own corner. The pop below has to
    // match it, or the clip would stay on the window's context for later drawing.
    moved->PushClip(0, 0, width, height);
    paint();
    moved->PopClip();
  });
}

void Shell_PaintWaveviewPanes(int32_t left, int32_t top, int32_t width, int32_t performanceHeight,
                              int32_t previewHeight) {
  // Comes before the painting, so that the panes are laid out for the same sizes they are clipped
  // to.
  Waveview_LayoutPanes(width, performanceHeight, previewHeight);
  const int32_t window = g_WaveviewState.WaveviewWindowHandle;
  // Each pane clipped to its place: the painters draw beat lines and labels past its left edge.
  Shell_PaintChildArea(left, top, width, performanceHeight, [&] {
    // The height comes before the width in this rectangle, unlike in the call above.
    const IntRect dirty{0, 0, performanceHeight, width};
    DrawWaveview(window, &dirty, kSectionPerformance);
    PaintStrip(kSectionPerformance, performanceHeight);
  });
  // With no preview height the pane is skipped, and the status bar follows directly below the
  // performance pane.
  if (previewHeight > 0) {
    Shell_PaintChildArea(left, top + performanceHeight, width, previewHeight, [&] {
      Gdi_SetColour(g_ColourWhite);
      // The rectangle ends at 0, the pane's top edge: a height of 80 spans -80 to 0. The fill has
      // to precede DrawWaveview, or it would cover the preview.
      Gdi_FillRect(0, -previewHeight, width, previewHeight, nullptr);
      const IntRect dirty{0, 0, previewHeight, width};
      DrawWaveview(window, &dirty, kSectionScorePreview);
      PaintStrip(kSectionScorePreview, previewHeight);
    });
  }
  // With top 20 and panes of 300 and 80, the bar's origin is at 400. It is moved but not clipped.
  PaintAt(left, top + performanceHeight + previewHeight, [] { DrawWaveviewStatusBar(0, 0); });
}
