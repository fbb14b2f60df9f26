#include "designer/ide/designer_host.h"

#include "ide/shell/main_window.h"

namespace qb::ide {

TDesignerHost::TDesignerHost(TfrmMain& main) : QObject(&main), FMain(main) {
  setObjectName("DesignerHost");
}

IShellExtension* TDesignerHost::Make(TfrmMain& main) { return new TDesignerHost(main); }

TDesignerHost* TDesignerHost::Install(TfrmMain& main) {
  auto* host = new TDesignerHost(main);
  main.InstallExtension(host);
  return host;
}

TDesignerHost* TDesignerHost::Of(const TfrmMain& main) {
  for (IShellExtension* extension : main.FExtensions)
    if (auto* host = dynamic_cast<TDesignerHost*>(extension)) return host;
  return nullptr;
}

void TDesignerHost::Install() { CreateDesignerOptions(); }

// The project manager's designer action has nothing to do here yet.
void TDesignerHost::Command(const QString&) {}

}  // namespace qb::ide
