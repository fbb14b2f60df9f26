// The two library builds of the main window (Fast Library Build and
// Recursive Build) build the current project once for every device of the
// device box after its separator and record each device's messages in the
// project's ".rlog" progress file. What needs no window is here.
#pragma once

#include <string>
#include <vector>

namespace qb::ide {

// One device of a run: its index in the device box, its name and the
// progress value written after its build.
struct TLibraryBuildStep {
  int Index = 0;
  std::string Device;
  double Progress = 0;
};

// The devices of a run, from the box's entries after the separator (none
// without it). Fast Library Build goes from the last entry back to the one
// after the separator, its progress (index + 1) / entries x 100; Recursive
// Build takes them in box order with every device whose name holds "XMEGA"
// (in any case) moved to the front, both parts keeping their order, its
// progress (position from 1) / entries x 100. Both count every entry of
// the box, the recent devices and the separator included.
std::vector<TLibraryBuildStep> LibraryBuildSteps(const std::vector<std::string>& boxItems, bool recursive);

// What the progress file gets after one device: the progress value in the
// shortest general form on a line of its own, then the recorded message
// lines, each ended by CR LF.
std::string LibraryBuildRecord(double progress, const std::vector<std::string>& lines);

}  // namespace qb::ide
