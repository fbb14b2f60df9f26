// The start page: a page of the editor container with the commands to open
// or create a project, the recent projects, links and the maker's news. The
// news and the product link come from files downloaded from the update
// server; what they hold is shown as text and opens only as a web address.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace qb::ide {

struct TRecentProject;

// The identity of the start page's docking page.
inline constexpr const char* kStartPageIdentity = "{1385F496-FFB6-49CF-9C6A-3C3F17DF3932}";
// Where the product link points when the software-links file gives none.
inline constexpr const char* kDefaultProductPage = "https://www.orventa.example/quorbasic-avr/";
inline constexpr const char* kQuickStartGuide = "https://www.orventa.example/quorbasic-avr/quick-start/";

struct TNewsItem {
  QString Title, PubDate, Description, Link;
};
// The items of an RSS text: every child "item" (any letter case) of the
// root's first child, in feed order. False when the text is no XML.
bool ParseNewsFeed(const QByteArray& xml, std::vector<TNewsItem>& items);
// One row of the news list; the feed's texts are escaped, so markup in
// them shows as text.
QString NewsItemHtml(const TNewsItem& item);
// The product page of a software-links text: root / QUORBASIC / AVR /
// DOWNLOAD; empty when the path is missing or the text is no XML.
QString ReadSoftwareLink(const QByteArray& xml);
// The hint of a recent project: location and the file's date.
QString RecentProjectHint(const TRecentProject& project);
// True when the project file names a screen-designer file that exists.
bool ProjectHasDesignerFile(const QString& projectFile);

class TfrmWelcome : public QWidget {
  Q_OBJECT
 public:
  struct TSetup {
    QString ApplicationTitle;
    QString SoftwareLinkText;  // the product web page
    QAction *OpenProject = nullptr, *NewProject = nullptr, *OpenExamples = nullptr;
    std::function<void()> ShowHelp;
    // Opens a web address (the launcher).
    std::function<void(const QString&)> OpenWebAddress;
    std::function<void(const QString&)> OpenRecentProject;
    std::function<bool()> ShowOnStartup;
    std::function<void(bool)> SetShowOnStartup;
    // The news feed's address and the file it is downloaded to; an empty
    // address gives the error line at once.
    QString NewsUrl, NewsFile;
  };
  explicit TfrmWelcome(TSetup setup, QWidget* parent = nullptr);

  void RefreshProjectList(const std::vector<TRecentProject>& projects);
  // The "Latest News" page was shown: downloads and fills the news list.
  void LoadNews();
  // The news rows as HTML, top to bottom.
  QStringList NewsRows() const;
  // The link labels of the Welcome and Links pages.
  QList<QLabel*> LinkLabels() const;
  // A link of the page or of the news was clicked.
  void OpenLink(const QString& url);

  QTreeWidget* RecentList() const { return FRecent; }
  QCheckBox* ShowOnStartupBox() const { return FShowOnStartup; }
  QTabWidget* Pages() const { return FPages; }
  QListWidget* NewsList() const { return FNews; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* AddLink(QWidget* parent, const QString& url, const QString& caption);
  void AddNewsRow(const QString& html);

  TSetup FSetup;
  QTreeWidget* FRecent = nullptr;
  QCheckBox* FShowOnStartup = nullptr;
  QTabWidget* FPages = nullptr;
  QListWidget* FNews = nullptr;
  QList<QLabel*> FLinks;
  bool FNewsLoaded = false;
};

}  // namespace qb::ide
