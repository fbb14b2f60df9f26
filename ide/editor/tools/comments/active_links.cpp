/*
 * Runs the tool window that edits the comment files of the active project, each a small XML text
 * holding a url, an image, a file and four events. FLines carries the text on show:
 * FillInspectorFromXML loads it from disk, InspectorEdit replaces single lines of it, and
 * SaveButtonClick writes it out and sets a marker in the source. FormShow must run first, because
 * it fills the list and stores in FPage the editor page whose markers are changed later. FFilling
 * silences the list while code changes it, and Changed decides whether closing asks about saving.
 */
#include "ide/editor/tools/comments/active_links.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/editor/highlighters/markup_highlighters.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/comments/property_grid.h"
#include "ide/projects/project.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::comments {

namespace {

// The form keeps text as byte strings while the Qt widgets hold QString, so Q and A convert at the
// border between them; size() on the form's own strings counts bytes.
QString Q(const std::string& text) { return platform::AnsiToQString(text); }
std::string A(const QString& text) { return platform::QStringToAnsi(text); }

// The error_code overload keeps a failing file system query from throwing; a failure answers
// false, as do an empty path and a folder.
bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The element behind each inspector caption and its line in the file.
struct TInspectorItem {
  const char* Caption;
  const char* Tag;
  // Counted from 1, so InspectorEdit subtracts 1 to index FLines.
  int Line;
};
// InspectorEdit finds an entry by its caption, so each caption has to match the text FillInspector
// gives the grid, or edits of that row would not reach FLines. The caption and the tag differ for
// "OnLeftClick + Alt".
constexpr TInspectorItem kItems[] = {
    {"Url", "Url", clUrl},
    {"Image", "Image", clImage},
    {"File", "File", clFile},
    {"OnLeftClick + Alt", "OnLeftClick", clOnLeftClick},
    {"OnRightClick", "OnRightClick", clOnRightClick},
    {"OnDblClick", "OnDblClick", clOnDblClick},
    {"OnMouseOver", "OnMouseOver", clOnMouseOver},
};

QStringList ToList(const std::vector<std::string>& values) {
  QStringList list;
  for (const std::string& v : values) list << Q(v);
  return list;
}

QStringList FileNames(const TquorFileList& files) {
  QStringList names;
  for (int32_t i = 0; i < files.Count(); ++i) names << Q(files[i].Name);
  return names;
}

}  // namespace

