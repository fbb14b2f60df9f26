/*
 * Moves two kinds of user text between their files and the widgets that edit them: pairs of typed
 * text and replacement in an ini file, and code templates in a bracket-headed text format. Free
 * functions do the parsing and writing, and the two page classes call them from Load and Save. The
 * correction page keeps its data in the table cells themselves, wrapped in colour markup that is
 * stripped on the way out. The template page splits its data between tree rows and
 * FTemplateBodies, matched by index, so the two must grow and shrink together. Edits reach the
 * owner through the FSetModified callback, which may be empty.
 */
#include "ide/shell/build/code_templates.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "compiler/frontend/scanner.h"
#include "ide/common/dialogs.h"
#include "ide/common/ide_utils.h"
#include "ide/editor/view/syn_edit_view.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

constexpr const char* kAutoCorrectSection = "AutoCorrect";
// Colour markup around the text of table cells: red for the typed text, blue for the replacement.
// It belongs to the display, so cell text has to pass through Strip before it is saved or put into
// an edit.
const QString kRed = "<font color=\"clred\">", kBlue = "<font color=\"clblue\">", kEnd = "</font>";

std::string A(const QString& s) { return platform::QStringToAnsi(s); }
using platform::AnsiToQString;
// StripTags works on ANSI text, hence the conversion there and back.
QString Strip(const QString& s) { return AnsiToQString(StripTags(A(s))); }

// Removes blanks, tabs and line ends from the end alone; the indentation of a first line stays. A
// text made up of nothing else becomes empty.
QString TrimRight(QString s) {
  while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.chop(1);
  return s;
}

QLabel* Title(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  return title;
}

}  // namespace

// The number found with an "Original" key picks the "Correction" key of the same number, so gaps
// in the numbering do no harm. Entries 0 and 2 load as two rows, and SaveCorrections would number
// them 0 and 1. A missing correction gives an empty replacement.
std::vector<TCorrection> LoadCorrections(const platform::TIniFile& ini) {
  std::vector<TCorrection> rows;
  // The keys present only: the count in the file is no bound to walk.
  for (const auto& [n, original] : ini.ReadCountedEntries(kAutoCorrectSection, "Original")) {
    if (original.empty()) continue;
    rows.push_back({AnsiToQString(original), AnsiToQString(ini.ReadString(kAutoCorrectSection, "Correction" + std::to_string(n), ""))});
  }
  return rows;
}

// Rows are renumbered by their position. Going from three rows to two rewrites entries 0 and 1 and
// sets "Count" to 2, while "Original2" remains in the ini beyond the count.
void SaveCorrections(platform::TIniFile& ini, const std::vector<TCorrection>& rows) {
  for (size_t n = 0; n < rows.size(); ++n) {
    ini.WriteString(kAutoCorrectSection, "Original" + std::to_string(n), A(rows[n].Original));
    ini.WriteString(kAutoCorrectSection, "Correction" + std::to_string(n), A(rows[n].Correction));
  }
  ini.WriteInteger(kAutoCorrectSection, "Count", int32_t(rows.size()));
}

// Walks the text line by line, gathering lines in body until the next key line or the end of the
// text closes the template. Lines before the first key line belong to no template and are dropped.
// An empty text gives an empty list.
std::vector<TCodeTemplate> ParseTemplates(const QByteArray& text) {
  std::vector<TCodeTemplate> templates;
  const QStringList lines = AnsiToQString(std::string(text.constData(), size_t(text.size()))).split('\n');
  TCodeTemplate* current = nullptr;
  QStringList body;
  // Closes the template being read. It must run before the next push_back, which may move the
  // vector's elements and leave current dangling; current is set anew right after that push.
  auto finish = [&] {
    if (!current) return;
    current->Body = StoredBody(body.join("\r\n"));
    body.clear();
  };
  for (QString line : lines) {
    // The split is at LF, so a CR LF file leaves a CR on the line. Without this the test for the
    // closing bracket would fail; files with bare LF pass as well.
    if (line.endsWith('\r')) line.chop(1);
    // The first separator counts, so a description may contain " | " itself. A bracketed line
    // without the separator is ordinary body text.
    const int bar = line.indexOf(" | ");
    if (line.startsWith('[') && line.endsWith(']') && bar > 0) {
      finish();
      // For "[for | loop]" the size is 12 and bar is 4: the key word is the 3 characters from 1,
      // "for", and the description the 12 - 4 - 4 = 4 characters from 7, "loop".
      templates.push_back({line.mid(1, bar - 1), line.mid(bar + 3, line.size() - bar - 4), {}});
      current = &templates.back();
      continue;
    }
    if (current) body << line;
  }
  finish();
  return templates;
}

