#pragma once

// Reads a PNG back with cairo, for tests that check the pictures the library makes.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/MonoBitmap.h"

namespace zqrp::test {

// The pixels of a PNG as a picture: black where a pixel is black.
inline platform::MonoBitmap ReadPngPicture(std::string_view aPng) {
  struct Reader {
    std::string_view data;
    std::size_t at = 0;
  } reader{aPng};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* aClosure, unsigned char* aOut, unsigned int aLength) {
        auto* r = static_cast<Reader*>(aClosure);
        if (r->at + aLength > r->data.size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(aOut, r->data.data() + r->at, aLength);
        r->at += aLength;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  platform::MonoBitmap result(width, height);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) result.Set(x, y, (row[x] & 0xFFFFFF) == 0);
  }
  cairo_surface_destroy(surface);
  return result;
}

}  // namespace zqrp::test
