/*
 * Creates the one debugger-idle signal on first use and shares it.
 */
#include "ide/debugger-tools/debugger_idle.h"

namespace qb::ide {

TDebuggerIdleEvent& DebuggerIdleEvent() {
  static TDebuggerIdleEvent event;
  return event;
}

}  // namespace qb::ide
