// A reader of Unifont's .hex source ("CODE:HEXBITS", one glyph a line),
// written for the tests: it shares no code with the font library.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace gftest {

// Rows top down, each row a string of '#' (ink) and '.' (clear).
using TBitRows = std::vector<std::string>;

inline const char* UnifontHexFile() { return "/usr/share/unifont/unifont.hex"; }

inline std::map<uint32_t, TBitRows> ReadUnifontHex(uint32_t first, uint32_t last) {
  std::map<uint32_t, TBitRows> out;
  std::ifstream in(UnifontHexFile());
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const uint32_t code = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    if (code < first || code > last) continue;
    const std::string bits = line.substr(colon + 1);
    const size_t width = bits.size() / 16 * 4;  // 32 digits: 8 wide, 64: 16 wide
    const size_t digitsPerRow = width / 4;
    TBitRows rows;
    for (size_t r = 0; r < 16; ++r) {
      std::string row;
      for (size_t d = 0; d < digitsPerRow; ++d) {
        const int v = std::stoi(bits.substr(r * digitsPerRow + d, 1), nullptr, 16);
        for (int b = 3; b >= 0; --b) row += (v >> b) & 1 ? '#' : '.';
      }
      rows.push_back(row);
    }
    out[code] = rows;
  }
  return out;
}

}  // namespace gftest
