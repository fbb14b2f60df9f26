/*
 * Builds the start page: buttons that mirror the window's actions, the recent projects, links, and
 * a news list filled from a feed. Opening a recent project, the help or a web address goes through
 * callbacks in FSetup, and one that is not set is skipped. RefreshProjectList fills the recent
 * projects from the list it is given; opening the news tab runs LoadNews, which downloads the feed
 * to a file, parses it and turns each item into a row of HTML. Web links of the page and of the
 * news meet in OpenLink.
 */
#include "ide/shell/start_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <pugixml.hpp>
#include <optional>

#include "ide/shell/main_window.h"
#include "ide/shell/update_check.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

// The page's HTML gives font sizes in points ("size=\"11\""); the text
// browser would take them as HTML sizes 1 to 7, so they are shown as point
// sizes.
QString Displayed(QString html) {
  // Turns size="11" into style="font-size:11pt"; a size without quotes is left alone.
  static const QRegularExpression size("size=\"(\\d+)\"");
  return html.replace(size, "style=\"font-size:\\1pt\"");
}

const char* const kNewsFont = "<FONT name =\"Arial\" color=\"#0000FF\" size=\"11\">";

QString Text(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()); }

}  // namespace

// Returns false only when the XML does not load; a feed without items is a success with an empty
// list.
bool ParseNewsFeed(const QByteArray& xml, std::vector<TNewsItem>& items) {
  items.clear();
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) return false;
  // The root's first child counts as the channel whatever its name. Item names match in any case,
  // but title, pubDate, description and link must be spelled exactly so.
  const pugi::xml_node channel = doc.document_element().first_child();
  for (pugi::xml_node item : channel.children()) {
    if (QString::fromUtf8(item.name()).compare("item", Qt::CaseInsensitive) != 0) continue;
    items.push_back({Text(item.child("title")), Text(item.child("pubDate")), Text(item.child("description")),
                     Text(item.child("link"))});
  }
  return true;
}

// Each field of the feed is escaped, so that an ampersand or a bracket in a title shows as text
// instead of being read as a tag.
QString NewsItemHtml(const TNewsItem& item) {
  return QString(kNewsFont) + "<B><A href=\"" + item.Link.toHtmlEscaped() + "\">" + item.Title.toHtmlEscaped() +
         "</B></FONT></A><BR><FONT color=\"#808000\" size=\"10\">" + item.PubDate.toHtmlEscaped() +
         "</FONT><BR><FONT color=\"#808080\" size=\"10\"><BR>" + item.Description.toHtmlEscaped() + "<BR><BR>";
}

QString ReadSoftwareLink(const QByteArray& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) return {};
  // A missing step gives a null node and the next child() call on it another, so the whole path
  // needs just one test.
  const pugi::xml_node download = doc.document_element().child("QUORBASIC").child("AVR").child("DOWNLOAD");
  return download ? Text(download).trimmed() : QString();
}

QString RecentProjectHint(const TRecentProject& project) {
  const std::optional<int64_t> time = platform::FileModificationTime(platform::QStringToFileName(project.FileName));
  // Nanoseconds divided by 1000000 are the milliseconds Qt expects. Without a time the date stays
  // invalid and formats as empty text, so the hint ends after "Date: ".
  const QDateTime date = time ? QDateTime::fromMSecsSinceEpoch(*time / 1000000) : QDateTime();
  return "Location: " + project.FileName + "\r\nDate: " +
         QLocale::c().toString(date, "dddd, MMMM d,  yyyy hh:mm:ss");
}

bool ProjectHasDesignerFile(const QString& projectFile) {
  platform::TIniFile ini;
  if (!ini.LoadFromFile(platform::QStringToFileName(projectFile))) return false;
  // A file name: the file system's bytes.
  QString name = platform::FileNameToQString(ini.ReadString("PNRA", "File", "")).trimmed().replace('\\', '/');
  if (name.isEmpty()) return false;
  // A relative name counts from the project's folder: screens\main.x named by /work/demo/a.prj is
  // looked for as /work/demo/screens/main.x.
  if (!name.startsWith('/')) name = QFileInfo(projectFile).absolutePath() + "/" + name;
  return platform::FileNameKind(name) == platform::TFileNameKind::RegularFile;
}

// ---------------------------------------------------------------------------