// Gives bodies one common form whether they come from a file or from the editor: "a\r\n\r\n" and
// "a" both become "a\r\n", and an empty text becomes a single CR LF.
QString StoredBody(const QString& text) { return TrimRight(text) + "\r\n"; }

// The empty lines written after a body are trimmed again by ParseTemplates, so they do not pile up
// over repeated loads and saves.
QByteArray WriteTemplates(const std::vector<TCodeTemplate>& templates) {
  QString out;
  for (const TCodeTemplate& t : templates)
    out += "[" + t.KeyWord + " | " + t.Description + "]\r\n" + TrimRight(t.Body) + "\r\n" + "\r\n\r\n";
  const std::string bytes = A(out);
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// ---- Auto Correct ------------------------------------------------------------------

TAutoCorrectPage::TAutoCorrectPage(std::function<void()> setModified, QWidget* parent)
    : QWidget(parent), FSetModified(std::move(setModified)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Title("Auto Correct", this));
  CheckBox5 = new QCheckBox("&Enable Auto Correct", this);
  CheckBox5->setObjectName("CheckBox5");
  // Ticked before the toggled signal is connected, so building the page does not report a change.
  CheckBox5->setChecked(true);
  layout->addWidget(CheckBox5);
  CorrectValuesListEditor = new QTableWidget(0, 2, this);
  CorrectValuesListEditor->setObjectName("CorrectValuesListEditor");
  CorrectValuesListEditor->setHorizontalHeaderLabels({"Original", "Replacement"});
  CorrectValuesListEditor->horizontalHeader()->setStretchLastSection(true);
  CorrectValuesListEditor->setSelectionBehavior(QAbstractItemView::SelectRows);
  CorrectValuesListEditor->setSelectionMode(QAbstractItemView::SingleSelection);
  CorrectValuesListEditor->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(CorrectValuesListEditor, 1);
  auto* edits = new QHBoxLayout;
  AdvEdit1 = new QLineEdit(this);
  AdvEdit1->setObjectName("AdvEdit1");
  AdvEdit2 = new QLineEdit(this);
  AdvEdit2->setObjectName("AdvEdit2");
  FAdd = new QPushButton("Add", this);
  FRemove = new QPushButton("Remove", this);
  edits->addWidget(AdvEdit1);
  edits->addWidget(AdvEdit2);
  edits->addWidget(FAdd);
  edits->addWidget(FRemove);
  layout->addLayout(edits);
  auto* advanced = new QGroupBox("Advanced", this);
  auto* a = new QVBoxLayout(advanced);
  JvXPCheckbox1 = new QCheckBox("Correct Case to Match Declaration", advanced);
  AdvOfficeCheckBox1 = new QCheckBox("Show Notification", advanced);
  a->addWidget(JvXPCheckbox1);
  a->addWidget(AdvOfficeCheckBox1);
  FAdvanced = advanced;
  layout->addWidget(advanced);

  connect(CorrectValuesListEditor, &QTableWidget::itemSelectionChanged, this, [this] { RowSelected(); });
  // Copies what the user types into the current row, with the markup of its column. textEdited is
  // emitted for typing and not for setText, so filling the edits from code does not come through
  // here. With no current row the text just stays in the edit, ready for AddClick.
  auto edited = [this](int column, const QString& open, QLineEdit* edit) {
    const int row = CorrectValuesListEditor->currentRow();
    if (row < 0 || !FAutoCorrectEditable) return;
    CorrectValuesListEditor->item(row, column)->setText(open + edit->text() + kEnd);
    if (FSetModified) FSetModified();
  };
  connect(AdvEdit1, &QLineEdit::textEdited, this, [edited, this] { edited(0, kRed, AdvEdit1); });
  connect(AdvEdit2, &QLineEdit::textEdited, this, [edited, this] { edited(1, kBlue, AdvEdit2); });
  connect(FAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(FRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(CheckBox5, &QCheckBox::toggled, this, [this] { EnableChanged(); });
}

// Both cells get an item, which the edit handler, Rows and RowSelected rely on when they use
// item() without a null test.
void TAutoCorrectPage::AddRow(const QString& original, const QString& correction) {
  const int row = CorrectValuesListEditor->rowCount();
  CorrectValuesListEditor->insertRow(row);
  CorrectValuesListEditor->setItem(row, 0, new QTableWidgetItem(original));
  CorrectValuesListEditor->setItem(row, 1, new QTableWidgetItem(correction));
}

// The old rows go first, so loading again replaces the list instead of adding to it. FSetModified
// is not called from here.
void TAutoCorrectPage::Load(const QString& fileName) {
  CorrectValuesListEditor->setRowCount(0);
  platform::TIniFile ini;
  ini.LoadFromFile(platform::QStringToFileName(fileName));
  for (const TCorrection& c : LoadCorrections(ini)) AddRow(kRed + c.Original + kEnd, kBlue + c.Correction + kEnd);
}

// The table is the sole store of the pairs; they are read back from the cells without their
// markup. Rows that AddClick made carry no markup until they are edited, and go the same way.
std::vector<TCorrection> TAutoCorrectPage::Rows() const {
  std::vector<TCorrection> rows;
  for (int r = 0; r < CorrectValuesListEditor->rowCount(); ++r)
    rows.push_back({Strip(CorrectValuesListEditor->item(r, 0)->text()),
                    Strip(CorrectValuesListEditor->item(r, 1)->text())});
  return rows;
}

// Writes the pairs and "Count" alone; the states of the check boxes are not part of this. The
// result is that of UpdateFile.
bool TAutoCorrectPage::Save(const QString& fileName) const {
  platform::TIniFile ini(platform::QStringToFileName(fileName));
  SaveCorrections(ini, Rows());
  return ini.UpdateFile();
}

// Shows the selected pair in the edits as plain text. The flag shuts the edit handler while they
// are filled, so that a half-filled pair cannot be written back to the row.
void TAutoCorrectPage::RowSelected() {
  const int row = CorrectValuesListEditor->currentRow();
  if (row < 0) return;
  FAutoCorrectEditable = false;
  AdvEdit1->setText(Strip(CorrectValuesListEditor->item(row, 0)->text()));
  AdvEdit2->setText(Strip(CorrectValuesListEditor->item(row, 1)->text()));
  FAutoCorrectEditable = true;
}

// Takes the pair from the edits, or placeholder words when the typed text is empty, even if a
// replacement was entered. There is no test for duplicates. The new row is selected so that
// further typing changes it.
void TAutoCorrectPage::AddClick() {
  if (!AdvEdit1->text().isEmpty())
    AddRow(AdvEdit1->text(), AdvEdit2->text());
  else
    AddRow("Original", "Replacement");
  CorrectValuesListEditor->selectRow(CorrectValuesListEditor->rowCount() - 1);
  RowSelected();
  if (FSetModified) FSetModified();
}

void TAutoCorrectPage::RemoveClick() {
  const int row = CorrectValuesListEditor->currentRow();
  if (row >= 0) CorrectValuesListEditor->removeRow(row);
  if (FSetModified) FSetModified();
}

// CheckBox5 is left out of the list, or the page could not be enabled again. The style sheet is
// set because the table's background is to show the state too.
void TAutoCorrectPage::EnableChanged() {
  const bool on = CheckBox5->isChecked();
  // The element type is spelled out because the pointers are of different widget classes, from
  // which no common type would be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{FAdd, FRemove, JvXPCheckbox1, CorrectValuesListEditor, AdvEdit1,
                                                    AdvEdit2, FAdvanced, AdvOfficeCheckBox1})
    w->setEnabled(on);
  CorrectValuesListEditor->setStyleSheet(on ? "background: white;" : "background: silver;");
  if (FSetModified) FSetModified();
}

