/*
 * Keeps one list of makers for the whole program and turns it into installed extensions of the
 * window. Commands go to every installed extension, a file only as far as the first that answers
 * 0.
 */
#include "ide/shell/shell_extension.h"

#include "ide/shell/main_window.h"

namespace qb::ide {

namespace {

std::vector<TShellExtensionMaker>& Makers() {
  // Built at the first call, so that a registration from another file's initializer finds it ready
  // in whatever order they run.
  static std::vector<TShellExtensionMaker> makers;
  return makers;
}

}  // namespace

bool RegisterShellExtension(TShellExtensionMaker maker) {
  if (maker != nullptr) Makers().push_back(maker);
  return true;
}

const std::vector<TShellExtensionMaker>& ShellExtensionMakers() { return Makers(); }

void TfrmMain::InstallExtensions() {
  for (TShellExtensionMaker maker : ShellExtensionMakers()) InstallExtension(maker(*this));
}

void TfrmMain::InstallExtension(IShellExtension* extension) {
  if (extension == nullptr) return;
  FExtensions.push_back(extension);
  extension->Install();
}

void TfrmMain::ExtensionCommand(const QString& command) {
  for (IShellExtension* extension : FExtensions) extension->Command(command);
}

int TfrmMain::OpenExtensionFile(const QString& fileName) {
  for (IShellExtension* extension : FExtensions)
    if (extension->OpenFile(fileName) == 0) return 0;
  return 1;
}

}  // namespace qb::ide
