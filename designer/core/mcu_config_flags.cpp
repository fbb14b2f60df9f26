/*
 * Picks the configuration-flag template that fits an MCU name, for some MCUs also by the project's
 * board name, its clock or the outcome of IsLargeSSD1963Board, and hands back a fresh copy. A name
 * is matched without regard to case but looked up in the table under the exact spelling written
 * here.
 */
#include "designer/core/mcu_config_flags.h"

#include "designer/core/configure.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "platform/text.h"

namespace qb::designer {

namespace {

// The n-th template (from 0) whose device name is `device`.
std::unique_ptr<TStringList> TemplateCopy(std::string_view device, int nth = 0) {
  // The countdown runs for name matches alone, since && stops before it otherwise: nth 2 passes
  // over two matches and copies the third, so the table's order matters.
  for (const auto& t : McuDeviceFlagsTemplate())
    if (t.DeviceName == device && nth-- == 0) return std::make_unique<TStringList>(t.Lines);
  return nullptr;
}

}  // namespace

std::unique_ptr<TStringList> DefaultConfigFlagsForMCU(const TProjectPNRA* project, std::string_view mcuName) {
  // Without a project the board name is empty and the clock 0, so the board-name tests fail and
  // the clock-bound MCUs get null.
  const std::string board = project != nullptr && project->Board() != nullptr ? project->Board()->Name : std::string();
  const int32_t clock = project != nullptr ? project->Clock : 0;
  auto is = [&](std::string_view name) { return platform::SameText(mcuName, name); };
  for (const std::string_view plain : {"P18F87J50", "P24FJ256GB110", "P33FJ128GP710"})
    if (is(plain)) return TemplateCopy(plain);
  if (is("P32MX460F512L")) {
    if (board == kPic32BoardFirst) return TemplateCopy("P32MX460F512L", 0);
    if (board == kPic32BoardSecond) return TemplateCopy("P32MX460F512L", 1);
    return TemplateCopy("P32MX460F512L", 2);
  }
  if (is("P32MX795F512L")) {
    if (board == kPic32BoardTavik) return TemplateCopy("P32MX795F512L", 0);
    return TemplateCopy("P32MX795F512L", IsLargeSSD1963Board() ? 1 : 2);
  }
  for (const std::string_view plain : {"P33FJ256GP710A", "LM3S9B95", "STM32F107VC", "STM32F207VG", "STM32F415RG",
                                       "STM32F407VG", "P33EP512MU810", "P24EP512GU810"})
    if (is(plain)) return TemplateCopy(plain);
  if (is("LM4F232H5QD")) return IsLargeSSD1963Board() ? TemplateCopy("LM4F232H5QD") : nullptr;
  // The table keeps this MCU's flags under a name with a suffix.
  if (is("TM4C123GH6PGE")) return IsLargeSSD1963Board() ? TemplateCopy("TM4C123GH6PGE_CFG") : nullptr;
  if (is("LM4F120H5QR") || is("TM4C1233H6PM")) return TemplateCopy("TM4C1233H6PM");
  if (is("STM32F407ZG")) return IsLargeSSD1963Board() ? TemplateCopy("STM32F407ZG") : nullptr;
  if (is("TM4C129XNCZAD")) return clock == 120000000 ? TemplateCopy("TM4C129XNCZAD") : nullptr;
  if (is("TM4C123GH6PZ")) return clock == 80000000 ? TemplateCopy("TM4C123GH6PZ") : nullptr;
  if (is("P18F87K22")) return TemplateCopy("P18F87K22");
  return nullptr;
}

}  // namespace qb::designer
