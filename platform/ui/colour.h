// The 32-bit colour values of a scheme. A value with the top bit set names a
// system colour by the Win32 index in its low byte (0xFF00000F is index 15,
// the button face); any other value is an RGB colour laid out 0x00BBGGRR.
// Each backend turns a value into its toolkit's colour: the system colours
// follow the desktop's theme there (qt/colours.h, the palette's roles).
#pragma once

#include <cstdint>

namespace replivo::ui {

constexpr bool IsSystemColour(std::uint32_t value) { return (value & 0x80000000u) != 0; }

// The system colour index of a system colour value.
constexpr int SystemColourIndex(std::uint32_t value) { return static_cast<int>(value & 0xFFu); }

}  // namespace replivo::ui
