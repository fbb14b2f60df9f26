/*
 * Lets the user browse a folder, filter it by pattern and pick or type names, then hands back
 * absolute names with the chosen filter. FFolder is the state the methods share: SetFolder checks
 * and sets it and calls Fill, which rebuilds the list, and Absolute resolves typed names against
 * it. Selecting files writes their names into the name box, and TryAccept reads them from there,
 * so picked and typed names take the same path. FResult is filled just before the dialog is
 * accepted, and OpenFiles and SaveFile copy it out after exec returns.
 */
#include "ide/shell/file_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <fnmatch.h>

#include "ide/common/file_names.h"
#include "ide/common/ide_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

// Pieces are taken in pairs, so a last caption without patterns is dropped. "Source|*.a;*.b"
// becomes "Source (*.a *.b)", while a caption that already holds a "(" keeps its own text.
QStringList TQtFileDialogs::QtFilters(const QString& filter) {
  QStringList pieces = filter.split('|');
  QStringList result;
  for (int i = 0; i + 1 < pieces.size(); i += 2) {
    QString caption = pieces[i];
    QString patterns = pieces[i + 1];
    patterns.replace(';', ' ');
    // Qt reads the patterns from the parentheses of the caption.
    if (!caption.contains('(')) caption += " (" + patterns + ")";
    // "All|*.*" has become "All (*.*)" by now and ends as "All (*)", because "*.*" taken literally
    // asks for a dot in the name.
    if (patterns == "*.*") caption.replace("(*.*)", "(*)");
    result.append(caption);
  }
  return result;
}

namespace {

constexpr int kNameRole = Qt::UserRole;      // the entry's name as bytes (QByteArray)
constexpr int kFolderRole = Qt::UserRole + 1;  // true for a folder

// Works on the text alone: "/a/b" gives "/a", and both "/a" and "/" give "/", so Up stops at the
// root. The folder must come without a trailing slash, as "/a/b/" would give "/a/b".
QString ParentFolder(const QString& folder) {
  const qsizetype slash = folder.lastIndexOf('/');
  if (slash <= 0) return "/";
  return folder.left(slash);
}

// "/a//" becomes "/a"; the size check keeps "/" itself from turning into an empty name.
QString WithoutTrailingSlash(QString folder) {
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  return folder;
}

// Both sides must already be lower-cased, since fnmatch is called without a flag to ignore case.
// It returns 0 for a match.
bool MatchesAny(const std::string& lowerName, const QStringList& patterns) {
  for (const QString& p : patterns) {
    // Both forms stand for every name; fnmatch would refuse "makefile" for "*.*" because it has no
    // dot.
    if (p == "*" || p == "*.*") return true;
    if (::fnmatch(Path8(p).c_str(), lowerName.c_str(), 0) == 0) return true;
  }
  // Reached when nothing matched: an empty list sets no restriction, so every file passes.
  return patterns.isEmpty();
}

}  // namespace

