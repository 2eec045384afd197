// The 16 x 16 magnifying glass of the browse buttons, drawn by our own code
// (the same shapes as the Qt backend's): a round lens with a light glass and
// a dark rim, and a handle toward the bottom right, on a transparent ground.
#pragma once

#include <cstdint>
#include <vector>

namespace replivo::ui::win32 {

inline constexpr int kMagnifierSide = 16;

// Row by row from the top, 0xAARRGGBB, alpha not premultiplied.
std::vector<std::uint32_t> MagnifierPixels();

}  // namespace replivo::ui::win32
