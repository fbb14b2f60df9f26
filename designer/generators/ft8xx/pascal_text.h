// The text tests of the Pascal renderings of the BASIC lines (the driver
// unit and the statements): blanks are the only white space they trim.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::generators::ft8xx::pascal_text {

inline std::string TrimLeft(const std::string& s) {
  const size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}
inline std::string TrimRight(const std::string& s) {
  const size_t p = s.find_last_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}
// The number of leading blanks (the whole length for a blank line).
inline size_t Lead(const std::string& s) {
  const size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? s.size() : p;
}
inline bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
inline bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// Every `from` replaced by `to`, left to right; the replacement is not
// searched again.
inline void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace qb::generators::ft8xx::pascal_text