TFileDialog::TFileDialog(QWidget* parent, TMode mode, const QString& filter, int filterIndex, const QString& folder,
                         const QString& fileName)
    : QDialog(parent), FMode(mode) {
  setObjectName(mode == TMode::Open ? "OpenDialog1" : "SaveDialog1");
  setWindowTitle(mode == TMode::Open ? "Open" : "Save As");
  auto* grid = new QGridLayout(this);
  auto* lookIn = new QLabel("Look &in:", this);
  FolderEdit = new QLineEdit(this);
  FolderEdit->setObjectName("FolderEdit");
  lookIn->setBuddy(FolderEdit);
  UpButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
  UpButton->setObjectName("UpButton");
  UpButton->setToolTip("Up One Level");
  // An auto-default button takes over Enter while it has the focus; with this off, here and on
  // Cancel, Enter stays with the accept button.
  UpButton->setAutoDefault(false);
  auto* top = new QHBoxLayout;
  top->addWidget(FolderEdit, 1);
  top->addWidget(UpButton);
  grid->addWidget(lookIn, 0, 0);
  grid->addLayout(top, 0, 1, 1, 2);
  FileList = new QListWidget(this);
  FileList->setObjectName("FileList");
  FileList->setSelectionMode(mode == TMode::Open ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
  grid->addWidget(FileList, 1, 0, 1, 3);
  Notice = new QLabel(this);
  Notice->setObjectName("Notice");
  Notice->setWordWrap(true);
  Notice->hide();
  grid->addWidget(Notice, 2, 0, 1, 3);
  auto* nameLabel = new QLabel("File &name:", this);
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName("NameEdit");
  nameLabel->setBuddy(NameEdit);
  AcceptButton = new QPushButton(mode == TMode::Open ? "&Open" : "&Save", this);
  AcceptButton->setObjectName("AcceptButton");
  AcceptButton->setDefault(true);
  grid->addWidget(nameLabel, 3, 0);
  grid->addWidget(NameEdit, 3, 1);
  grid->addWidget(AcceptButton, 3, 2);
  auto* typeLabel = new QLabel("Files of &type:", this);
  TypeBox = new QComboBox(this);
  TypeBox->setObjectName("TypeBox");
  typeLabel->setBuddy(TypeBox);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  CancelButton->setAutoDefault(false);
  grid->addWidget(typeLabel, 4, 0);
  grid->addWidget(TypeBox, 4, 1);
  grid->addWidget(CancelButton, 4, 2);
  grid->setColumnStretch(1, 1);
  resize(620, 420);

  // "caption|patterns|…": the patterns of each filter, lower-cased, so that
  // names match without regard to case.
  const QStringList pieces = filter.split('|');
  // QtFilters walks the same pairs as the loop below, so entry i of TypeBox belongs to
  // FPatterns[i]. Fill relies on that match.
  const QStringList captions = TQtFileDialogs::QtFilters(filter);
  for (int i = 0; i + 1 < pieces.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : pieces[i + 1].split(';', Qt::SkipEmptyParts)) patterns.append(p.trimmed().toLower());
    FPatterns.push_back(patterns);
  }
  TypeBox->addItems(captions);
  // Done before the signals are connected, so that choosing the filter does not run Fill while
  // FFolder is still empty. The index counts from 1: 2 selects entry 1, and a value out of range
  // leaves the first entry chosen.
  if (filterIndex >= 1 && filterIndex <= TypeBox->count()) TypeBox->setCurrentIndex(filterIndex - 1);

  connect(UpButton, &QPushButton::clicked, this, [this] { SetFolder(ParentFolder(FFolder)); });
  // A text that names no folder is put back to the folder shown, so the box and the list keep
  // agreeing.
  connect(FolderEdit, &QLineEdit::returnPressed, this, [this] {
    if (!SetFolder(Absolute(FolderEdit->text()))) FolderEdit->setText(FFolder);
  });
  connect(TypeBox, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
  connect(FileList, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(FileList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Activated(item); });
  connect(AcceptButton, &QPushButton::clicked, this, [this] { TryAccept(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // Tries the wanted folder, then the current one, then the root. An empty `folder` is refused by
  // SetFolder and so falls through to the current folder.
  if (!SetFolder(WithoutTrailingSlash(folder)) && !SetFolder(platform::CurrentFolderName())) SetFolder("/");
  NameEdit->setText(fileName);
  NameEdit->setFocus();
}

bool TFileDialog::SetFolder(const QString& folder) {
  const QString clean = WithoutTrailingSlash(folder);
  if (clean.isEmpty() || !platform::IsFolderName(clean)) return false;
  // Kept without a trailing slash because ParentFolder needs it so, and set before Fill, which
  // lists whatever FFolder names.
  FFolder = clean;
  FolderEdit->setText(FFolder);
  Fill();
  return true;
}

void TFileDialog::Fill() {
  FileList->clear();
  Notice->hide();
  TStringList names;
  ListFolderFiles(Path8(FFolder), &names, "*", faDirectory);
  std::vector<std::string> folders, files;
  const int type = TypeBox->currentIndex();
  // TypeBox has index -1 when the filter string gave no entries; the empty list then lets every
  // file through.
  const QStringList patterns = type >= 0 && size_t(type) < FPatterns.size() ? FPatterns[size_t(type)] : QStringList();
  // The root already ends in "/", so a second one is not added: "/" gives "/name" and "/a" gives
  // "/a/name".
  const std::string base = Path8(FFolder == "/" ? FFolder : FFolder + "/");
  for (const std::string& name : names) {
    // Folders skip the filter, so the user can still walk through them whatever type is chosen.
    if (platform::IsFolderName(QPath(base + name)))
      folders.push_back(name);
    else if (MatchesAny(platform::AnsiLowerCase(name), patterns))
      files.push_back(name);
  }
  // Names that differ only in case compare equal at first, so their bytes decide: "A.bas" comes
  // before "a.bas". Without this their order would be left open, as std::sort is not stable.
  const auto byName = [](const std::string& a, const std::string& b) {
    const std::string la = platform::AnsiLowerCase(a), lb = platform::AnsiLowerCase(b);
    return la != lb ? la < lb : a < b;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // The shown text of a folder carries an extra "/", so later steps read the plain name and the
  // kind from the two data roles, not from the text.
  const auto add = [this](const std::string& name, bool isFolder) {
    auto* item = new QListWidgetItem(QPath(name) + (isFolder ? "/" : ""), FileList);
    item->setIcon(style()->standardIcon(isFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    item->setData(kNameRole, QByteArray::fromStdString(name));
    item->setData(kFolderRole, isFolder);
  };
  for (const std::string& name : folders) add(name, true);
  for (const std::string& name : files) add(name, false);
}

QStringList TFileDialog::ShownNames() const {
  QStringList shown;
  for (int i = 0; i < FileList->count(); ++i) shown.append(FileList->item(i)->text());
  return shown;
}

// The comparison is exact, so a folder must be given with its "/". Making the entry current also
// selects it, which updates the name box through SelectionChanged.
bool TFileDialog::SelectName(const QString& shown) {
  for (int i = 0; i < FileList->count(); ++i)
    if (FileList->item(i)->text() == shown) {
      FileList->setCurrentItem(FileList->item(i));
      return true;
    }
  return false;
}

// Folders are left out; when no file is selected the name box keeps its text, so a typed name
// survives a click on a folder.
void TFileDialog::SelectionChanged() {
  QStringList chosen;
  for (QListWidgetItem* item : FileList->selectedItems())
    if (!item->data(kFolderRole).toBool()) chosen.append(QPath(item->data(kNameRole).toByteArray().toStdString()));
  // One name is written bare and several are quoted, the form TypedNames splits again.
  if (chosen.size() == 1)
    NameEdit->setText(chosen.first());
  else if (chosen.size() > 1)
    NameEdit->setText("\"" + chosen.join("\" \"") + "\"");
}

// Entering a folder refills the list and deletes `item`, so nothing may read it after SetFolder.
void TFileDialog::Activated(QListWidgetItem* item) {
  const QString name = QPath(item->data(kNameRole).toByteArray().toStdString());
  if (item->data(kFolderRole).toBool()) {
    SetFolder(Absolute(name));
    return;
  }
  NameEdit->setText(name);
  TryAccept();
}

QStringList TFileDialog::TypedNames() const {
  const QString text = NameEdit->text().trimmed();
  // Several names of an open dialog come quoted: "a.qbas" "b.qbas".
  if (FMode == TMode::Open && text.startsWith('"')) {
    QStringList names;
    // The text "a" "b" splits at the quotes into an empty piece, a, a blank, b and an empty piece;
    // dropping the blank ones leaves the two names.
    for (const QString& part : text.split('"'))
      if (!part.trimmed().isEmpty()) names.append(part);
    return names;
  }
  return text.isEmpty() ? QStringList() : QStringList{text};
}

// A name starting with "/" is taken as it is, any other is joined to FFolder: in "/a", "b.bas"
// becomes "/a/b.bas".
QString TFileDialog::Absolute(const QString& name) const {
  // "." and ".." are resolved, so that the folder shown, Up and the names
  // handed back never carry them.
  const QString joined = name.startsWith('/') ? name : (FFolder == "/" ? FFolder : FFolder + "/") + name;
  return QPath(platform::AbsoluteFileName(Path8(joined)));
}

// Each return before accept() leaves the dialog open. The checks go from entering a folder to the
// existence checks, and the question about replacing comes last, once nothing else can refuse the
// name.
void TFileDialog::TryAccept() {
  const QStringList typed = TypedNames();
  if (typed.isEmpty()) return;
  // One name of a folder: the dialog goes there.
  if (typed.size() == 1 && platform::IsFolderName(Absolute(typed.first()))) {
    SetFolder(Absolute(typed.first()));
    NameEdit->clear();
    return;
  }
  QStringList names;
  for (const QString& name : typed) names.append(Absolute(name));
  if (FMode == TMode::Open) {
    // The first missing name stops the whole request, so no partial list is handed back.
    for (const QString& name : names)
      if (!platform::FileNameExists(name)) {
        Notice->setText("File \"" + name + "\" does not exist.");
        Notice->show();
        return;
      }
  } else {
    // In save mode TypedNames gives the whole text as one name, quotes included, so the first is
    // the only one.
    const QString& name = names.first();
    if (!platform::IsFolderName(ParentFolder(name))) {
      Notice->setText("Folder \"" + ParentFolder(name) + "\" does not exist.");
      Notice->show();
      return;
    }
    if (platform::FileNameKind(name) == platform::TFileNameKind::Other) {
      // A FIFO, a device or a socket is never saved over: said before any
      // question.
      Notice->setText("\"" + name + "\" is not a regular file (" +
                      QString::fromStdString(platform::NonRegularFileKind(Path8(name))) + ") and cannot be replaced.");
      Notice->show();
      return;
    }
    if (platform::FileNameKind(name) != platform::TFileNameKind::None) {
      const bool replace =
          ConfirmReplace ? ConfirmReplace(name)
                         : QMessageBox::question(this, windowTitle(),
                                                 "\"" + name + "\" already exists.\nDo you want to replace it?",
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
                               QMessageBox::Yes;
      if (!replace) return;
    }
  }
  FResult.Accepted = true;
  FResult.FileNames = names;
  // Back to counting from 1: the second entry, index 1, gives 2. With no entry at all, -1 + 1 is 0
  // and is raised to 1.
  FResult.FilterIndex = std::max(1, TypeBox->currentIndex() + 1);
  accept();
}

TFileDialogResult TQtFileDialogs::OpenFiles(const QString& filter, int filterIndex, const QString& initialFolder) {
  TFileDialog dialog(FParent, TFileDialog::TMode::Open, filter, filterIndex, initialFolder);
  // A cancelled dialog gives a default result: not accepted, no names, filter 1.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Result();
}

TFileDialogResult TQtFileDialogs::SaveFile(const QString& fileName, const QString& filter, int filterIndex,
                                           const QString& initialFolder) {
  TFileDialog dialog(FParent, TFileDialog::TMode::Save, filter, filterIndex, initialFolder, fileName);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Result();
}

}  // namespace qb::ide
