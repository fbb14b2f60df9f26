/*
 * Turns the entries of the device box into the ordered steps of a library build and formats the
 * text recorded after each step. Both functions work on their arguments alone and keep no state.
 */
#include "ide/shell/library_build.h"

#include <algorithm>

#include "ide/shell/project_panel/device_list.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::ide {

std::vector<TLibraryBuildStep> LibraryBuildSteps(const std::vector<std::string>& boxItems, bool recursive) {
  std::vector<TLibraryBuildStep> steps;
  const auto separator = std::find(boxItems.begin(), boxItems.end(), kDeviceSeparator);
  if (separator == boxItems.end()) return steps;
  const int first = static_cast<int>(separator - boxItems.begin()) + 1;
  const int count = static_cast<int>(boxItems.size());
  const double entries = count;
  if (!recursive) {
    // With 5 entries and the separator at index 1, the values fall 100, 80, 60.
    for (int i = count - 1; i >= first; --i) steps.push_back({i, boxItems[size_t(i)], (i + 1) / entries * 100});
    return steps;
  }
  for (int i = first; i < count; ++i) steps.push_back({i, boxItems[size_t(i)], 0});
  std::stable_partition(steps.begin(), steps.end(), [](const TLibraryBuildStep& s) {
    return platform::AnsiUpperCase(s.Device).find("XMEGA") != std::string::npos;
  });
  // Set only after the partition, because it counts places in the final order: the same box gives
  // 20, 40, 60.
  for (size_t p = 0; p < steps.size(); ++p) steps[p].Progress = double(p + 1) / entries * 100;
  return steps;
}

std::string LibraryBuildRecord(double progress, const std::vector<std::string>& lines) {
  std::string text = platform::FloatToStr(progress) + "\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace qb::ide