TfrmWelcome::TfrmWelcome(TSetup setup, QWidget* parent) : QWidget(parent), FSetup(std::move(setup)) {
  setObjectName("frmWelcome");
  setWindowTitle("Start Page");
  auto* outer = new QHBoxLayout(this);

  // Left column: the project commands, the recent projects, the check box.
  auto* left = new QVBoxLayout;
  for (QAction* action : {FSetup.OpenProject, FSetup.NewProject, FSetup.OpenExamples}) {
    if (!action) continue;
    // text() returns a copy, so taking out the shortcut mark leaves the action's own text as it
    // is.
    auto* button = new QPushButton(action->icon(), action->text().remove('&'), this);
    button->setObjectName(action->objectName() + "Button");
    button->setEnabled(action->isEnabled());
    // With the button as the context the connection ends with it, so an action that outlives the
    // page does not call into a deleted button.
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    left->addWidget(button);
  }
  FRecent = new QTreeWidget(this);
  FRecent->setObjectName("AdvSmoothListBox1");
  FRecent->setHeaderLabel("Recent Projects: ");
  FRecent->setRootIsDecorated(false);
  FRecent->setMouseTracking(true);
  connect(FRecent, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // Copied out before the callback: if that refreshes the list, the item is deleted.
    const QString name = item->data(0, Qt::UserRole).toString();
    FRecent->clearSelection();
    if (FSetup.OpenRecentProject) FSetup.OpenRecentProject(name);
  });
  left->addWidget(FRecent, 1);
  FShowOnStartup = new QCheckBox("Show Page On Startup", this);
  FShowOnStartup->setObjectName("CheckBox1");
  // clicked, not toggled: showEvent sets the box by code, which emits no clicked, so showing the
  // page does not write the setting back.
  connect(FShowOnStartup, &QCheckBox::clicked, this, [this](bool on) {
    if (FSetup.SetShowOnStartup) FSetup.SetShowOnStartup(on);
  });
  left->addWidget(FShowOnStartup);
  outer->addLayout(left, 1);

  // Right side: "Get Started" ("Welcome", "Links") and "Latest News".
  FPages = new QTabWidget(this);
  FPages->setObjectName("AdvPageControl1");
  auto* started = new QTabWidget(FPages);
  auto* welcome = new QWidget(started);
  auto* w = new QVBoxLayout(welcome);
  const QString title = FSetup.ApplicationTitle;
  auto heading = [welcome, w](const QString& html) {
    auto* label = new QLabel(Displayed(html), welcome);
    label->setTextFormat(Qt::RichText);
    w->addWidget(label);
  };
  heading("<FONT face=\"TAHOMA\"  size=\"11\" ><B>Welcome to " + title.toHtmlEscaped() + "</B></FONT>");
  auto* help = new QLabel("<a href=\"help\">" + (title + " Help").toHtmlEscaped() + "</a>", welcome);
  help->setObjectName("HelpLink");
  // Not made by AddLink: its target is the word help, no web address, and OpenLink would drop it.
  connect(help, &QLabel::linkActivated, this, [this] {
    if (FSetup.ShowHelp) FSetup.ShowHelp();
  });
  w->addWidget(help);
  w->addWidget(AddLink(welcome, FSetup.SoftwareLinkText, title + " web page"));
  heading("<FONT face=\"TAHOMA\"  size=\"11\" ><B>Get started with " + title.toHtmlEscaped() + "</B></FONT>");
  w->addWidget(AddLink(welcome, kQuickStartGuide, "Quick start guide"));
  w->addStretch(1);
  started->addTab(welcome, "Welcome");
  auto* links = new QWidget(started);
  auto* l = new QVBoxLayout(links);
  l->addWidget(AddLink(links, "https://www.orventa.example/", "Orventa web site"));
  l->addWidget(AddLink(links, "https://forum.orventa.example/", "Orventa forum"));
  l->addWidget(AddLink(links, "https://www.shelvio.example/", "Shelvio"));
  l->addStretch(1);
  started->addTab(links, "Links");
  FPages->addTab(started, "Get Started");
  FNews = new QListWidget(FPages);
  FNews->setObjectName("AdvSmoothListBox2");
  FNews->setWordWrap(true);
  FPages->addTab(FNews, "Latest News");
  connect(FPages, &QTabWidget::currentChanged, this, [this](int index) {
    // The feed is fetched each time this tab is opened, not when the page is built.
    if (FPages->widget(index) == FNews) LoadNews();
  });
  outer->addWidget(FPages, 2);
}