// ---- Auto Complete -----------------------------------------------------------------

TAutoCompletePage::TAutoCompletePage(IDialogs* dialogs, std::function<void()> setModified, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FSetModified(std::move(setModified)),
      FHighlighter(std::make_unique<TSynVBSyn>()) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Title("Auto Complete (CTRL + J)", this));
  JvXPCheckbox2 = new QCheckBox("&Enable Auto Complete", this);
  JvXPCheckbox2->setObjectName("JvXPCheckbox2");
  JvXPCheckbox2->setChecked(true);
  connect(JvXPCheckbox2, &QCheckBox::toggled, this, [this] {
    if (FSetModified) FSetModified();
  });
  layout->addWidget(JvXPCheckbox2);
  AutoCompleteVT = new QTreeWidget(this);
  AutoCompleteVT->setObjectName("AutoCompleteVT");
  AutoCompleteVT->setHeaderLabels({"Key word", "Description"});
  AutoCompleteVT->setColumnWidth(0, 120);
  AutoCompleteVT->setRootIsDecorated(false);
  // Lets eventFilter see the tree's key presses before the tree handles them.
  AutoCompleteVT->installEventFilter(this);
  layout->addWidget(AutoCompleteVT, 1);
  auto* edits = new QGridLayout;
  LabeledEdit3 = new QLineEdit(this);
  LabeledEdit3->setObjectName("LabeledEdit3");
  LabeledEdit4 = new QLineEdit(this);
  LabeledEdit4->setObjectName("LabeledEdit4");
  edits->addWidget(new QLabel("Key word:", this), 0, 0);
  edits->addWidget(LabeledEdit3, 0, 1);
  edits->addWidget(new QLabel("Description:", this), 0, 2);
  edits->addWidget(LabeledEdit4, 0, 3);
  FAdd = new QPushButton("Add", this);
  FRemove = new QPushButton("Remove", this);
  edits->addWidget(FAdd, 0, 4);
  edits->addWidget(FRemove, 0, 5);
  layout->addLayout(edits);
  SynEdit2 = new editor::TSynEdit(this);
  SynEdit2->setObjectName("SynEdit2");
  SynEdit2->SetHighlighter(FHighlighter.get());
  SynEdit2->setMinimumHeight(140);
  layout->addWidget(SynEdit2, 1);
  // Runs for changes made by code as well as by typing; BodyChanged tells them apart by FFilling.
  SynEdit2->OnChange = [this](editor::TCustomSynEdit&) { BodyChanged(); };

  // With no current item the index is -1, for which SelectNode empties the edits and the body
  // editor.
  connect(AutoCompleteVT, &QTreeWidget::currentItemChanged, this, [this] {
    SelectNode(AutoCompleteVT->indexOfTopLevelItem(AutoCompleteVT->currentItem()));
  });
  // Writes a typed key word or description to the tree, which is where Templates reads them.
  // Without a current item the first row takes the text, the same choice BodyChanged makes for
  // bodies; an empty tree takes nothing.
  auto edited = [this](int column, QLineEdit* edit) {
    if (FFilling || !edit->hasFocus()) return;
    QTreeWidgetItem* item = AutoCompleteVT->currentItem();
    if (!item) item = AutoCompleteVT->topLevelItem(0);
    if (!item) return;
    item->setText(column, edit->text());
    if (FSetModified) FSetModified();
  };
  connect(LabeledEdit3, &QLineEdit::textEdited, this, [edited, this] { edited(0, LabeledEdit3); });
  connect(LabeledEdit4, &QLineEdit::textEdited, this, [edited, this] { edited(1, LabeledEdit4); });
  connect(FAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(FRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
}

// The editor is a child widget and is freed by the QWidget destructor, after this class's members,
// FHighlighter among them, are gone. It must therefore drop the highlighter here, and the callback
// into the page before that.
TAutoCompletePage::~TAutoCompletePage() {
  SynEdit2->OnChange = nullptr;
  SynEdit2->SetHighlighter(nullptr);
}

void TAutoCompletePage::Load(const QString& fileName) {
  // A template file is small; one that is no regular file gives none.
  QByteArray text;
  // The limit is 16 * 1048576 = 16777216 bytes. If nothing is read, text stays empty and the page
  // ends up with no templates.
  platform::ReadNamedFile(fileName, text, uint64_t(16) << 20);
  // Held until the editor is emptied below. Otherwise that change could reach BodyChanged, which
  // with no current row would store the empty text over the first template's body.
  FFilling = true;
  AutoCompleteVT->clear();
  FTemplateBodies.clear();
  for (const TCodeTemplate& t : ParseTemplates(text)) {
    // The tree shows the part of the key before the first '=', so "for=x" appears as "for"; a key
    // without '=' is shown whole. Row and body are appended together to keep their indexes equal.
    new QTreeWidgetItem(AutoCompleteVT, {t.KeyWord.section('=', 0, 0), t.Description});
    FTemplateBodies << t.Body;
  }
  LabeledEdit3->clear();
  LabeledEdit4->clear();
  SynEdit2->Lines().SetText("");
  FFilling = false;
}

// Joins row i with body i. A row beyond the end of the body list gets an empty body.
std::vector<TCodeTemplate> TAutoCompletePage::Templates() const {
  std::vector<TCodeTemplate> templates;
  for (int i = 0; i < AutoCompleteVT->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = AutoCompleteVT->topLevelItem(i);
    templates.push_back({item->text(0), item->text(1), i < FTemplateBodies.size() ? FTemplateBodies[i] : QString()});
  }
  return templates;
}

bool TAutoCompletePage::Save(const QString& fileName) const {
  // The file is written anew; with no bodies it stays empty.
  const QByteArray text = FTemplateBodies.isEmpty() ? QByteArray() : WriteTemplates(Templates());
  return platform::WriteFileReplacing(platform::QStringToFileName(fileName),
                                      std::string_view(text.constData(), size_t(text.size())));
}

// An index outside the tree, such as -1, yields a null item and blanks all three fields. FFilling
// keeps this filling from being taken for an edit by the user.
void TAutoCompletePage::SelectNode(int index) {
  QTreeWidgetItem* item = AutoCompleteVT->topLevelItem(index);
  FFilling = true;
  LabeledEdit3->setText(item ? item->text(0) : QString());
  LabeledEdit4->setText(item ? item->text(1) : QString());
  QString body = index >= 0 && index < FTemplateBodies.size() ? FTemplateBodies[index] : QString();
  // The closing CR LF would show as an extra empty line in the editor; StoredBody adds it again
  // when the body is changed.
  if (body.endsWith("\r\n")) body.chop(2);
  SynEdit2->Lines().SetText(A(body));
  FFilling = false;
}

// Stores the editor's text under the current row's index, or under 0 when no row is current. An
// empty list first gets one blank body so that index 0 exists.
void TAutoCompletePage::BodyChanged() {
  if (FFilling) return;
  if (FTemplateBodies.isEmpty()) FTemplateBodies << QString();
  int index = AutoCompleteVT->indexOfTopLevelItem(AutoCompleteVT->currentItem());
  if (index < 0) index = 0;
  if (index >= FTemplateBodies.size()) return;
  FTemplateBodies[index] = StoredBody(AnsiToQString(SynEdit2->GetText()));
  if (FSetModified) FSetModified();
}

// Returning true ends the handling of Insert and Delete, so the tree does not act on them as well.
// Other keys and events go on as usual.
bool TAutoCompletePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AutoCompleteVT && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Insert) {
      AddClick();
      return true;
    }
    if (key == Qt::Key_Delete) {
      RemoveClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Clearing the current item first empties the edits through SelectNode. The row and its body then
// both go to the end, so they share the same index.
void TAutoCompletePage::AddClick() {
  FAdd->setEnabled(false);
  AutoCompleteVT->clearSelection();
  AutoCompleteVT->setCurrentItem(nullptr);
  new QTreeWidgetItem(AutoCompleteVT, {QString(), QString()});
  FTemplateBodies << "{put your code here|}";
  if (FSetModified) FSetModified();
  FAdd->setEnabled(true);
}

// Nothing is deleted without a dialogs object to ask, or unless the answer is yes.
void TAutoCompletePage::RemoveClick() {
  FRemove->setEnabled(false);
  QTreeWidgetItem* item = AutoCompleteVT->currentItem();
  if (item && FDialogs &&
      FDialogs->ConfirmYesNo("Delete selected item?", "Do you want to delete the selected item?",
                             "You are trying to delete auto complete item. If you choose \"Yes\", the item will be "
                             "permanently deleted. Choose \"No\" to leave the item intact.") == idYes) {
    if (FSetModified) FSetModified();
    // The index has to be read while the item still exists. Removing the body at that index lets
    // the later ones move up with their rows: after row 1 of three goes, the former body 2 is body
    // 1. Deleting the item also takes it out of the tree.
    const int index = AutoCompleteVT->indexOfTopLevelItem(item);
    if (!FTemplateBodies.isEmpty() && index < FTemplateBodies.size()) FTemplateBodies.removeAt(index);
    delete item;
  }
  FRemove->setEnabled(true);
}

}  // namespace qb::ide
