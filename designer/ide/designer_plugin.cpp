// quorIDE's screen designer: registered with the main window's extensions
// while the program loads, so that the window installs it before it shows.
#include "designer/ide/designer_host.h"

namespace {

[[maybe_unused]] const bool kDesignerRegistered =
    qb::ide::RegisterShellExtension(&qb::ide::TDesignerHost::Make);

}  // namespace
