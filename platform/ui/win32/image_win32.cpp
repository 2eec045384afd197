/*
 * Makes icons in two ways: by drawing a magnifier in code, or by loading a named icon resource at
 * the system's small and big sizes. The drawing takes several samples per pixel, averages them
 * into 32-bit pixels with alpha, and hands those to GDI as a bitmap to build the icon from. Either
 * way the handles end up in a shared Image::Data, which destroys them, and a failure gives a null
 * Image.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/ui/win32/image_data.h"
#include "platform/ui/win32/magnifier_win32.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui {
namespace win32 {
namespace {

constexpr int kSide = kMagnifierSide;
constexpr int kSamples = 4;  // per pixel side

struct Colour {
  double r, g, b;
};

// Projects the point onto the segment and clamps to its ends, so a thick line gets round caps.
// From (5, 5) to the segment (9.5, 9.5)-(14, 14), t is -1, clamped to 0, and the distance is about
// 6.36. The end points must differ, or the division is by zero.
double DistanceToSegment(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// The shape's colour at a point, or nothing there; painted in the order a
// painter would: handle, glass, rim over the handle's inner end, glint.
bool Sample(double x, double y, Colour& colour) {
  // Each later shape overwrites `colour`, so the order of the tests is the stacking order.
  bool hit = false;
  if (DistanceToSegment(x, y, 9.5, 9.5, 14.0, 14.0) <= 1.5) {
    colour = {0x50, 0x3C, 0x28};
    hit = true;
  }
  const double from_centre = std::hypot(x - 6.0, y - 6.0);
  if (from_centre <= 3.75) {
    colour = {0xC8, 0xE6, 0xFA};
    hit = true;
  } else if (from_centre <= 5.25) {
    colour = {0x30, 0x30, 0x30};
    hit = true;
  }
  // The glint: an arc of radius 2.5 over the upper left, from 100 to 170
  // degrees counterclockwise from the right (y grows downwards).
  constexpr double kPi = 3.14159265358979323846;
  // 6.0 - y turns the downward axis up. The point (4, 4) lies 2.83 from the centre at 135 degrees,
  // so it belongs to the glint.
  const double angle = std::atan2(6.0 - y, x - 6.0) * 180.0 / kPi;
  if (std::abs(from_centre - 2.5) <= 0.6 && angle >= 100.0 && angle <= 170.0) {
    colour = {0xFF, 0xFF, 0xFF};
    hit = true;
  }
  return hit;
}

}  // namespace

std::vector<std::uint32_t> MagnifierPixels() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSide * kSide));
  for (int py = 0; py < kSide; ++py) {
    for (int px = 0; px < kSide; ++px) {
      double r = 0;
      double g = 0;
      double b = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          Colour colour{};
          // Samples sit at the middle of their cells: pixel 3 is probed at 3.125, 3.375, 3.625 and
          // 3.875.
          if (!Sample(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples, colour)) continue;
          r += colour.r;
          g += colour.g;
          b += colour.b;
          ++covered;
        }
      }
      std::uint32_t pixel = 0;
      if (covered > 0) {
        // Colour is averaged over the samples that hit, not over all 16, so edge pixels keep their
        // full colour and only alpha carries the coverage: 4 hits of 16 give 63.75, rounded to 64.
        const auto channel = [covered](double sum) {
          return static_cast<std::uint32_t>(std::lround(sum / covered)) & 0xFFu;
        };
        const auto alpha = static_cast<std::uint32_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
        pixel = (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
      }
      pixels[static_cast<std::size_t>(py * kSide + px)] = pixel;
    }
  }
  return pixels;
}

}  // namespace win32

Image Image::Magnifier() {
  constexpr int kSide = win32::kMagnifierSide;
  const std::vector<std::uint32_t> pixels = win32::MagnifierPixels();
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = kSide;
  header.bV5Height = -kSide;  // top row first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (colour == nullptr) return Image();
  // Rows of 32-bit pixels have no padding, so one straight copy fills the bitmap. The memory
  // belongs to the bitmap and goes with it.
  std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
  // All clear: the alpha channel decides.
  const std::array<std::uint16_t, kSide> mask_bits{};
  HBITMAP mask = ::CreateBitmap(kSide, kSide, 1, 1, mask_bits.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  // The icon gets its own copies of both bitmaps, so they are deleted whether or not this
  // succeeds.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(colour);
  ::DeleteObject(mask);
  if (icon == nullptr) return Image();
  // One handle serves both sizes; Data compares the two and destroys it once.
  return Image(std::make_shared<const Data>(icon, icon));
}

Image Image::FromResources(std::string_view name) {
  const std::wstring wide = win32::Wide(name);
  HINSTANCE module = ::GetModuleHandleW(nullptr);
  const auto load = [&](int side) {
    return static_cast<HICON>(::LoadImageW(module, wide.c_str(), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
  };
  HICON small = load(::GetSystemMetrics(SM_CXSMICON));
  HICON big = load(::GetSystemMetrics(SM_CXICON));
  // Both sizes or neither: an icon that did load is destroyed here, because no Data exists yet to
  // own it.
  if (small == nullptr || big == nullptr) {
    if (small != nullptr) ::DestroyIcon(small);
    if (big != nullptr) ::DestroyIcon(big);
    return Image();
  }
  return Image(std::make_shared<const Data>(small, big));
}

}  // namespace replivo::ui
