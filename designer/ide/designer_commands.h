// Small rules of the main window's designer commands, kept apart so that
// they are tested without the window.
#pragma once

#include <cstdint>
#include <string_view>

namespace qb::designer {

// The oscillator edit's text (MHz) as a clock in Hz: the fraction beyond
// whole hertz is cut off, not rounded ("7.3728000001" gives 7372800). 0 for
// a text that is no number or a clock beyond 32 bits.
uint32_t OscillatorHz(std::string_view mhzText);

}  // namespace qb::designer
