// The IDE's help: HTML pages of our own in "help/" of the IDE folder, shown
// in a help window. "help.idx" in that folder maps topics, context numbers
// and keywords to pages and anchors ("page.html#anchor"):
//   [Topics]    name=page.html#anchor
//   [Contexts]  number=page.html#anchor
//   [Keywords]  word=page.html#anchor
// Without the folder or its contents page "index.html" no request opens
// anything, and nothing is reported.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QTextBrowser;

namespace qb::ide {

class THelpViewer {
 public:
  // `helpFolder` ends with "/".
  explicit THelpViewer(QString helpFolder);
  ~THelpViewer();

  // Each returns true when a page is shown.
  bool ShowContents();
  bool ShowTopic(const QString& topic);
  bool ShowContext(int context);
  // A keyword of the index; an unknown one shows the contents.
  bool ShowKeyword(const QString& keyword);
  // Closes the help window (at program end).
  void CloseAll();

  // The page a request resolves to ("page.html#anchor"); empty when none.
  QString ResolveTopic(const QString& topic) const;
  QString ResolveContext(int context) const;
  QString ResolveKeyword(const QString& keyword) const;
  // True when the help folder and its contents page exist.
  bool Available() const;

  // Web addresses in the pages open through this (the launcher).
  std::function<void(const QString&)> OpenWebAddress;

  QWidget* Window() const { return FWindow; }
  QTextBrowser* Browser() const { return FBrowser; }
  // The page shown, relative to the help folder ("build.html#options").
  QString CurrentPage() const;

 private:
  QString Lookup(const char* section, const QString& key) const;
  bool Show(const QString& page);
  void EnsureWindow();

  QString FFolder;
  QWidget* FWindow = nullptr;
  QTextBrowser* FBrowser = nullptr;
};

}  // namespace qb::ide