// Builds the widgets and connects them but loads no comment; FormShow does that on each showing,
// so the list follows the project active at that moment.
TfrmActiveLinks::TfrmActiveLinks(IActiveLinksHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FHost(host) {
  setObjectName("frmActiveLinks");
  setWindowTitle(QStringLiteral("Active Comments Editor"));

  auto* left = new QWidget(this);
  // The 16 is the left and right margin of 8 each that the outer row gets below.
  left->setFixedWidth(kNarrowWidth - 16);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);

  SelectGroup = new QGroupBox(QStringLiteral("Select Active Comment:"), left);
  auto* select = new QHBoxLayout(SelectGroup);
  AdvComboBox1 = new QComboBox(SelectGroup);
  AdvComboBox1->setObjectName("AdvComboBox1");
  NewNameEdit = new QLineEdit(SelectGroup);
  NewNameEdit->setObjectName("NewNameEdit");
  select->addWidget(AdvComboBox1, 1);
  select->addWidget(NewNameEdit, 1);
  SlideBtn = new QPushButton(QStringLiteral(">"), SelectGroup);
  SlideBtn->setObjectName("SlideBtn");
  SlideBtn->setToolTip(QStringLiteral("View XML Code"));
  SlideBtn->setFixedWidth(24);
  select->addWidget(SlideBtn);
  column->addWidget(SelectGroup);

  auto* misc = new QGroupBox(QStringLiteral("Misc:"), left);
  auto* miscRow = new QVBoxLayout(misc);
  AddFileBtn = new QPushButton(QStringLiteral("Add File  To Project"), misc);
  AddImageBtn = new QPushButton(QStringLiteral("Add Image To Project"), misc);
  miscRow->addWidget(AddFileBtn);
  miscRow->addWidget(AddImageBtn);
  column->addWidget(misc);

  auto* properties = new QGroupBox(QStringLiteral("Properties:"), left);
  auto* propertiesColumn = new QVBoxLayout(properties);
  Inspector = new TPropertyGrid(properties);
  Inspector->setObjectName("NextInspector1");
  propertiesColumn->addWidget(Inspector);
  column->addWidget(properties, 1);

  auto* actions = new QGroupBox(QStringLiteral("Active Comment Actions:"), left);
  auto* actionRow = new QHBoxLayout(actions);
  NewBtn = new QPushButton(QStringLiteral("New"), actions);
  RenameBtn = new QPushButton(QStringLiteral("Rename"), actions);
  DeleteBtn = new QPushButton(QStringLiteral("Delete"), actions);
  for (QPushButton* b : {NewBtn, RenameBtn, DeleteBtn}) actionRow->addWidget(b);
  column->addWidget(actions);

  RenameBox = new QGroupBox(QStringLiteral("Enter new Active Comment Name:"), left);
  auto* renameColumn = new QVBoxLayout(RenameBox);
  RenameEdit = new QLineEdit(RenameBox);
  RenameEdit->setObjectName("RenameEdit");
  RenameCancelBtn = new QPushButton(QStringLiteral("Cancel"), RenameBox);
  RenameOkBtn = new QPushButton(QStringLiteral("Rename"), RenameBox);
  renameColumn->addWidget(RenameEdit);
  auto* renameRow = new QHBoxLayout;
  renameRow->addStretch(1);
  renameRow->addWidget(RenameCancelBtn);
  renameRow->addWidget(RenameOkBtn);
  renameColumn->addLayout(renameRow);
  column->addWidget(RenameBox);

  auto* bottom = new QHBoxLayout;
  SaveBtn = new QPushButton(QStringLiteral("Save"), left);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), left);
  bottom->addStretch(1);
  bottom->addWidget(SaveBtn);
  bottom->addWidget(CancelBtn);
  column->addLayout(bottom);

  XmlView = new editor::TSynEdit(this);
  XmlView->setObjectName("SynEdit1");
  XmlView->SetReadOnly(true);
  XmlView->SetTabWidth(4);
  FHighlighter = std::make_unique<TSynXMLSyn>();
  XmlView->SetHighlighter(FHighlighter.get());
  // Ignoring the width hint and allowing a width of 0 let the view vanish while the window is
  // narrow, so sliding comes down to resizing the window.
  XmlView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  XmlView->setMinimumWidth(0);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  row->addWidget(left);
  row->addWidget(XmlView, 1);
  // Keeps the layout from imposing its own minimum or maximum size on the window, which
  // SlideTimerTick resizes in steps.
  row->setSizeConstraint(QLayout::SetNoConstraint);
  setMinimumWidth(kNarrowWidth);
  resize(kNarrowWidth, 520);

  // CreateForm: the rename box hidden, the XML view read-only.
  RenameBox->hide();
  NewNameEdit->hide();

  GrowTimer.setInterval(10);
  ShrinkTimer.setInterval(10);
  connect(&GrowTimer, &QTimer::timeout, this, [this] { SlideTimerTick(); });
  connect(&ShrinkTimer, &QTimer::timeout, this, [this] { SlideTimerTick(); });

  // This signal also fires when code changes the index, hence the FFilling test; otherwise filling
  // the list would load comments midway.
  connect(AdvComboBox1, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!FFilling) AdvComboBox1Change();
  });
  // textEdited reports typing by the user and not setText or clear, so NewNameChanged can correct
  // the field without calling itself again.
  connect(NewNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) { NewNameChanged(text); });
  connect(NewBtn, &QPushButton::clicked, this, [this] { NewClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  // Hides without going through AskToSave; hideEvent then clears Changed, so Cancel drops the
  // edits without a question.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { hide(); });
  connect(RenameBtn, &QPushButton::clicked, this, [this] { ShowRenameBox(); });
  connect(RenameOkBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
  connect(RenameEdit, &QLineEdit::returnPressed, this, [this] { RenameBtnClick(); });
  connect(RenameCancelBtn, &QPushButton::clicked, this, [this] { RenameBox->hide(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(AddImageBtn, &QPushButton::clicked, this, [this] { AddImageBtnClick(); });
  connect(AddFileBtn, &QPushButton::clicked, this, [this] { AddFileBtnClick(); });
  connect(SlideBtn, &QPushButton::clicked, this, [this] { SlideClick(); });
  Inspector->OnEdit = [this](const QString& caption, const QString& value) { InspectorEdit(caption, value); };
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// view would outlive FHighlighter.
TfrmActiveLinks::~TfrmActiveLinks() {
  // The view goes before the highlighter it paints with.
  delete XmlView;
  XmlView = nullptr;
}

std::string TfrmActiveLinks::ProjectFolder() const {
  TIdeProject* project = FHost.ActiveProject();
  return project ? project->ProjectFolder : std::string();
}

std::string TfrmActiveLinks::SelectedName() const { return A(AdvComboBox1->currentText()); }

// An empty answer means there is no project folder or no selection; the callers take it as a sign
// to do nothing.
std::string TfrmActiveLinks::SelectedPath() const {
  std::string folder = ProjectFolder();
  if (folder.empty() || AdvComboBox1->currentIndex() < 0) return {};
  return CommentFilePath(folder, SelectedName());
}

// Takes the lines by value, so InspectorEdit and ResetEvents can pass FLines or fresh lines alike:
// the copy is made before FLines is assigned.
void TfrmActiveLinks::SetLines(std::vector<std::string> lines) {
  FLines = std::move(lines);
  std::string text;
  // Puts a line break between lines and none after the last one: "a" and "b" give "a\nb".
  for (size_t i = 0; i < FLines.size(); ++i) text += (i ? "\n" : "") + FLines[i];
  XmlView->ReplaceAllText(text);
  XmlView->SetModified(false);
}

QStringList TfrmActiveLinks::ImageChoices() const {
  TIdeProject* project = FHost.ActiveProject();
  return project ? FileNames(project->Images) : QStringList();
}

QStringList TfrmActiveLinks::FileChoices() const {
  TIdeProject* project = FHost.ActiveProject();
  return project ? FileNames(project->OtherFiles) : QStringList();
}

// Rebuilds the rows from the given comment and leaves FLines alone, so callers that load a comment
// also call SetLines to keep the two in step.
void TfrmActiveLinks::FillInspector(const TActiveComment& c) {
  Inspector->ClearItems();
  QTreeWidgetItem* attributes = Inspector->AddCategory(QStringLiteral("Attributes"));
  Inspector->AddText(attributes, QStringLiteral("Url"), Q(c.Url));
  Inspector->AddList(attributes, QStringLiteral("Image"), ImageChoices(), Q(c.Image));
  Inspector->AddList(attributes, QStringLiteral("File"), FileChoices(), Q(c.File));
  QTreeWidgetItem* events = Inspector->AddCategory(QStringLiteral("Events"));
  Inspector->AddList(events, QStringLiteral("OnLeftClick + Alt"), ToList(ClickActions()), Q(c.OnLeftClick));
  Inspector->AddList(events, QStringLiteral("OnRightClick"), ToList(ClickActions()), Q(c.OnRightClick));
  Inspector->AddList(events, QStringLiteral("OnDblClick"), ToList(ClickActions()), Q(c.OnDblClick));
  Inspector->AddList(events, QStringLiteral("OnMouseOver"), ToList(MouseOverActions()), Q(c.OnMouseOver));
}

// New and Cancel are left out of the list, so a first comment can still be started, or the window
// left, while the project has none.
void TfrmActiveLinks::EnableEditing(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{AddImageBtn, AddFileBtn, Inspector, SaveBtn, SlideBtn,
                                                    AdvComboBox1, RenameBtn, DeleteBtn})
    w->setEnabled(on);
}

// --- showing and loading -----------------------------------------------------------

void TfrmActiveLinks::ShowFor() {
  if (!FHost.ActiveProject()) return;
  if (QWidget* owner = parentWidget()) {
    QRect frame = owner->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
}

void TfrmActiveLinks::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window. Loading again then would replace edits in progress.
  if (!event->spontaneous()) FormShow();
}

void TfrmActiveLinks::FormShow() {
  LoadLinks2CB();
  // The page is kept for the whole showing, so markers go to the page that was active when the
  // window opened.
  FPage = FHost.ActivePage();
  if (AdvComboBox1->count() == 0) {
    Inspector->ClearItems();
    SetLines({});
  }
  EnableEditing(AdvComboBox1->count() > 0);
  NewNameEdit->hide();
  NewNameEdit->setEnabled(false);
  NewNameEdit->clear();
  AdvComboBox1->show();
  RenameBox->hide();
  RenameEdit->clear();
}

// Refills the list from the project and selects its first comment; callers that want another one
// selected must do so afterwards, as RenameBtnClick does.
void TfrmActiveLinks::LoadLinks2CB() {
  TIdeProject* project = FHost.ActiveProject();
  // clear and addItem both move the current index, so the change handler is muted until the list
  // is complete.
  FFilling = true;
  AdvComboBox1->clear();
  if (project)
    for (int32_t i = 0; i < project->ActiveCommentFiles.Count(); ++i) {
      std::string name = project->ActiveCommentFiles[i].Name;
      // Cuts the last four characters, so "Led.xml" is listed as "Led"; a name shorter than four
      // is kept whole.
      if (name.size() >= 4) name.resize(name.size() - 4);
      AdvComboBox1->addItem(Q(name));
    }
  FFilling = false;
  CurrentPath.clear();
  Inspector->ClearItems();
  SetLines({});
  // Entries are added only when there is a project, so past this line the project pointer is not
  // null.
  if (AdvComboBox1->count() == 0) return;
  // Qt already made index 0 current when the first item went into the empty list, so this call
  // raises no signal and the load below has to be started by hand.
  AdvComboBox1->setCurrentIndex(0);
  // A damaged first file is said so (the inspector stays empty).
  std::string first = project->ActiveCommentFiles[0].FullName();
  if (Exists(first)) AdvComboBox1Change();
}

void TfrmActiveLinks::AdvComboBox1Change() {
  std::string path = SelectedPath();
  if (path.empty()) return;
  // Set before the read, so CurrentPath names the selected file even when its text turns out to be
  // unreadable.
  CurrentPath = path;
  FillInspectorFromXML(path);
}

// The signal is muted and the handler called directly, which gives exactly one load whether or not
// the last entry was already current.
void TfrmActiveLinks::SelectLastComment() {
  if (AdvComboBox1->count() == 0) return;
  FFilling = true;
  AdvComboBox1->setCurrentIndex(AdvComboBox1->count() - 1);
  FFilling = false;
  AdvComboBox1Change();
}

// Answers false after telling the user why the file could not be read; true means that the
// inspector and FLines both show the file.
bool TfrmActiveLinks::FillInspectorFromXML(const std::string& path) {
  Inspector->ClearItems();
  TCommentRead read = ReadActiveComment(path);
  if (!read.Ok) {
    // With FLines empty, InspectorEdit, ResetEvents, SaveButtonClick and RenameBtnClick all return
    // early, so nothing of an unreadable file is written back.
    SetLines({});
    Changed = false;
    FHost.Dialogs().ShowError(QStringLiteral("XML Error"),
                              QStringLiteral("XML file for current Active Comment is invalid"),
                              QStringLiteral("Make sure that XML file is in proper format") + "\n" + QPath(path) +
                                  ": " + Q(read.Problem));
    return false;
  }
  // NewClick changes this title for entering a name, so loading a comment puts the usual one back.
  SelectGroup->setTitle(QStringLiteral("Select Active Comment:"));
  FillInspector(read.Comment);
  // The view shows the file in its fixed thirteen lines, so each inspector
  // edit replaces the line of its element.
  SetLines(CommentLines(read.Comment));
  Changed = false;
  return true;
}

void TfrmActiveLinks::InspectorEdit(const QString& caption, const QString& value) {
  for (const TInspectorItem& item : kItems) {
    if (caption != QLatin1String(item.Caption)) continue;
    // Fewer than thirteen lines means that no comment is loaded, so there is no element line to
    // replace.
    if (FLines.size() < 13) return;
    std::string text = A(value);
    // "None" stands for no picture or file.
    if ((item.Line == clImage || item.Line == clFile) && text == "None") text.clear();
    // A Line value of 5 replaces FLines[4]. The change stays in memory until a save.
    FLines[item.Line - 1] = ElementLine(item.Tag, text);
    SetLines(FLines);
    Changed = true;
    return;
  }
}

// Clears one element in the file on disk, not in FLines. Only "Image" and "File" are accepted;
// another attribute, or a file that cannot be read, leaves the disk untouched. If the file is the
// one on show, it is read again.
void TfrmActiveLinks::RemoveEvent4ActiveComment(const std::string& path, const std::string& attribute) {
  if (!Exists(path)) return;
  TCommentRead read = ReadActiveComment(path);
  if (!read.Ok) return;
  if (attribute == "Image")
    read.Comment.Image.clear();
  else if (attribute == "File")
    read.Comment.File.clear();
  else
    return;
  if (!WriteCommentFile(path, JoinCommentLines(CommentLines(read.Comment)))) return;
  if (path == CurrentPath) FillInspectorFromXML(path);
}

// Starts from FLines rather than the file, so edits not yet saved take part and are written as
// well. With an empty File, an OnDblClick of "OpenFile" becomes "None"; with a file named it
// stays.
void TfrmActiveLinks::ResetEvents() {
  if (CurrentPath.empty() || FLines.size() < 13) return;
  TCommentRead read = ParseActiveComment(JoinCommentLines(FLines));
  if (!read.Ok) return;
  TActiveComment& c = read.Comment;
  // An event whose target is gone does nothing any more.
  auto reset = [&](std::string& action) {
    if ((action == "OpenUrl" && c.Url.empty()) || (action == "OpenFile" && c.File.empty()) ||
        (action == "PreviewImage" && c.Image.empty()))
      action = "None";
  };
  for (std::string* action : {&c.OnLeftClick, &c.OnRightClick, &c.OnDblClick, &c.OnMouseOver}) reset(*action);
  SetLines(CommentLines(c));
  // The view already shows the reset events here; a refusal stops just the writing.
  if (!MayWriteOver(CurrentPath)) return;
  if (WriteCommentFile(CurrentPath, JoinCommentLines(FLines))) FillInspectorFromXML(CurrentPath);
}

// Searches the editor's current text, including changes not yet saved, for the comment's marker.
// Without an editor the answer is false.
bool TfrmActiveLinks::DoesCommentExists(const std::string& name, const editor::TfrmEditor& page) {
  if (!page.SrcEditor) return false;
  const auto& lines = page.SrcEditor->Lines();
  std::vector<std::string> all;
  all.reserve(lines.Count());
  for (int i = 0; i < lines.Count(); ++i) all.push_back(lines.Get(i));
  return HasMarker(all, name);
}

// --- new comment -----------------------------------------------------------------------

void TfrmActiveLinks::NewClick() {
  // Save and the other editing controls stay disabled until NewNameChanged has accepted a name,
  // because FLines is emptied here.
  EnableEditing(false);
  Inspector->ClearItems();
  SetLines({});
  AdvComboBox1->hide();
  NewNameEdit->clear();
  NewNameEdit->setEnabled(true);
  NewNameEdit->show();
  NewNameEdit->setFocus();
  SelectGroup->setTitle(QStringLiteral("Enter Active Comment name:"));
}

// Runs after each edit by the user and makes the name typed so far the selected entry, with a
// fresh template behind it.
void TfrmActiveLinks::NewNameChanged(const QString& text) {
  std::string typed = A(text);
  if (HasForbiddenNameChar(typed)) {
    FHost.Dialogs().ShowError(Q(kForbiddenNameTitle), Q(kForbiddenNameText), {});
    NewNameEdit->clear();
    return;
  }
  if (typed.empty()) return;
  std::string name = ActiveCommentName(typed);
  if (Q(name) != text) {
    int cursor = NewNameEdit->cursorPosition();
    NewNameEdit->setText(Q(name));
    // Moves the cursor by the change in length: with 6 bytes typed, a corrected name of 5 and the
    // cursor at 4, it goes to 3. The upper bound keeps it inside the name.
    NewNameEdit->setCursorPosition(std::min<int>(cursor + int(name.size()) - int(typed.size()), int(name.size())));
  }
  EnableEditing(true);
  // The new comment may have no file yet, so letting the change handler run would try to read one
  // and report an error.
  FFilling = true;
  AdvComboBox1->addItem(Q(name));
  // SelectedName and SelectedPath read the current entry, so this is what makes Save write under
  // the typed name.
  AdvComboBox1->setCurrentIndex(AdvComboBox1->count() - 1);
  FFilling = false;
  TActiveComment comment;
  comment.Name = name;
  FillInspector(comment);
  SetLines(CommentLines(comment));
  CurrentPath = SelectedPath();
  // Set even before a property is edited, so closing the window asks about the new comment.
  Changed = true;
}

// --- save --------------------------------------------------------------------------------

void TfrmActiveLinks::InsertMarker(const std::string& name) {
  editor::TfrmEditor* page = FPage;
  // Does nothing when the marker is already in the text, so saving a comment again does not add a
  // second one.
  if (!page || !page->SrcEditor || page->SrcEditor->GetReadOnly() || DoesCommentExists(name, *page)) return;
  editor::TSynEdit& ed = *page->SrcEditor;
  // Asked before the insertion, because the form of the marker depends on whether the caret stands
  // inside a source comment.
  bool inComment = page->IsCommentAtCaret();
  editor::TBufferCoord caret = ed.GetCaretXY();
  // Collapses the selection to the caret; otherwise SetSelText would replace the text the user had
  // selected.
  ed.SetCaretAndBlock(caret, caret, caret);
  ed.SetSelText(MarkerText(name, inComment));
  ed.SetModified(true);
}

void TfrmActiveLinks::AfterSourceChange() {
  editor::TfrmEditor* page = FPage;
  if (!page || !page->SrcEditor) return;
  // Clearing the flag and calling the timer handler directly makes the page handle the changed
  // text now instead of at its next tick.
  page->Parsed = false;
  page->Timer1Timer();
  editor::TSynEdit& ed = *page->SrcEditor;
  ed.SetCaretX(ed.CaretX() + 1);
}

void TfrmActiveLinks::SaveButtonClick() {
  TIdeProject* project = FHost.ActiveProject();
  std::string path = SelectedPath();
  if (!project || path.empty() || FLines.empty()) return;
  // Checked before hiding, so after a refusal the window stays open with the edits still in it.
  if (!MayWriteOver(path)) return;
  hide();
  if (!WriteCommentFile(path, JoinCommentLines(FLines))) {
    FHost.Dialogs().ShowError(QStringLiteral("Cannot save file"), "Cannot save file \"" + QPath(path) + "\".", {});
    return;
  }
  CurrentPath = path;
  Changed = false;
  FHost.AddFileToProject(*project, path);
  if (project->ActiveCommentFiles.Count() > 0) {
    std::string typed = A(NewNameEdit->text());
    // The window is hidden by now, so isVisible would be false for the field. isVisibleTo(this)
    // tells whether it would show with its window, which means a new name was being entered.
    if (NewNameEdit->isVisibleTo(this) && !typed.empty()) InsertMarker(ActiveCommentName(typed));
    // For a new comment this is normally the name just inserted, and the check in InsertMarker
    // then skips it; for an existing comment it is the only call.
    InsertMarker(SelectedName());
  }
  NewNameEdit->hide();
  NewNameEdit->clear();
  AdvComboBox1->show();
  FHost.SaveProject(*project);
  AfterSourceChange();
}

// --- rename ------------------------------------------------------------------------------

void TfrmActiveLinks::ShowRenameBox() {
  if (AdvComboBox1->currentIndex() < 0) return;
  RenameEdit->clear();
  RenameBox->show();
  RenameEdit->setFocus();
}

bool TfrmActiveLinks::ReplaceMarkerLine(int line, const std::string& text) {
  editor::TfrmEditor* page = FPage;
  if (!page || !page->SrcEditor || page->SrcEditor->GetReadOnly()) return false;
  editor::TSynEdit& ed = *page->SrcEditor;
  if (line < 0 || line >= ed.Lines().Count()) return false;
  int end = static_cast<int>(ed.Lines().Get(line).size()) + 1;
  // Groups the replacement so that a single undo brings the old line back.
  ed.BeginUndoBlock();
  ed.SetCaretAndBlock({end, line + 1}, {1, line + 1}, {end, line + 1});
  ed.SetSelText(text);
  ed.EndUndoBlock();
  ed.SetModified(true);
  return true;
}

// Checks the new name first, then changes the file, the project's list, the marker and the
// selection in that order; a failed check or file operation returns before the project or the
// source is touched.
void TfrmActiveLinks::RenameBtnClick() {
  TIdeProject* project = FHost.ActiveProject();
  std::string oldName = SelectedName();
  std::string oldPath = SelectedPath();
  if (!project || oldPath.empty()) return;
  std::string problem;
  std::string newName = RenameTargetName(A(RenameEdit->text()), problem);
  if (!problem.empty()) {
    FHost.Dialogs().ShowError(QStringLiteral("Cannot rename Active Comment"), Q(problem), {});
    return;
  }
  // An unchanged name just closes the box; without this test, the check for an existing target
  // below would report the comment's own file.
  if (newName == oldName) {
    RenameBox->hide();
    return;
  }
  std::string newPath = CommentFilePath(project->ProjectFolder, newName);
  if (Exists(newPath)) {
    FHost.Dialogs().ShowError(QStringLiteral("Cannot rename Active Comment"),
                              "The file \"" + QPath(newPath) + "\" already exists.", {});
    return;
  }
  if (FLines.size() < 2 || !MayWriteOver(oldPath)) return;
  // Works on a copy, so FLines keeps the old name if writing or renaming fails. Edits not yet
  // saved are written along with the new name.
  std::vector<std::string> lines = FLines;
  // The first and last lines are the root element, which carries the comment's name: renaming
  // "Led" to "Lamp" gives "<Lamp>" and "</Lamp>".
  lines.front() = "<" + newName + ">";
  lines.back() = "</" + newName + ">";
  // The text goes into the old file first and the move follows only if that worked; the move does
  // not replace a file that has appeared at the target meanwhile.
  if (!WriteCommentFile(oldPath, JoinCommentLines(lines)) || !platform::RenameFileNoReplace(oldPath, newPath)) {
    FHost.Dialogs().ShowError(QStringLiteral("Cannot rename Active Comment"),
                              "Cannot rename \"" + QPath(oldPath) + "\".", {});
    return;
  }
  SetLines(lines);
  FHost.RemoveFileFromProject(*project, oldPath);
  FHost.AddFileToProject(*project, newPath);
  // The marker takes the new name where the old one stood.
  if (editor::TfrmEditor* page = FPage; page && page->SrcEditor) {
    int line = page->ActiveCommentLine(oldName);
    if (line >= 0 && line < page->SrcEditor->Lines().Count()) {
      std::string text = page->SrcEditor->Lines().Get(line);
      // The page is handled again only when the marker was found in the line and the editor
      // accepted the replacement.
      if (RenameMarker(text, oldName, newName) && ReplaceMarkerLine(line, text)) AfterSourceChange();
    }
  }
  LoadLinks2CB();
  // LoadLinks2CB has selected the first comment, so the renamed one is looked up and loaded again.
  int index = AdvComboBox1->findText(Q(newName));
  if (index >= 0) {
    FFilling = true;
    AdvComboBox1->setCurrentIndex(index);
    FFilling = false;
    AdvComboBox1Change();
  }
  FHost.SaveProject(*project);
  hide();
  RenameEdit->clear();
  RenameBox->hide();
}

// --- delete ------------------------------------------------------------------------------

void TfrmActiveLinks::RemoveCommentFromSource(const std::string& name) {
  editor::TfrmEditor* page = FPage;
  if (!page || !page->SrcEditor) return;
  int line = page->ActiveCommentLine(name);
  if (line < 0 || line >= page->SrcEditor->Lines().Count()) return;
  // Edits a copy of the line; the editor is touched only when RemoveMarker reports that it took
  // something out.
  std::string text = page->SrcEditor->Lines().Get(line);
  if (RemoveMarker(text, name)) ReplaceMarkerLine(line, text);
}

void TfrmActiveLinks::DeleteClick() {
  TIdeProject* project = FHost.ActiveProject();
  // Name and path are read before LoadLinks2CB, which moves the selection to another comment.
  std::string name = SelectedName();
  std::string path = SelectedPath();
  if (!project || path.empty()) return;
  int answer = FHost.Dialogs().ConfirmYesNo(
      QStringLiteral("Remove Active Comment from project?"),
      Q("Do you want to remove the Active Comment  \"" + name + "\" from project ?"),
      QStringLiteral("You are about to remove selected Active Comment from the project."));
  if (answer != idYes) return;
  RemoveCommentFromSource(name);
  FHost.RemoveFileFromProject(*project, path);
  LoadLinks2CB();
  hide();
  FHost.SaveProject(*project);
  AfterSourceChange();
}

// --- pictures and files ------------------------------------------------------------------

void TfrmActiveLinks::RefreshImageCB() { Inspector->SetChoices(QStringLiteral("Image"), ImageChoices()); }

// Replaces just the choices of this row; FillInspector is not run again, so the other rows keep
// what they show.
void TfrmActiveLinks::RefreshFileCB() { Inspector->SetChoices(QStringLiteral("File"), FileChoices()); }

void TfrmActiveLinks::AddImageBtnClick() {
  TIdeProject* project = FHost.ActiveProject();
  if (!project) return;
  FHost.AddExistingFile(*project, "Image Files");
  // Lets a picture that was just added be chosen without loading the comment again.
  RefreshImageCB();
}

void TfrmActiveLinks::AddFileBtnClick() {
  TIdeProject* project = FHost.ActiveProject();
  if (!project) return;
  FHost.AddExistingFile(*project, "Other Files");
  RefreshFileCB();
}

// --- the sliding XML view ----------------------------------------------------------------

void TfrmActiveLinks::SlideClick() {
  // The button's text is the state of the slide: ">" means the view is closed or closing.
  if (SlideBtn->text() == QLatin1String(">")) {
    SlideBtn->setText(QStringLiteral("<"));
    SlideBtn->setToolTip(QStringLiteral("Hide XML Code"));
    // The opposite timer is stopped first, so a click in mid-slide reverses the movement from the
    // current width and the two timers do not run together.
    ShrinkTimer.stop();
    GrowTimer.start();
  } else {
    SlideBtn->setText(QStringLiteral(">"));
    SlideBtn->setToolTip(QStringLiteral("Show XML Code"));
    GrowTimer.stop();
    ShrinkTimer.start();
  }
}

void TfrmActiveLinks::SlideTimerTick() {
  // The running timer gives the direction, which is why both timers can share this handler.
  bool grow = GrowTimer.isActive();
  if (!grow && !ShrinkTimer.isActive()) return;
  resize(SlideStep(width(), grow), height());
  // Tested with the width after the resize, so the timer stops on the very tick that reaches the
  // end.
  if (SlideDone(width(), grow)) (grow ? GrowTimer : ShrinkTimer).stop();
}

// --- closing -----------------------------------------------------------------------------

bool TfrmActiveLinks::MayWriteOver(const std::string& path) {
  // A missing file may be written, and so may one that reads as a comment. A file that exists but
  // cannot be read is kept, so its content is not lost to a save, a reset or a rename.
  if (!Exists(path)) return true;
  const TCommentRead read = ReadActiveComment(path);
  if (read.Ok) return true;
  FHost.Dialogs().ShowError(QStringLiteral("Cannot save file"),
                            "\"" + QPath(path) +
                                "\" is damaged: it could not be read as an Active Comment, so it is not written over.",
                            Q(read.Problem));
  return false;
}

void TfrmActiveLinks::AskToSave() {
  if (!Changed) return;
  std::string entry = SelectedName();
  int answer = FHost.Dialogs().ConfirmYesNo(
      QStringLiteral("Save changes?"), Q("Do you want to save changes to \"" + entry + "\"?"),
      QStringLiteral("If you click \"Yes\" the changes you made will be saved."));
  // SaveButtonClick still makes its own checks, so a Yes can end without writing, for example when
  // the file on disk is damaged.
  if (answer == idYes) {
    SaveButtonClick();
  } else {
    // The edits are dropped: the file as it is on disk, or the empty
    // template of a comment never saved.
    Changed = false;
    if (Exists(CurrentPath)) {
      FillInspectorFromXML(CurrentPath);
    } else {
      TActiveComment empty;
      empty.Name = entry;
      FillInspector(empty);
    }
  }
}

void TfrmActiveLinks::closeEvent(QCloseEvent* event) {
  // Has to come before the base class accepts the event: closing hides the window, and hideEvent
  // clears Changed.
  AskToSave();
  QWidget::closeEvent(event);
}

void TfrmActiveLinks::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // hide does not pass through closeEvent, so Escape asks for itself.
    AskToSave();
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmActiveLinks::hideEvent(QHideEvent* event) {
  // Hiding ends the editing session whichever way it came about, so the next showing starts
  // without pending edits.
  Changed = false;
  QWidget::hideEvent(event);
}

}  // namespace qb::ide::comments
