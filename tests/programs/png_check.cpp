// png_check IMAGE MIN_WIDTH MIN_HEIGHT MIN_INK: checks that a screenshot shows something.
//
// The PNG must be at least MIN_WIDTH by MIN_HEIGHT pixels, hold more than one colour and at
// least MIN_INK pixels of the view's ink (clearly blue: the wave's envelope). Prints
// "WIDTHxHEIGHT, N ink pixels, C colours"; exit status 0 when it passes, 1 otherwise, 2 when the
// file is no PNG image.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: png_check IMAGE MIN_WIDTH MIN_HEIGHT MIN_INK\n");
    return 2;
  }
  cairo_surface_t* image = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "png_check: %s: not a PNG image\n", argv[1]);
    cairo_surface_destroy(image);
    return 2;
  }
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  long ink = 0;
  std::set<std::uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<long>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x] & 0xFFFFFF;
      colours.insert(pixel);
      const unsigned red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
      ink += blue > 150 && red < 120 && green < 120;
    }
  }
  cairo_surface_destroy(image);
  std::printf("%dx%d, %ld ink pixels, %zu colours\n", width, height, ink, colours.size());
  const bool ok = width >= std::atoi(argv[2]) && height >= std::atoi(argv[3]) && ink >= std::atol(argv[4]) &&
                  colours.size() > 1;
  return ok ? 0 : 1;
}
