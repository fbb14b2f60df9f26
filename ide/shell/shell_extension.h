// The main window's extensions: a library that brings a part of the IDE of
// its own (its menus, docks, actions and project kinds) registers a maker
// here while the program loads, and the window makes and installs each one
// before it shows. The window knows an extension only through this
// interface; the extension reaches the window only through the host's
// (shell_host.h).
#pragma once

#include <QString>
#include <vector>

namespace qb::ide {

class IShellHost;

class IShellExtension {
 public:
  virtual ~IShellExtension() = default;
  // Joins the window: menus, docks, actions, the Options and Edit Project
  // pages and the hooks on the project manager (the active project, saves,
  // Build All). Called once, before the window shows.
  virtual void Install() = 0;
  // A command the window forwards (the project manager's "designer action").
  virtual void Command(const QString& command) { (void)command; }
  // Opens a file of the extension's own kind; 1 when it does not take it.
  virtual int OpenFile(const QString& fileName) {
    (void)fileName;
    return 1;
  }
};

// Makes an extension for the window. The extension is a child object of
// the window (it goes with the window's other children, after the docks
// and forms made before it).
using TShellExtensionMaker = IShellExtension* (*)(IShellHost& host);

// Registers a maker; true, so that a library can register from the
// initializer of a constant.
bool RegisterShellExtension(TShellExtensionMaker maker);
// The makers registered, in their order.
const std::vector<TShellExtensionMaker>& ShellExtensionMakers();

}  // namespace qb::ide
