/*
 * Hands the core CheckResourceName a callback that converts the three message texts to QString and
 * shows them as a warning; the core check decides the result that is returned.
 */
#include "designer/diagram/qt/resource_names.h"

#include "designer/core/diagram_utils.h"
#include "platform/qt/qt_text.h"

namespace qb::designer {

bool CheckResourceName(std::string_view fileName, std::string_view kind, qb::ide::IDialogs& dialogs) {
  return CheckResourceName(fileName, kind,
                           [&dialogs](const std::string& instruction, const std::string& content, const std::string& detail) {
                             dialogs.AskWarning(platform::AnsiToQString(instruction), platform::AnsiToQString(content),
                                                platform::AnsiToQString(detail));
                           });
}

}  // namespace qb::designer
