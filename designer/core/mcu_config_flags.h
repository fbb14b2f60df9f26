#pragma once
// The configuration-flag documents of the designer project's MCU: above the
// project and the display configuration, which pick the template.

#include <memory>
#include <string_view>

#include "designer/core/diagram_utils.h"

namespace qb::designer {

class TProjectPNRA;

// The configuration-flag document the Edit Project window offers for a
// designer project's MCU, as a new list owned by the caller, or null. The
// templates are for the other architectures' MCUs: every AVR device gets
// null.
std::unique_ptr<TStringList> DefaultConfigFlagsForMCU(const TProjectPNRA* project, std::string_view mcuName);

// The board names that pick a variant of the PIC32 templates.
inline constexpr std::string_view kPic32BoardFirst = "quormedia_for_PIC32";
inline constexpr std::string_view kPic32BoardSecond = "quormedia_for_PIC32_9A";
inline constexpr std::string_view kPic32BoardTavik = "Vondle_Tavik_v7_for_PIC32";

}  // namespace qb::designer
