/*
 * Finds help pages through an index file and shows them in one window that is made on first use
 * and then reused. The Resolve methods turn a topic, number or keyword into "page#anchor" by way
 * of Lookup, and Show checks that the page exists before it opens anything. Clicked links come
 * back through a handler that separates web addresses from help pages.
 */
#include "ide/shell/help_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/ini.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

THelpViewer::THelpViewer(QString helpFolder) : FFolder(std::move(helpFolder)) {
  if (!FFolder.isEmpty() && !FFolder.endsWith('/')) FFolder += '/';
}

// The window has no parent, so it is deleted here; the browser is its child and goes with it.
THelpViewer::~THelpViewer() { CloseAll(); delete FWindow; }

bool THelpViewer::Available() const {
  return !FFolder.isEmpty() && QFileInfo(FFolder + "index.html").isFile();
}

// The index is loaded anew on each call, so a changed file counts at once. A blank key, an
// unreadable file and an unknown key all give an empty text.
QString THelpViewer::Lookup(const char* section, const QString& key) const {
  if (key.trimmed().isEmpty()) return {};
  platform::TIniFile index;
  if (!index.LoadFromFile(platform::QStringToFileName(FFolder + "help.idx"))) return {};
  // Index keys are looked up without regard to case.
  return platform::AnsiToQString(index.ReadString(section, platform::QStringToAnsi(key.trimmed()), "")).trimmed();
}

// The index wins over a file of the same name. For "build.html#options" the file "build.html" is
// looked for and the whole topic, anchor included, is returned; a topic with ".." is refused here,
// as it could lead out of the folder.
QString THelpViewer::ResolveTopic(const QString& topic) const {
  QString page = Lookup("Topics", topic);
  // A topic may also name a page of the folder itself.
  if (page.isEmpty() && !topic.contains("..") && QFileInfo(FFolder + topic.section('#', 0, 0)).isFile()) page = topic;
  return page;
}
QString THelpViewer::ResolveContext(int context) const { return Lookup("Contexts", QString::number(context)); }
QString THelpViewer::ResolveKeyword(const QString& keyword) const { return Lookup("Keywords", keyword); }

void THelpViewer::EnsureWindow() {
  if (FWindow) return;
  FWindow = new QWidget(nullptr, Qt::Window);
  FWindow->setObjectName("frmHelp");
  // An open help window does not keep the program running after the main
  // window closed.
  FWindow->setAttribute(Qt::WA_QuitOnClose, false);
  FWindow->setWindowTitle("quorBasic Tavik for AVR Help");
  FWindow->resize(900, 700);
  auto* layout = new QVBoxLayout(FWindow);
  layout->setContentsMargins(0, 0, 0, 0);
  FBrowser = new QTextBrowser(FWindow);
  FBrowser->setObjectName("HelpBrowser");
  // The browser must not follow links by itself, or web addresses would be loaded in it as well as
  // reaching the handler below.
  FBrowser->setOpenLinks(false);
  FBrowser->setSearchPaths({FFolder});
  QObject::connect(FBrowser, &QTextBrowser::anchorClicked, FBrowser, [this](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // Without an OpenWebAddress callback the click is dropped.
    if (scheme == "http" || scheme == "https") {
      if (OpenWebAddress) OpenWebAddress(url.toString());
      return;
    }
    // Pages of the help itself.
    if (url.isRelative() || url.isLocalFile()) FBrowser->setSource(url.isRelative() ? QUrl::fromLocalFile(FFolder).resolved(url) : url);
  });
  layout->addWidget(FBrowser);
}

bool THelpViewer::Show(const QString& page) {
  if (!Available() || page.isEmpty()) return false;
  const QString file = page.section('#', 0, 0);
  const QString anchor = page.section('#', 1);
  if (!QFileInfo(FFolder + file).isFile()) return false;
  EnsureWindow();
  QUrl url = QUrl::fromLocalFile(FFolder + file);
  // The anchor is set apart from the path because fromLocalFile would take a "#" as part of the
  // file name.
  if (!anchor.isEmpty()) url.setFragment(anchor);
  FBrowser->setSource(url);
  FWindow->show();
  FWindow->raise();
  FWindow->activateWindow();
  return true;
}

bool THelpViewer::ShowContents() { return Show("index.html"); }
bool THelpViewer::ShowTopic(const QString& topic) { return Show(ResolveTopic(topic)); }
bool THelpViewer::ShowContext(int context) { return Show(ResolveContext(context)); }
// The contents stand in only for a keyword the index lacks; if the index names a page that does
// not exist, Show returns false.
bool THelpViewer::ShowKeyword(const QString& keyword) {
  const QString page = ResolveKeyword(keyword);
  return page.isEmpty() ? ShowContents() : Show(page);
}

// Closing just hides the window, so a later Show brings the same one back.
void THelpViewer::CloseAll() {
  if (FWindow) FWindow->close();
}

QString THelpViewer::CurrentPage() const {
  if (!FBrowser) return {};
  const QUrl source = FBrowser->source();
  QString page = QDir(FFolder).relativeFilePath(source.toLocalFile());
  if (source.hasFragment()) page += "#" + source.fragment();
  return page;
}

}  // namespace qb::ide
