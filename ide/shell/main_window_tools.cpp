// The main window's start page, update check, external tools, tool-window
// commands, printing, Window List and help.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QToolBar>

#include "ide/common/dialogs.h"
#include "ide/common/ide_utils.h"
#include "ide/common/launcher.h"
#include "ide/projects/project.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/help_viewer.h"
#include "ide/shell/main_window.h"
#include "ide/shell/printing.h"
#include "ide/shell/shell_core.h"
#include "ide/shell/start_page.h"
#include "ide/shell/update_check.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/user_folders.h"

namespace qb::ide {

namespace {

// Builds the main window's start page, update check, external tools, printing, window list and
// help. SetupToolsArea comes first: it makes the help viewer, fills in a tool starter if none is
// set, and ties the menu actions to the methods below it. RunStartupTools then fetches the
// software link and may open the start page and the update window. FUpdateUrl and SoftwareLinkText
// are shared by the start page and the update check, while the options window supplies the tool
// list that RunTool and ApplyToolActions read.
QString Q(const std::string& s) { return platform::AnsiToQString(s); }
// File and folder names are the file system's bytes.
QString QFileText(const std::string& s) { return platform::FileNameToQString(s); }

}  // namespace

TfrmWelcome* TfrmMain::StartPage() const { return FStartPage; }
TfrmUpdate* TfrmMain::UpdateWindow() const { return FUpdateWindow; }

QString TfrmMain::DefaultUpdateUrl() {
  // There is no update server of the maker: the address comes only from
  // [UPDATE_URL] URL of "UpdateVersion.ini".
  return QString();
}

// Actions, hooks and change handlers are all connected here, so the methods they call must cope
// with a missing options window, project or page. The lambdas capture this and look up the current
// state when they run, not when they are made.
void TfrmMain::SetupToolsArea() {
  FPrintStorage.LoadFromFile(FConfigFolder + "printpreview.ini");
  FHelp = std::make_shared<THelpViewer>(QFileText(FIdeFolder) + "help/");
  FHelp->OpenWebAddress = [this](const QString& url) { TLauncher(*FDialogs, *FOpener).Launch(TLaunchKind::WebAddress, url); };
  // A starter set before this call is kept; RunTool calls it without testing for null, so this
  // default must be in place before a tool action can fire.
  if (!ToolStarter) ToolStarter = StartDetachedProgram;
  SoftwareLinkText = kDefaultProductPage;

  // The external tools.
  if (frmOptions) {
    frmOptions->SetIdeFolder(FConfigFolder);
    if (!frmOptions->LoadTools()) ReportDamaged(QFileText(FConfigFolder) + "tools.ini", "tool list");
  }
  // Action names count from 1 while the index counts from 0: actTool1 carries tag 0 and runs
  // RunTool(0).
  for (int i = 0; i < kToolCount; ++i) {
    const QString name = QString("actTool%1").arg(i + 1);
    Bind(name.toLatin1().constData(), [this, i] { RunTool(i); });
    Action(name)->setProperty("tag", i);
  }
  // The hook brings the menu entries up to date when options are applied; the direct call after it
  // sets their first state.
  ApplyOptionsHooks.push_back([this] { ApplyToolActions(); });
  ApplyToolActions();
  // Tool windows whose commands set their captions again; the EEPROM
  // editor keeps its size.
  struct TCaptioned {
    const char* Action;
    const char* Panel;
    const char* Caption;
  };
  // The leading space is part of each caption. CreateToolsHostedWindow compares whole captions to
  // pick the terminal, GLCD or LCD window, so the strings there and here must change together.
  const TCaptioned captioned[] = {{"actUsartTerminal", "UTERM", " Orventa Usart Terminal"},
                                  {"actGLCDEditor", "GLCDEDITOR", " Orventa GLCD Bitmap Editor"},
                                  {"actLCDCustomChar", "LCDCUSTOM", " Orventa LCD Custom Char Generator"},
                                  {"actEEPROMEditor", "EEPROM_EDIT", " Orventa EEPROM Editor"}};
  for (const TCaptioned& c : captioned) {
    QAction* a = Action(c.Action);
    // Removes every earlier triggered connection from this action to the main window. Otherwise
    // one click would run the old handler as well as the toggle connected below.
    disconnect(a, &QAction::triggered, this, nullptr);
    // Copied for the lambda, because c refers to an element of a local array that is gone once
    // this method returns.
    const QString panel = c.Panel, caption = c.Caption;
    const bool eeprom = QString(c.Action) == "actEEPROMEditor";
    connect(a, &QAction::triggered, this, [this, panel, caption, eeprom] {
      SetPanelCaption(panel, caption);
      if (IsPanelVisible(panel)) {
        HidePanel(panel);
      } else {
        ShowPanel(panel);
        if (eeprom) ResizeEepromPanel();
      }
    });
  }
  // Checked states and the commands the screen designer disables.
  ExternalChangeChecks.push_back([this] {
    Action("actViewQuickConverter")->setEnabled(!FCodeViewHidden);
    QAction* start = Action("actStartPage");
    // A click on a checkable action flips its mark by itself, even when the page was merely
    // brought to the front; this sets the mark back to whether a page exists.
    start->setChecked(FStartPage != nullptr);
    start->setEnabled(!FCodeViewHidden);
    const bool text = GetActiveEditor() != nullptr && !GetActiveEditor()->IsPicture;
    Action("actPrint")->setEnabled(text);
    Action("actPrintPreview")->setEnabled(text);
  });

  // The start page and its recent projects.
  Action("actStartPage")->setCheckable(true);
  Bind("actStartPage", [this] { ShowStartPage(); });
  // The handler already installed is kept and called first, so replacing OnChange does not cut off
  // its earlier listener.
  auto recent = MRUProjects.OnChange;
  MRUProjects.OnChange = [this, recent] {
    if (recent) recent();
    RefreshStartPage();
  };

  // The update check from the menu.
  Bind("actCheckForUpdate", [this] { CheckForUpdates(0); });

  // Printing, the Window List and the help.
  Bind("actPrint", [this] { PrintActivePage(false); });
  Bind("actPrintPreview", [this] { PrintActivePage(true); });
  Bind("Action15", [this] { ShowWindowList(); });
  Bind("actHelp", [this] { ShowHelpContents(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (FHelp) FHelp->CloseAll();
  });
}

void TfrmMain::RunStartupTools() {
  // Must precede ShowStartPage, which copies SoftwareLinkText into the page's setup; a link
  // fetched later would not reach that copy.
  FetchSoftwareLinks();
  if (Options.ShowPageOnStartup) ShowStartPage();
  // The start-up check runs only when enabled and when there is an address
  // to ask.
  const bool automatic = FSettings.ReadBool("frmOptions2\\cb_auto_updates", "Checked", true);
  if (automatic && !FUpdateUrl.trimmed().isEmpty()) CheckForUpdates(1);
}

// ---- software links and the start page ------------------------------------------

void TfrmMain::FetchSoftwareLinks() {
  const QString url = SiblingUrl(FUpdateUrl, "software_links.xml");
  const QString file = QFileText(platform::IdeCacheFolder()) + "software_links.xml";
  // The default is restored before anything can fail, so an empty address, a failed download, an
  // unreadable file or an empty link each leaves a usable value.
  SoftwareLinkText = kDefaultProductPage;
  if (url.isEmpty() || !FetchUrlToFile(url, file)) return;
  QByteArray bytes;
  if (!platform::ReadNamedFile(file, bytes, uint64_t(16) << 20)) return;
  const QString link = ReadSoftwareLink(bytes);
  if (!link.isEmpty()) SoftwareLinkText = link;
}

void TfrmMain::ShowStartPage() {
  // At most one start page is kept: while one exists, a further call brings it to the front and
  // builds nothing.
  if (FStartPage) {
    EditorContainer->setCurrentWidget(FStartPage);
    FStartPage->show();
    return;
  }
  TfrmWelcome::TSetup setup;
  setup.ApplicationTitle = Q(GetProductTitle());
  setup.SoftwareLinkText = SoftwareLinkText;
  setup.OpenProject = Action("actOpenProject");
  setup.NewProject = Action("actNewProject");
  setup.OpenExamples = Action("actViewExamples");
  setup.ShowHelp = [this] { ShowHelpContents(); };
  setup.OpenWebAddress = [this](const QString& url) { TLauncher(*FDialogs, *FOpener).Launch(TLaunchKind::WebAddress, url); };
  setup.OpenRecentProject = [this](const QString& name) {
    if (!platform::FileNameExists(name)) return;
    // The extension alone decides, in any letter case: "Demo.QBAVGROUP" is loaded as a project
    // group, and any other existing file is opened as a project.
    if (QFileInfo(name).suffix().compare("qbavgroup", Qt::CaseInsensitive) == 0)
      LoadProjectGroup(name);
    else
      OpenProject(name);
  };
  setup.ShowOnStartup = [this] { return frmOptions ? frmOptions->ShowStartPage() : Options.ShowPageOnStartup; };
  // Writes both copies of the setting, since the getter above reads the options window when there
  // is one and Options when there is none.
  setup.SetShowOnStartup = [this](bool on) {
    Options.ShowPageOnStartup = on;
    if (frmOptions) frmOptions->SetShowStartPage(on);
  };
  setup.NewsUrl = SiblingUrl(FUpdateUrl, "rssFeed.xml");
  setup.NewsFile = QFileText(platform::IdeCacheFolder()) + "rssFeed.xml";
  FStartPage = new TfrmWelcome(setup);
  FStartPage->setProperty("identity", kStartPageIdentity);
  FStartPage->setProperty("imageIndex", 171);
  // Qt deletes the page once its close is accepted, so no other code may hold a plain pointer to
  // it beyond that.
  FStartPage->setAttribute(Qt::WA_DeleteOnClose);
  FStartPage->RefreshProjectList(FRecentProjects);
  EditorContainer->DockPage(FStartPage, "Start Page");
  Action("actStartPage")->setChecked(true);
}

void TfrmMain::RefreshStartPage() {
  if (FStartPage) FStartPage->RefreshProjectList(FRecentProjects);
}

// ---- the update check -----------------------------------------------------------

void TfrmMain::CheckForUpdates(int mode) {
  // An update window still open is destroyed first, so a new check replaces it. The menu passes
  // mode 0 and the start-up check mode 1.
  if (FUpdateWindow) delete FUpdateWindow.data();
  TfrmUpdate::TSetup setup;
  setup.Mode = mode;
  setup.Url = FUpdateUrl;
  bool found = false;
  const std::string version = ReadUpdateValue(FConfigFolder, FIdeFolder, "UPDATE_VERSION", "Version", &found);
  // An entry that is present but empty counts as missing, and the version text of the program file
  // is used instead.
  setup.InstalledVersion = found && !version.empty() ? Q(version) : Q(FileVersionText());
  const std::string name = ReadUpdateValue(FConfigFolder, FIdeFolder, "COMPILER", "name");
  setup.ApplicationName = name.empty() ? Q(GetProductTitle()) : Q(name);
  setup.ProductPage = SoftwareLinkText;
  setup.OpenWebPage = [this](const QString& url) { TLauncher(*FDialogs, *FOpener).Launch(TLaunchKind::WebAddress, url); };
  // A window of its own, not a child of the main window: it may be the
  // active window while the main window goes.
  auto* window = new TfrmUpdate(setup);
  FUpdateWindow = window;
  FUpdateWindow->setAttribute(Qt::WA_DeleteOnClose);
  // It goes with the main window; the application's focus signal is held
  // meanwhile, since the main window's own handlers are gone by then.
  connect(this, &QObject::destroyed, window, [window = QPointer<TfrmUpdate>(window)] {
    // The guarded pointer turns null if the window is already gone, and deleting null does
    // nothing. The blocker lasts to the end of this lambda and so covers the whole deletion.
    const QSignalBlocker block(qApp);
    delete window.data();
  });
  FUpdateWindow->Start();
}

// ---- external tools ---------------------------------------------------------------

TToolContext TfrmMain::ToolContext() const {
  // The project and editor parts are filled independently; without a project or a text editor, the
  // matching flag and fields keep their initial values.
  TToolContext c;
  if (TIdeProject* project = GetActiveProject()) {
    c.HasProject = true;
    c.ProjectFileName = QFileText(project->FileName);
    c.ListFileName = QFileText(project->ListFile);
    c.ChipName = Q(project->DeviceName);
    c.ClockHz = project->Clock;
  }
  if (editor::TfrmEditor* page = GetActiveEditor(); page && page->SrcEditor) {
    c.HasEditor = true;
    c.UnitFileName = QFileText(page->FileName);
    c.Row = page->SrcEditor->CaretY();
    c.Column = page->SrcEditor->CaretX();
    c.WordAtCursor = Q(page->SrcEditor->WordAtCursor());
  }
  return c;
}

void TfrmMain::RunTool(int index) {
  // Valid indexes run from 0 to kToolCount - 1; anything else, or a missing options window, is
  // ignored without a message.
  if (index < 0 || index >= kToolCount || !frmOptions) return;
  const TTool& tool = frmOptions->Tools()[size_t(index)];
  // The context is gathered at each run, so the arguments reflect the project, file and caret
  // position of that moment.
  const QStringList arguments = ToolArguments(tool, ToolContext());
  QString error;
  if (!ToolStarter(tool.FileName, arguments, error)) FDialogs->ShowError("Failed to start the tool", error, error);
}

void TfrmMain::ApplyToolActions() {
  if (!frmOptions) return;
  QFileIconProvider icons;
  for (int i = 0; i < kToolCount; ++i) {
    const TTool& tool = frmOptions->Tools()[size_t(i)];
    QAction* a = Action(QString("actTool%1").arg(i + 1));
    // A tool whose file name is empty or only blanks has its menu entry hidden.
    a->setVisible(!tool.FileName.trimmed().isEmpty());
    // The menu shows the name as it is: an ampersand is no accelerator.
    a->setText(QString(ToolCaption(tool, i)).replace('&', "&&"));
    // The tooltip takes the caption without doubled ampersands: "R&D" becomes "R&&D" in the menu
    // text, which Qt draws as "R&D", but stays "R&D" here.
    a->setToolTip(ToolCaption(tool, i));
    a->setShortcut(QKeySequence(ShortCutToText(tool.ShortCut)));
    const QFileInfo program(tool.FileName);
    // The empty icon matters when a tool is changed: it clears the icon left from a program that
    // was found before.
    a->setIcon(program.exists() ? icons.icon(program) : QIcon());
  }
}

// ---- printing and the Window List -------------------------------------------------

TfrmPrintPreview* TfrmMain::PrintPreviewForm() {
  // Created on first use and then reused. The main window is its parent and owns it, and the form
  // works on the window's own FPrintStorage.
  if (!FPrintPreview) {
    FPrintPreview = new TfrmPrintPreview(&FPrintStorage, this);
    FPrintPreview->Dialogs = FDialogs;
  }
  return FPrintPreview;
}

void TfrmMain::PrintActivePage(bool preview) {
  editor::TfrmEditor* page = GetActiveEditor();
  // Pictures and pages without a source editor have no lines to print, so the call ends before the
  // preview form is created.
  if (!page || page->IsPicture || !page->SrcEditor) return;
  TfrmPrintPreview* form = PrintPreviewForm();
  TPrintSource source;
  const editor::TSynEditStringList& lines = page->SrcEditor->Lines();
  for (int i = 0; i < lines.Count(); ++i) source.Lines.push_back(lines.Get(i));
  source.Highlighter = page->SrcEditor->Highlighter();
  // The source and headers are set on every call, before either branch, because the reused form
  // would otherwise still hold those of the page printed last.
  form->SetSource(std::move(source));
  const QLocale locale;
  const QDateTime now = QDateTime::currentDateTime();
  form->SetHeaders(QFileInfo(QFileText(page->FileName)).fileName(),
                   locale.toString(now.date(), QLocale::ShortFormat) + " " +
                       locale.toString(now.time(), QLocale::LongFormat));
  if (!preview) {
    form->PrintWithDialog();
    return;
  }
  form->ApplyPageSetup();
  // When set, ExecToolDialog runs the dialog in place of the modal exec; ShowWindowList follows
  // the same rule.
  if (ExecToolDialog)
    ExecToolDialog(*form);
  else
    form->exec();
}

void TfrmMain::ShowWindowList() {
  QDockWidget* active = nullptr;
  // Climbs from the focused widget through its parents to the nearest dock. If the focus is
  // nowhere, or outside any dock, active stays null.
  for (QWidget* w = QApplication::focusWidget(); w && !active; w = w->parentWidget())
    active = qobject_cast<QDockWidget*>(w);
  TfrmWindowList list(FDocks, active, this);
  if (ExecToolDialog)
    ExecToolDialog(list);
  else
    list.exec();
}

// ---- help ------------------------------------------------------------------------------

THelpViewer* TfrmMain::HelpViewer() const { return FHelp.get(); }

void TfrmMain::ShowHelpContents() {
  if (FHelp) FHelp->ShowContents();
}

}  // namespace qb::ide
