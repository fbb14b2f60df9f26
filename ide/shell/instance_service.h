// The running IDE's side of the single instance, once its main window is
// made: every hand-over is answered at once and carried out when the window
// can act (no question of its own open, no build, no group being opened);
// from the first exit question on nothing is taken (a start is told to wait
// instead), and what was taken before the exit began is carried out first.
#pragma once

#include <QApplication>

#include "ide/shell/main_window.h"
#include "platform/qt/single_instance.h"

namespace qb::ide {

inline void ServeInstance(TfrmMain& main, platform::TSingleInstanceServer& server, platform::THandOverQueue& queue) {
  queue.CanAct = [&main] {
    return main.isVisible() && !main.FBuilding && !main.FOpeningGroup && !main.FClosing && !main.FExiting &&
           !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
  };
  queue.OnHandOver = [&main](const QByteArray& data) { main.WMCopyData(data); };
  server.Closing = [&main] { return main.FExiting; };
  main.OnExitStarting = [&queue] { queue.Deliver(); };
}

// Before the window is made: everything waits, nothing is refused.
inline void ServeInstanceUntilTheWindowIsMade(platform::TSingleInstanceServer& server,
                                              platform::THandOverQueue& queue) {
  queue.CanAct = [] { return false; };
  server.Closing = nullptr;
}

// When the window is gone: nothing more is taken.
inline void StopServingInstance(platform::TSingleInstanceServer& server, platform::THandOverQueue& queue) {
  queue.CanAct = [] { return false; };
  queue.OnHandOver = nullptr;
  server.Closing = [] { return true; };
}

}  // namespace qb::ide