QLabel* TfrmWelcome::AddLink(QWidget* parent, const QString& url, const QString& caption) {
  auto* label = new QLabel("<a href=\"" + url.toHtmlEscaped() + "\">" + caption.toHtmlEscaped() + "</a>", parent);
  label->setTextFormat(Qt::RichText);
  label->setToolTip(url);
  label->setProperty("url", url);
  connect(label, &QLabel::linkActivated, this, [this](const QString& link) { OpenLink(link); });
  FLinks << label;
  return label;
}

QList<QLabel*> TfrmWelcome::LinkLabels() const { return FLinks; }

void TfrmWelcome::OpenLink(const QString& url) {
  // Addresses from the page and its downloads open only as web pages.
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  // Drops, without a message, what does not parse strictly and other schemes such as file or
  // mailto.
  if (!u.isValid() || (scheme != "http" && scheme != "https")) return;
  if (FSetup.OpenWebAddress) FSetup.OpenWebAddress(url);
}

void TfrmWelcome::showEvent(QShowEvent* event) {
  if (FSetup.ShowOnStartup) FShowOnStartup->setChecked(FSetup.ShowOnStartup());
  QWidget::showEvent(event);
}

void TfrmWelcome::RefreshProjectList(const std::vector<TRecentProject>& projects) {
  FRecent->setUpdatesEnabled(false);
  FRecent->clear();
  const QIcon icon = QApplication::windowIcon();
  for (const TRecentProject& p : projects) {
    // Projects whose file is gone are left out of the view only; the given list is not changed.
    if (platform::FileNameKind(p.FileName) != platform::TFileNameKind::RegularFile) continue;
    auto* item = new QTreeWidgetItem(FRecent, QStringList(p.DisplayName));
    item->setData(0, Qt::UserRole, p.FileName);
    item->setToolTip(0, RecentProjectHint(p));
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    if (!icon.isNull()) item->setIcon(0, icon);
    if (ProjectHasDesignerFile(p.FileName)) item->setForeground(0, QColor(0xFF, 0x8C, 0x00));
  }
  FRecent->clearSelection();
  FRecent->setUpdatesEnabled(true);
}

void TfrmWelcome::AddNewsRow(const QString& html) {
  auto* item = new QListWidgetItem(FNews);
  // Keeps the HTML as given, for NewsRows; only the label gets the point sizes.
  item->setData(Qt::UserRole, html);
  auto* label = new QLabel(Displayed(html), FNews);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  connect(label, &QLabel::linkActivated, this, [this](const QString& link) { OpenLink(link); });
  // The list sizes a row from its item, not from the widget in it, so without this hint the label
  // could be cut off.
  item->setSizeHint(label->sizeHint());
  // The list owns the label from here on, so clear() deletes it along with the row.
  FNews->setItemWidget(item, label);
}

QStringList TfrmWelcome::NewsRows() const {
  QStringList rows;
  for (int i = 0; i < FNews->count(); ++i) rows << FNews->item(i)->data(Qt::UserRole).toString();
  return rows;
}

void TfrmWelcome::LoadNews() {
  // Cursor overrides stack, so this call needs its restore at the end; a return added in between
  // would leave the busy cursor on.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  FNews->clear();
  AddNewsRow(QString(kNewsFont) + "<B>Downloading online content.</B>");
  std::vector<TNewsItem> items;
  bool ok = !FSetup.NewsUrl.isEmpty() && FetchUrlToFile(FSetup.NewsUrl, FSetup.NewsFile);
  if (ok) {
    QByteArray feed;
    ok = platform::ReadNamedFile(FSetup.NewsFile, feed, uint64_t(16) << 20) && ParseNewsFeed(feed, items);
  }
  // On failure the error goes below the downloading row, which stays; only a parsed feed clears
  // the list, and one without items leaves it empty.
  if (!ok) {
    AddNewsRow(
        "<FONT name =\"Arial\" color=\"#FF0000\" size=\"11\"><B>Error downloading online conetent.Check your "
        "internet connection.</B>");
  } else {
    FNews->setUpdatesEnabled(false);
    FNews->clear();
    for (const TNewsItem& item : items) AddNewsRow(NewsItemHtml(item));
    FNews->setUpdatesEnabled(true);
  }
  QApplication::restoreOverrideCursor();
}

}  // namespace qb::ide
