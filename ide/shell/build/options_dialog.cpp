/*
 * Builds the Options dialog: a navigation tree beside a stack of eight pages, whose controls are
 * found again by object name and hold most of the settings themselves. RestoreSettings fills the
 * controls from the ini section, StoreSettings writes their state back, and ApplySettings writes
 * the named values together with the scheme, auto-correct, template and tool files. Changes raise
 * FModified, which enables Apply, tells OkClick whether to apply and tells done whether to ask.
 * The files are read and written only once SetIdeFolder has given a folder.
 */
#include "ide/shell/build/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ide/common/dialogs.h"
#include "ide/shell/build/code_templates.h"
#include "ide/editor/view/syn_edit_view.h"
#include "ide/shell/build/colour_schemes.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

// The named values and the form storage's properties share this one section.
constexpr const char* kOptionsSection = "frmOptions2";

// Check boxes whose "Checked" the form storage keeps.
const char* const kStoredChecks[] = {
    "cb_auto_updates", "chbStartPage", "cbCloseWhenFinished", "chbLastProject",
    "AdvOfficeCheckBox2", "AdvOfficeCheckBox3", "AdvOfficeCheckBox4", "AdvOfficeCheckBox5",
    "AdvOfficeCheckBox6", "AdvOfficeCheckBox7", "AdvOfficeCheckBox8", "AdvOfficeCheckBox9",
    "AdvOfficeCheckBox10", "AdvOfficeCheckBox11", "AdvOfficeCheckBox12", "AdvOfficeCheckBox13",
    "AdvOfficeCheckBox14", "AdvOfficeCheckBox15", "AdvOfficeCheckBox16", "AdvOfficeCheckBox17",
    "cbAPB", "advCBBinaryImage", "JvXPCheckbox4", "JvXPCheckbox5", "CheckBox3", "CheckBox4",
    "CheckBox11", "CheckBox12", "CheckBox14", "CheckBox16", "chbEnableCodeComepletition",
    "chkbWildcardCharAllowed"};
// Radio groups and lists whose "ItemIndex" it keeps.
const char* const kStoredRadios[] = {"rgBuildMessages", "AdvOfficeRadioGroup1", "RadioGroup1", "RadioGroupProject",
                                     "rgDebugLayout"};
// The names in these three tables must be object names of controls built below: StoreSettings and
// RestoreSettings use the looked-up pointer without a null test.
const char* const kStoredCombos[] = {"ComboBox3", "ComboBox1"};

// Entries of one Group must stand next to each other, because the constructor opens a new tree
// group whenever the name changes. Page is an index into the page stack.
struct TNavItem {
  const char* Group;
  QString Caption;
  int Page;
};

}  // namespace

// ---------------------------------------------------------------------------

TRadioGroupBox::TRadioGroupBox(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this)) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  // Ids follow the order of the items from 0, which makes a button's id its ItemIndex.
  int id = 0;
  for (const QString& item : items) {
    auto* button = new QRadioButton(item, this);
    FButtons->addButton(button, id++);
    layout->addWidget(button);
  }
}

// Gives -1 while no button is checked.
int TRadioGroupBox::ItemIndex() const { return FButtons->checkedId(); }

// An index without a button, such as -1, clears the choice. An exclusive group refuses to uncheck
// its checked button, so exclusiveness is lifted for that one step.
void TRadioGroupBox::SetItemIndex(int index) {
  if (QAbstractButton* b = FButtons->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = FButtons->checkedButton()) {
    FButtons->setExclusive(false);
    checked->setChecked(false);
    FButtons->setExclusive(true);
  }
}

int TRadioGroupBox::Count() const { return int(FButtons->buttons().size()); }
// An index without a button is ignored here, and gives an empty text in ItemText.
void TRadioGroupBox::SetItemText(int index, const QString& text) {
  if (QAbstractButton* b = FButtons->button(index)) b->setText(text);
}
QString TRadioGroupBox::ItemText(int index) const {
  QAbstractButton* b = FButtons->button(index);
  return b ? b->text() : QString();
}

// ---------------------------------------------------------------------------

TfrmOptions::TfrmOptions(platform::TIniFile& settings, IDialogs* dialogs, QWidget* parent)
    : QDialog(parent), FSettings(settings), FDialogs(dialogs) {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  // Being a function member, the font choice can be replaced from outside. It returns false and
  // leaves the font untouched when the user cancels.
  ChooseEditorFont = [this](QFont& font) {
    // The dialog starts on the font the editor really shows, so that a
    // family missing here does not leave it on an arbitrary style.
    const QFontInfo shown(font);
    QFont start(shown.family());
    start.setPointSizeF(shown.pointSizeF());
    start.setBold(shown.bold());
    start.setItalic(shown.italic());
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, this, QStringLiteral("Editor Font"), QFontDialog::MonospacedFonts);
    if (ok) font = chosen;
    return ok;
  };
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  FNavigation = new QTreeWidget(this);
  FNavigation->setObjectName("InspectorBar2");
  FNavigation->header()->hide();
  FNavigation->setFixedWidth(170);
  body->addWidget(FNavigation);
  FPages = new QStackedWidget(this);
  FPages->setObjectName("PageControl1");
  body->addWidget(FPages, 1);

  const char* const captions[] = {"Editor Colors", "Auto Correct", "Auto Complete", "Settings",
                                  "Tools",         "Output",       "IDE Style",     "PNRA Settings"};
  // The loop index is the page number used by the navigation entries, while the object names count
  // from 1: page 4 is "TabSheet5".
  for (int i = 0; i < 8; ++i) {
    auto* page = new QWidget(FPages);
    page->setObjectName(QString("TabSheet%1").arg(i + 1));
    page->setWindowTitle(captions[i]);
    FPages->addWidget(page);
  }
  // Pages 0 to 2: the colour schemes, the auto-correct list and the
  // templates; page 7 is filled by the screen designer.
  {
    // One callback serves all three editor pages. It reaches FApply through SetModified, so it may
    // run only after the buttons further down have been created.
    auto modified = [this] { SetModified(true); };
    FColorPage = new TColorSchemePage(FDialogs, modified, FPages->widget(0));
    FCorrectPage = new TAutoCorrectPage(modified, FPages->widget(1));
    FCompletePage = new TAutoCompletePage(FDialogs, modified, FPages->widget(2));
    const std::pair<int, QWidget*> editorPages[] = {{0, FColorPage}, {1, FCorrectPage}, {2, FCompletePage}};
    for (const auto& [index, content] : editorPages) {
      auto* layout = new QVBoxLayout(FPages->widget(index));
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(content);
    }
  }
  for (int i : {7}) {
    auto* layout = new QVBoxLayout(FPages->widget(i));
    auto* title = new QLabel(captions[i], FPages->widget(i));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    layout->addStretch(1);
  }
  // The pages have to be complete before the findChildren calls below, which connect just the
  // controls that exist by then.
  BuildSettingsPage(FPages->widget(3));
  BuildToolsPage(FPages->widget(4));
  BuildOutputPage(FPages->widget(5));
  BuildIdePage(FPages->widget(6));

  // The tree's order is not the order of the pages: its first entry leads to page 3, the second to
  // page 0.
  std::vector<TNavItem> items = {{"Editor", "Editor Settings", 3},
                                 {"Editor", "Editor Colors", 0},
                                 {"Editor", "Auto Correct", 1},
                                 {"Editor", "Auto Complete", 2}};
  // All ten entries lead to the same page; a second number, added below, tells which tool its
  // fields show.
  for (int t = 1; t <= 10; ++t) items.push_back({"Tools", QString("Tool %1").arg(t), 4});
  items.push_back({"Output", "Output Settings", 5});
  items.push_back({"IDE", "Settings", 6});
  items.push_back({"IDE", "PNRA Settings", 7});
  QTreeWidgetItem* group = nullptr;
  QString groupName;
  for (const TNavItem& item : items) {
    if (groupName != item.Group) {
      groupName = item.Group;
      group = new QTreeWidgetItem(FNavigation, QStringList(groupName));
      // Enabled without selectable: a group heading cannot become the selected entry.
      group->setFlags(Qt::ItemIsEnabled);
      QFont f = group->font(0);
      f.setBold(true);
      group->setFont(0, f);
      group->setExpanded(true);
    }
    auto* entry = new QTreeWidgetItem(group, QStringList(item.Caption));
    entry->setData(0, Qt::UserRole, item.Page);
    if (item.Page == 7) FPnraItem = entry;
  }
  FNavigation->expandAll();
  // The page itself stays in the stack; only its entry is hidden.
  FPnraItem->setHidden(true);
  // This search has to run while the entries still carry their first captions, since
  // UpdateToolCaption replaces them later. The blank in "Tool " keeps the "Tools" heading out. The
  // number stored here, 0 to 9, is the index into FTools.
  for (QTreeWidgetItem* item : FNavigation->findItems("Tool ", Qt::MatchStartsWith | Qt::MatchRecursive))
    if (item->data(0, Qt::UserRole).toInt() == 4) {
      item->setData(0, Qt::UserRole + 1, int(FToolItems.size()));
      FToolItems << item;
    }
  // UserRole holds the page and UserRole + 1 the tool's index. Headings have neither, so a click
  // on one changes nothing; entries without a tool index only switch the page.
  connect(FNavigation, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const QVariant page = item->data(0, Qt::UserRole);
    if (page.isValid()) FPages->setCurrentIndex(page.toInt());
    const QVariant tool = item->data(0, Qt::UserRole + 1);
    if (tool.isValid()) SelectToolItem(tool.toInt());
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOk = new QPushButton("OK", this);
  FOk->setObjectName("btnOK");
  FApply = new QPushButton("Apply", this);
  FApply->setObjectName("btnApply");
  FCancel = new QPushButton("Cancel", this);
  FCancel->setObjectName("btnCancel");
  for (QPushButton* b : {FOk, FApply, FCancel}) {
    // A button with auto-default becomes the default when it gets the focus. Switched off here, it
    // leaves Enter to OK.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  FOk->setDefault(true);
  outer->addLayout(buttons);
  connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(FApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(FCancel, &QPushButton::clicked, this, [this] { CancelClick(); });

  // Every change of a setting marks the dialog modified.
  for (QCheckBox* box : findChildren<QCheckBox*>())
    connect(box, &QCheckBox::toggled, this, [this] { SetModified(true); });
  // A change of choice toggles two buttons, the old one off and the new one on; reacting to the
  // second alone marks the dialog once.
  for (TRadioGroupBox* group : findChildren<TRadioGroupBox*>())
    connect(group->Buttons(), &QButtonGroup::idToggled, this, [this](int, bool on) {
      if (on) SetModified(true);
    });
  for (QComboBox* combo : findChildren<QComboBox*>())
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { SetModified(true); });
  connect(FInterval, &QSpinBox::valueChanged, this, [this] { SetModified(true); });
  // The style has a flag of its own beside FModified, so that ApplySettings can report a new style
  // without doing so for other changes.
  connect(Combo("ComboBox1"), &QComboBox::currentIndexChanged, this, [this] { FStyleChanged = true; });

  FPages->setCurrentIndex(0);
  SetModified(false);
  resize(760, 560);
}

TfrmOptions::~TfrmOptions() = default;

// The parent must already have a layout, as it is used without a test. The starting state is set
// before the constructor connects the toggled signals, so it does not mark the dialog modified.
QCheckBox* TfrmOptions::AddCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  parent->layout()->addWidget(box);
  return box;
}

// These three give null for an unknown name, and their callers use the result directly. Renaming a
// control therefore means changing its lookups, the tables at the top and the stored keys
// together.
QCheckBox* TfrmOptions::Check(const char* name) const { return findChild<QCheckBox*>(name); }
TRadioGroupBox* TfrmOptions::Radio(const char* name) const { return findChild<TRadioGroupBox*>(name); }
QComboBox* TfrmOptions::Combo(const char* name) const { return findChild<QComboBox*>(name); }

void TfrmOptions::BuildSettingsPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  auto group = [&](const QString& caption, int row, int column) {
    auto* g = new QGroupBox(caption, page);
    // The layout attaches itself to the group box through its parent argument; AddCheck depends on
    // its being there.
    new QVBoxLayout(g);
    grid->addWidget(g, row, column);
    return g;
  };
  auto* comment = new TRadioGroupBox("AdvOfficeRadioGroup1", "Comment &style", {"' (single line)", "// (single line)"}, page);
  comment->SetItemText(0, "'");
  comment->SetItemIndex(0);
  grid->addWidget(comment, 0, 0);

  QGroupBox* advanced = group("Advanced Editor Options", 0, 1);
  auto* options = new QPushButton("Open options dialog", advanced);
  options->setObjectName("AdvGlowButton12");
  connect(options, &QPushButton::clicked, this, &TfrmOptions::OpenEditorOptions);
  advanced->layout()->addWidget(options);

  QGroupBox* folding = group("Code Folding", 1, 0);
  QCheckBox* fold = AddCheck(folding, "AdvOfficeCheckBox10", "Enable code folding", true);
  QCheckBox* guides = AddCheck(folding, "AdvOfficeCheckBox11", "Show Indent Guides", false);
  // Switching folding off clears the indent guides as well. Switching it on again only enables
  // their box, which then stays unchecked until the user or a restore sets it.
  connect(fold, &QCheckBox::toggled, this, [guides](bool on) {
    if (!on) guides->setChecked(false);
    guides->setEnabled(on);
  });

  QGroupBox* completion = group("Code Completition", 1, 1);
  const QString hint = "Allows use * as wildcard in CTRL+SPACE search string";
  AddCheck(completion, "chkbWildcardCharAllowed", " Allow &wildcard character \"*\"  ", true)->setToolTip(hint);
  AddCheck(completion, "chbEnableCodeComepletition", "Enable Code Completition", true)->setToolTip(hint);

  QGroupBox* autoSave = group("&Auto Save", 2, 0);
  QCheckBox* save = AddCheck(autoSave, "CheckBox11", "&Enable Auto Save", true);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel("&Timeout Interval:", autoSave);
  FInterval = new QSpinBox(autoSave);
  FInterval->setObjectName("JvSpinEdit1");
  // The spin box forces values into this range, so a stored 0 comes back as 1 and a stored 90 as
  // 60.
  FInterval->setRange(1, 60);
  FInterval->setValue(3);
  label->setBuddy(FInterval);
  row->addWidget(label);
  row->addWidget(FInterval);
  row->addWidget(new QLabel("minutes", autoSave));
  row->addStretch(1);
  // layout() returns the base class, which has no addLayout. The cast holds because the group
  // helper above creates a QVBoxLayout.
  static_cast<QVBoxLayout*>(autoSave->layout())->addLayout(row);
  // The connection acts on changes only; RestoreNamedValues sets the enabled state separately from
  // its own stored key.
  connect(save, &QCheckBox::toggled, FInterval, &QWidget::setEnabled);

  QGroupBox* editors = group("Editors", 2, 1);
  AddCheck(editors, "CheckBox3", "Restore &All Opened Files", false);
  AddCheck(editors, "CheckBox4", "Save &Breakpoints", false);
  AddCheck(editors, "CheckBox16", "Save Book&marks", false);

  QGroupBox* highlighter = group("&Highlighter", 3, 0);
  AddCheck(highlighter, "CheckBox12", "Highlight &begin..end pairs", true);
  AddCheck(highlighter, "CheckBox14", "Highlight b&rackets", true);

  QGroupBox* spelling = group("Spelling", 3, 1);
  QCheckBox* spell = AddCheck(spelling, "JvXPCheckbox4", "Check Spelling", true);
  QCheckBox* caseSensitive = AddCheck(spelling, "JvXPCheckbox5", "Case Sensitive", false);
  // Hidden but still created, because the stored names and RestoreNamedValues look this box up.
  caseSensitive->setVisible(false);
  connect(spell, &QCheckBox::toggled, caseSensitive, &QWidget::setEnabled);

  grid->addWidget(new TRadioGroupBox("RadioGroup1", "If Opened Source File Is Externally Modified",
                                     {"&Prompt for action", "&Reload file, but do not prompt",
                                      "&Ignore externally made changes"},
                                     page),
                  4, 0);
  grid->addWidget(new TRadioGroupBox("RadioGroupProject", "If Opened Project File Is Externally Modified",
                                     {"&Prompt for action", "&Ignore externally made changes"}, page),
                  4, 1);
  // The lookup by name works during construction because the page already belongs to the dialog's
  // stack.
  Radio("RadioGroup1")->SetItemIndex(0);
  Radio("RadioGroupProject")->SetItemIndex(0);
  grid->setRowStretch(5, 1);
}

void TfrmOptions::BuildOutputPage(QWidget* page) {
  auto* layout = new QHBoxLayout(page);
  auto* output = new QGroupBox("Output Settings", page);
  new QVBoxLayout(output);
  layout->addWidget(output);
  QCheckBox* asmFile = AddCheck(output, "AdvOfficeCheckBox2", "Generate ASM file", true);
  QCheckBox* hex = AddCheck(output, "AdvOfficeCheckBox3", "Include HEX opcodes", true);
  QCheckBox* constants = AddCheck(output, "AdvOfficeCheckBox4", "Include ROM constants", true);
  QCheckBox* addresses = AddCheck(output, "AdvOfficeCheckBox5", "Include ROM Addresses", true);
  AddCheck(output, "AdvOfficeCheckBox6", "Generate list file", true);
  AddCheck(output, "AdvOfficeCheckBox7", "Include debug info", true);
  AddCheck(output, "AdvOfficeCheckBox8", "Include source lines in output files", false);
  static_cast<QVBoxLayout*>(output->layout())->addStretch(1);
  // The three boxes follow in both directions: switching ASM output on checks them even if the
  // user had cleared one before. Afterwards they can still be changed one by one.
  connect(asmFile, &QCheckBox::toggled, this, [=](bool on) {
    for (QCheckBox* b : {hex, constants, addresses}) b->setChecked(on);
  });

  auto* compiler = new QGroupBox("Compiler", page);
  new QVBoxLayout(compiler);
  layout->addWidget(compiler);
  auto* levelRow = new QHBoxLayout;
  auto* levelLabel = new QLabel("Optimization level:", compiler);
  auto* level = new QComboBox(compiler);
  level->setObjectName("ComboBox3");
  // The position in this list is the level itself: BuildOptions passes the index on, so the
  // entries must stay in order from 0.
  level->addItems({"Zero", "One", "Two", "Three", "Four", "Five"});
  // "Three" is the level qbavr uses without an -O option.
  level->setCurrentIndex(3);
  levelLabel->setBuddy(level);
  levelRow->addWidget(levelLabel);
  levelRow->addWidget(level, 1);
  static_cast<QVBoxLayout*>(compiler->layout())->addLayout(levelRow);
  // The hidden boxes of this group still take part in BuildOptions and in storing.
  // ApplyStartupState makes this one and the SSA box visible.
  AddCheck(compiler, "AdvOfficeCheckBox9", "Generate COFF file", false)->setVisible(false);
  AddCheck(compiler, "AdvOfficeCheckBox15", "Long HEX format", false);
  AddCheck(compiler, "AdvOfficeCheckBox16", "Enable SSA optimization", false)->setVisible(false);
  AddCheck(compiler, "advCBBinaryImage", "Generate BIN image file", false);
  AddCheck(compiler, "AdvOfficeCheckBox12", "Case sensitive", true)->setEnabled(false);
  AddCheck(compiler, "AdvOfficeCheckBox13", "Dynamic link for string literals", true);
  // "Build all files as library" is always on and not offered to the user;
  // "Always build all files in project" takes its place.
  AddCheck(compiler, "AdvOfficeCheckBox14", "Build all files as library", true)->setVisible(false);
  AddCheck(compiler, "AdvOfficeCheckBox17", "Always build all files in project", false);
  AddCheck(compiler, "cbAPB", "ANSI Pack BitFields", false);
  static_cast<QVBoxLayout*>(compiler->layout())->addStretch(1);
}

void TfrmOptions::BuildIdePage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* styleGroup = new QGroupBox("IDE Style", page);
  auto* styleRow = new QHBoxLayout(styleGroup);
  auto* styleLabel = new QLabel("Style:", styleGroup);
  // The box stays empty here; showEvent fills it from StyleItems.
  auto* style = new QComboBox(styleGroup);
  style->setObjectName("ComboBox1");
  styleLabel->setBuddy(style);
  styleRow->addWidget(styleLabel);
  styleRow->addWidget(style, 1);
  layout->addWidget(styleGroup);
  auto* updates = new QGroupBox("Automatic Updates", page);
  new QVBoxLayout(updates);
  AddCheck(updates, "cb_auto_updates", "Enable automatic updates", true);
  layout->addWidget(updates);
  auto* messages = new TRadioGroupBox("rgBuildMessages", "Build Messages", {"Always show on build", "Use layout setup"}, page);
  // The order of the items carries meaning: BuildOptions takes index 0 as "always show".
  messages->SetItemIndex(1);
  layout->addWidget(messages);
  auto* debug = new TRadioGroupBox("rgDebugLayout", "Debug Layout", {"Use \"Debug Layout\"", "Use current layout"}, page);
  // Here too index 0 is the tested one: UseDebugLayout is true for the first item.
  debug->SetItemIndex(0);
  layout->addWidget(debug);
  auto* start = new QGroupBox("Start Page", page);
  new QVBoxLayout(start);
  AddCheck(start, "chbStartPage", "Show Page On Startup", true);
  layout->addWidget(start);
  auto* last = new QGroupBox("Last project", page);
  new QVBoxLayout(last);
  AddCheck(last, "chbLastProject", "Load Last Project On Startup", true);
  layout->addWidget(last);
  layout->addStretch(1);
}

void TfrmOptions::BuildToolsPage(QWidget* page) {
  // The tool list fields come with the external tools; the programmer's
  // group is here already.
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel("Tools", page);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title);
  auto* fields = new QGridLayout;
  LabeledEdit1 = new QLineEdit(page);
  LabeledEdit1->setObjectName("LabeledEdit1");
  AdvFileNameEdit1 = new QLineEdit(page);
  AdvFileNameEdit1->setObjectName("AdvFileNameEdit1");
  AdvFileNameEdit1->setPlaceholderText("Press button to open file dialog");
  auto* browse = new QPushButton("...", page);
  browse->setObjectName("AdvFileNameEdit1Button");
  browse->setAutoDefault(false);
  LabeledEdit2 = new QLineEdit(page);
  LabeledEdit2->setObjectName("LabeledEdit2");
  ColumnComboBox1 = new QComboBox(page);
  ColumnComboBox1->setObjectName("ColumnComboBox1");
  // The entry shows name and description together, while the bare name goes into the item's data,
  // where InsertMacro picks it up.
  for (const TToolMacro& m : ToolMacros())
    ColumnComboBox1->addItem(QString("%1    %2").arg(m.Name, m.Description), QString(m.Name));
  ColumnComboBox1->setCurrentIndex(0);
  ColumnComboBox1->setToolTip(ToolMacros().front().Description);
  auto* insert = new QPushButton("Insert", page);
  insert->setObjectName("AdvGlowButton10");
  insert->setToolTip("Insert macro in parameters box.\nYou can insert as many macros as you wish.");
  insert->setAutoDefault(false);
  ComboBox2 = new QComboBox(page);
  ComboBox2->setObjectName("ComboBox2");
  // The blank first entry stands for "no shortcut": its text gives code 0, and ClearToolFields
  // selects it by index 0.
  ComboBox2->addItem(QString());
  ComboBox2->addItems(ToolShortcutTexts());
  auto* clear = new QPushButton("Clear all fields", page);
  clear->setObjectName("AdvGlowButton11");
  clear->setAutoDefault(false);
  fields->addWidget(new QLabel("Tool Name:", page), 0, 0);
  fields->addWidget(LabeledEdit1, 0, 1, 1, 2);
  fields->addWidget(new QLabel("File Name:", page), 1, 0);
  fields->addWidget(AdvFileNameEdit1, 1, 1);
  fields->addWidget(browse, 1, 2);
  fields->addWidget(new QLabel("Parameters:", page), 2, 0);
  fields->addWidget(LabeledEdit2, 2, 1, 1, 2);
  fields->addWidget(ColumnComboBox1, 3, 1);
  fields->addWidget(insert, 3, 2);
  fields->addWidget(new QLabel("Shortcut:", page), 4, 0);
  fields->addWidget(ComboBox2, 4, 1);
  fields->addWidget(clear, 5, 1);
  layout->addLayout(fields);
  // An edit in any of these fields goes through ToolEdited straight into the tool table, without
  // waiting for Apply.
  for (QLineEdit* edit : {LabeledEdit1, AdvFileNameEdit1, LabeledEdit2})
    connect(edit, &QLineEdit::textChanged, this, [this] { ToolEdited(); });
  connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { ToolEdited(); });
  connect(ColumnComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when nothing is selected, so it is checked before it is used in the macro
    // list.
    if (index >= 0 && index < int(ToolMacros().size())) ColumnComboBox1->setToolTip(ToolMacros()[size_t(index)].Description);
  });
  connect(insert, &QPushButton::clicked, this, [this] { InsertMacro(); });
  connect(clear, &QPushButton::clicked, this, [this] { ClearToolFields(); });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, "File Name:", AdvFileNameEdit1->text());
    // An empty name means the file dialog was cancelled; the field then keeps its text.
    if (!file.isEmpty()) AdvFileNameEdit1->setText(file);
  });
  auto* programmer = new QGroupBox(page);
  programmer->setObjectName("gbPICFlash");
  programmer->setTitle("Branwick Options");
  new QVBoxLayout(programmer);
  AddCheck(programmer, "cbCloseWhenFinished", "Close when finished", false);
  layout->addWidget(programmer);
  layout->addStretch(1);
}

// ---------------------------------------------------------------------------

TBuildOptions TfrmOptions::BuildOptions() const {
  // The values are read from the controls at the time of the call, so a change counts here even
  // before Apply.
  TBuildOptions o;
  o.GenerateAsm = Check("AdvOfficeCheckBox2")->isChecked();
  o.IncludeHexOpcodes = Check("AdvOfficeCheckBox3")->isChecked();
  o.IncludeRomConstants = Check("AdvOfficeCheckBox4")->isChecked();
  o.IncludeRomAddresses = Check("AdvOfficeCheckBox5")->isChecked();
  o.GenerateList = Check("AdvOfficeCheckBox6")->isChecked();
  o.IncludeDebugInfo = Check("AdvOfficeCheckBox7")->isChecked();
  o.IncludeSourceLines = Check("AdvOfficeCheckBox8")->isChecked();
  o.OptimizationLevel = Combo("ComboBox3")->currentIndex();
  o.GenerateCoff = Check("AdvOfficeCheckBox9")->isChecked();
  o.LongHexFormat = Check("AdvOfficeCheckBox15")->isChecked();
  o.EnableSsa = Check("AdvOfficeCheckBox16")->isChecked();
  o.DynamicLinkStrings = Check("AdvOfficeCheckBox13")->isChecked();
  o.BuildAllAsLibrary = Check("AdvOfficeCheckBox14")->isChecked();
  o.AlwaysBuildAll = Check("AdvOfficeCheckBox17")->isChecked();
  // A group with no choice has index -1 and therefore gives false here.
  o.AlwaysShowMessages = Radio("rgBuildMessages")->ItemIndex() == 0;
  o.CloseWhenFinished = CloseWhenFinished();
  return o;
}

bool TfrmOptions::CloseWhenFinished() const { return Check("cbCloseWhenFinished")->isChecked(); }
bool TfrmOptions::LoadLastProject() const { return Check("chbLastProject")->isChecked(); }
bool TfrmOptions::ShowStartPage() const { return Check("chbStartPage")->isChecked(); }
bool TfrmOptions::AutoSaveEnabled() const { return Check("CheckBox11")->isChecked(); }
int TfrmOptions::AutoSaveMinutes() const { return FInterval->value(); }
bool TfrmOptions::UseDebugLayout() const { return Radio("rgDebugLayout")->ItemIndex() == 0; }

// FModified and the Apply button change together; setting the flag directly would leave the button
// out of step.
void TfrmOptions::SetModified(bool flag) {
  FModified = flag;
  FApply->setEnabled(flag);
}

// The scheme is saved first because its name, taken over right after, is written to the settings
// below. Without a folder the file part is skipped and the settings are still written, with the
// scheme name last read.
void TfrmOptions::ApplySettings() {
  if (!FIdeFolder.empty()) {
    // The scheme, then the auto-correct list and the templates, then the
    // tools.
    FColorPage->SaveScheme();
    // The scheme's name is its file's name.
    if (!FColorPage->SchemeName().isEmpty()) FSchemeName = platform::QStringToFileName(FColorPage->SchemeName());
    FCorrectPage->Save(QString::fromStdString(FIdeFolder) + "autocorrect.ini");
    FCompletePage->Save(QString::fromStdString(FIdeFolder) + "AutoComplete.ini");
    SaveTools();
  }
  FSettings.WriteString(kOptionsSection, "cbColorScheme_ItemIndex", FSchemeName);
  auto checked = [&](const char* key, const char* box) { FSettings.WriteBool(kOptionsSection, key, Check(box)->isChecked()); };
  FSettings.WriteInteger(kOptionsSection, "rgDebugLayout", Radio("rgDebugLayout")->ItemIndex());
  for (const char* box : {"CheckBox3", "CheckBox4", "CheckBox16", "CheckBox11", "CheckBox12", "CheckBox14"})
    checked(box, box);
  // The key is spelled differently from the object name: "jvXPCheckBox4" against "JvXPCheckbox4".
  // RestoreNamedValues reads the same spelling, so the two places must change together.
  checked("jvXPCheckBox4", "JvXPCheckbox4");
  FSettings.WriteBool(kOptionsSection, "jvXPCheckBox5_checked", false);
  FSettings.WriteBool(kOptionsSection, "jvXPCheckBox5_enabled", Check("JvXPCheckbox5")->isEnabled());
  FSettings.WriteBool(kOptionsSection, "jvSpinEdit1_enabled", FInterval->isEnabled());
  FSettings.WriteInteger(kOptionsSection, "jvSpinEdit1_value", FInterval->value());
  for (const char* group : {"RadioGroup1", "RadioGroupProject", "AdvOfficeRadioGroup1"})
    FSettings.WriteInteger(kOptionsSection, group, Radio(group)->ItemIndex());
  for (const char* box : {"chbStartPage", "chkbWildcardCharAllowed", "chbEnableCodeComepletition"})
    checked(box, box);
  // The flag is cleared even when no callback is set, so a handler given later does not hear of an
  // old change.
  if (FStyleChanged) {
    if (OnStyleChanged) OnStyleChanged(Combo("ComboBox1")->currentIndex());
    FStyleChanged = false;
  }
  SetModified(false);
}

// Takes the controls as they stand and writes them as properties under their object names, in
// addition to a few named values. The page index goes in as well, so that RestoreSettings can
// return to the same page.
void TfrmOptions::StoreSettings() {
  platform::TFormStorage storage(FSettings, kOptionsSection);
  storage.WriteInteger("PageControl1", "TabIndex", FPages->currentIndex());
  for (const char* name : kStoredRadios) storage.WriteInteger(name, "ItemIndex", Radio(name)->ItemIndex());
  for (const char* name : kStoredCombos) storage.WriteInteger(name, "ItemIndex", Combo(name)->currentIndex());
  for (const char* name : kStoredChecks) storage.WriteBool(name, "Checked", Check(name)->isChecked());
  FSettings.WriteString(kOptionsSection, "cbColorScheme_ItemIndex", FSchemeName);
  FSettings.WriteBool(kOptionsSection, "jvSpinEdit1_enabled", FInterval->isEnabled());
  FSettings.WriteInteger(kOptionsSection, "jvSpinEdit1_value", FInterval->value());
  // The font key is written only once a font has been chosen or restored; until then the setting
  // is left alone.
  if (FEditorFont) FSettings.WriteString(kOptionsSection, "SynEdit1_Font", platform::QStringToAnsi(FEditorFont->toString()));
}

// The font chosen earlier comes first, then the one the sample shows, then Courier New. If the
// user cancels, neither the sample nor the modified flag changes.
void TfrmOptions::OpenEditorOptions() {
  editor::TSynEdit* sample = FColorPage ? FColorPage->Sample() : nullptr;
  QFont font = FEditorFont ? *FEditorFont : sample ? sample->EditorFont() : QFont(QStringLiteral("Courier New"));
  if (!ChooseEditorFont || !ChooseEditorFont(font)) return;
  FEditorFont = font;
  if (sample) sample->SetEditorFont(font);
  SetModified(true);
}

void TfrmOptions::RestoreSettings() {
  // Setting controls fires the same signals as user input and would mark the dialog modified, so
  // the flag is remembered here and put back at the end.
  const bool modified = FModified;
  platform::TFormStorage storage(FSettings, kOptionsSection);
  // The named values first; the stored properties, when present, hold the
  // controls' latest state and win.
  RestoreNamedValues();
  const int page = storage.ReadInteger("PageControl1", "TabIndex", FPages->currentIndex());
  // A stored page outside the stack is ignored and the current page stays.
  if (page >= 0 && page < FPages->count()) FPages->setCurrentIndex(page);
  // The fallback is the index the group has now, so a missing property keeps what
  // RestoreNamedValues has just set.
  for (const char* name : kStoredRadios) Radio(name)->SetItemIndex(storage.ReadInteger(name, "ItemIndex", Radio(name)->ItemIndex()));
  for (const char* name : kStoredCombos) {
    QComboBox* combo = Combo(name);
    const int index = storage.ReadInteger(name, "ItemIndex", combo->currentIndex());
    // -1 is allowed and means no selection. An index past the end is ignored, for example while
    // the style box has no entries yet.
    if (index >= -1 && index < combo->count()) combo->setCurrentIndex(index);
  }
  // The order of the table matters: toggling AdvOfficeCheckBox2 sets boxes 3, 4 and 5, and their
  // own values follow later in the table and replace that. In the same way AdvOfficeCheckBox10
  // comes before the guides box that it controls.
  for (const char* name : kStoredChecks) Check(name)->setChecked(storage.ReadBool(name, "Checked", Check(name)->isChecked()));
  // "Case Sensitive" starts unchecked whatever was stored.
  Check("JvXPCheckbox5")->setChecked(false);
  QFont font;
  const std::string storedFont = FSettings.ReadString(kOptionsSection, "SynEdit1_Font", "");
  // A text that QFont cannot parse is dropped and the editor font stays as it was.
  if (!storedFont.empty() && font.fromString(platform::AnsiToQString(storedFont))) {
    FEditorFont = font;
    if (FColorPage && FColorPage->Sample()) FColorPage->Sample()->SetEditorFont(font);
  }
  // Restoring ComboBox1 above may have raised this flag although the user changed no style.
  FStyleChanged = false;
  SetModified(modified);
}

// Missing keys take the fallbacks given here, not the values the pages were built with: CheckBox4
// is built unchecked but becomes checked, and RadioGroup1 goes from 0 to 1.
void TfrmOptions::RestoreNamedValues() {
  FSchemeName = FSettings.ReadString(kOptionsSection, "cbColorScheme_ItemIndex", "quorDream");
  Radio("rgDebugLayout")->SetItemIndex(FSettings.ReadInteger(kOptionsSection, "rgDebugLayout", 0));
  const std::pair<const char*, bool> boxes[] = {{"CheckBox3", false}, {"CheckBox4", true},  {"CheckBox16", true},
                                                {"CheckBox11", true}, {"CheckBox12", true}, {"CheckBox14", true}};
  for (const auto& [name, fallback] : boxes) Check(name)->setChecked(FSettings.ReadBool(kOptionsSection, name, fallback));
  Check("CheckBox12")->setEnabled(true);
  Check("CheckBox12")->setVisible(true);
  Check("JvXPCheckbox4")->setChecked(FSettings.ReadBool(kOptionsSection, "jvXPCheckBox4", true));
  Check("JvXPCheckbox5")->setChecked(false);
  // Has to follow the JvXPCheckbox4 line, whose toggle enables or disables this box as well.
  Check("JvXPCheckbox5")->setEnabled(FSettings.ReadBool(kOptionsSection, "jvXPCheckBox5_enabled", false));
  // Likewise after CheckBox11 in the loop above, whose toggle also switches the spin box.
  FInterval->setEnabled(FSettings.ReadBool(kOptionsSection, "jvSpinEdit1_enabled", true));
  FInterval->setValue(FSettings.ReadInteger(kOptionsSection, "jvSpinEdit1_value", 3));
  Radio("RadioGroup1")->SetItemIndex(FSettings.ReadInteger(kOptionsSection, "RadioGroup1", 1));
  Radio("RadioGroupProject")->SetItemIndex(FSettings.ReadInteger(kOptionsSection, "RadioGroupProject", 1));
  Radio("AdvOfficeRadioGroup1")->SetItemIndex(FSettings.ReadInteger(kOptionsSection, "AdvOfficeRadioGroup1", 0));
}

// Shows the two boxes that BuildOutputPage hides and locks two others. The BIN box keeps its check
// mark, whereas cbAPB is cleared, which marks the dialog modified if it was checked.
void TfrmOptions::ApplyStartupState() {
  Check("AdvOfficeCheckBox9")->setVisible(true);
  Check("AdvOfficeCheckBox16")->setVisible(true);
  Check("advCBBinaryImage")->setEnabled(false);
  Check("cbAPB")->setEnabled(false);
  Check("cbAPB")->setChecked(false);
}

// Headings have no page and are passed over; the first entry with one wins, and an unknown caption
// changes nothing. setCurrentItem does not send itemClicked, so the page is switched here
// explicitly, and the tool fields do not follow.
void TfrmOptions::SelectItem(const QString& caption) {
  const auto found = FNavigation->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  for (QTreeWidgetItem* item : found) {
    const QVariant page = item->data(0, Qt::UserRole);
    if (!page.isValid()) continue;
    FNavigation->setCurrentItem(item);
    FPages->setCurrentIndex(page.toInt());
    return;
  }
}

void TfrmOptions::ShowOutputPage() { SelectItem("Output Settings"); }
int TfrmOptions::CurrentPage() const { return FPages->currentIndex(); }

void TfrmOptions::showEvent(QShowEvent* event) {
  if (StyleItems) {
    QComboBox* style = Combo("ComboBox1");
    // Refilling the box would otherwise send index changes and mark both the dialog and the style
    // as changed.
    const QSignalBlocker block(style);
    style->clear();
    style->addItems(StyleItems());
    // Without StyleIndex the box shows no selection.
    style->setCurrentIndex(StyleIndex ? StyleIndex() : -1);
  }
  // The scheme, the auto-correct list and the templates are read again at each showing. Loading
  // may touch connected controls, so both flags are cleared afterwards.
  LoadEditorSettings();
  FStyleChanged = false;
  SetModified(false);
  QDialog::showEvent(event);
}

void TfrmOptions::OkClick() {
  if (FModified) {
    // Applying clears FModified, so done does not ask about changes that have just been applied.
    ApplySettings();
    done(QDialog::Accepted);
  } else {
    // Nothing changed: the caller re-applies nothing.
    done(QDialog::Rejected);
  }
}

// Leaves the dialog open, so the host learns of the new settings through the callback and not
// through a dialog result.
void TfrmOptions::ApplyClick() {
  ApplySettings();
  if (OnApplyOptions) OnApplyOptions();
}

void TfrmOptions::CancelClick() {
  SetModified(false);
  // ToolEdited has already written the user's edits into FTools, so the tools are read from their
  // file again.
  LoadTools();
  done(QDialog::Rejected);
}

// OK and Cancel end here, and so does Escape, because QDialog's reject also calls done. Changes
// still marked at this point lead to the question. Without FDialogs nothing is asked and nothing
// is applied.
void TfrmOptions::done(int result) {
  StoreSettings();
  if (FModified && FDialogs != nullptr) {
    const int answer = FDialogs->ConfirmYesNo(
        "Apply changes?", "Do you want to apply changes?",
        "Choose \"Yes\" for changes to take effect. Choose \"No\" to ignore the changes.");
    if (answer == idYes) ApplySettings();
  }
  // Comes before RestoreSettings, which puts back whatever flag it finds.
  SetModified(false);
  RestoreSettings();
  QDialog::done(result);
}

// ---- the external tools and the editor pages -----------------------------------

void TfrmOptions::SetIdeFolder(const std::string& folder) {
  FIdeFolder = folder;
  // File names are appended directly, so the slash has to be there: "/home/u/ide" becomes
  // "/home/u/ide/". An empty folder stays empty, since that is the sign for "no files".
  if (!FIdeFolder.empty() && FIdeFolder.back() != '/') FIdeFolder += '/';
  // The tools are not part of this call; LoadTools reads them separately.
  LoadEditorSettings();
  SetModified(false);
}

void TfrmOptions::LoadEditorSettings() {
  if (FIdeFolder.empty()) return;
  const QString folder = QString::fromStdString(FIdeFolder);
  // The name is read from the settings again, so a scheme picked but not applied is forgotten. It
  // is kept as file-name bytes and converted for the list.
  FSchemeName = FSettings.ReadString(kOptionsSection, "cbColorScheme_ItemIndex", "quorDream");
  FColorPage->LoadEditorSettings(folder, platform::FileNameToQString(FSchemeName));
  FCorrectPage->Load(folder + "autocorrect.ini");
  FCompletePage->Load(folder + "AutoComplete.ini");
  SetModified(false);
}

// False means that a tools file exists but is damaged; an empty folder or a missing file counts as
// success. A damaged file leaves FTools as it was, and the captions and fields are refreshed in
// either case.
bool TfrmOptions::LoadTools() {
  bool ok = true;
  if (!FIdeFolder.empty()) {
    const QString file = platform::FileNameToQString(FIdeFolder + "tools.ini");
    if (platform::FileNameKind(file) != platform::TFileNameKind::None) {
      // One that cannot be read (or is no regular file) counts as damaged.
      QByteArray bytes;
      // The limit passed is 16 << 20 = 16777216 bytes. A failed read is replaced by a single zero
      // byte, so that the one test below catches both cases.
      if (!platform::ReadNamedFile(file, bytes, uint64_t(16) << 20)) bytes = QByteArray("\0", 1);
      ok = !bytes.contains('\0');
      if (ok) {
        platform::TIniFile ini;
        ini.LoadFromText(std::string_view(bytes.constData(), size_t(bytes.size())));
        LoadToolList(ini, FTools);
      }
    }
  }
  for (int i = 0; i < kToolCount; ++i) UpdateToolCaption(i);
  SelectToolItem(FCurrentToolIndex);
  return ok;
}

void TfrmOptions::SaveTools() {
  if (FIdeFolder.empty()) return;
  platform::TIniFile ini(FIdeFolder + "tools.ini");
  // All ten tools are written, not just the edited one, so FTools must have been loaded before, or
  // blank entries would replace the stored ones.
  SaveToolList(ini, FTools);
  ini.UpdateFile();
}

// Gives null outside the list; both callers test for it.
QTreeWidgetItem* TfrmOptions::ToolItem(int index) const {
  return index >= 0 && index < FToolItems.size() ? FToolItems[index] : nullptr;
}

void TfrmOptions::UpdateToolCaption(int index) {
  if (QTreeWidgetItem* item = ToolItem(index)) {
    item->setText(0, ToolCaption(FTools[size_t(index)], index));
    // UserRole + 2 carries the tool's program; UserRole and UserRole + 1 are already taken by the
    // page and the tool index.
    item->setData(0, Qt::UserRole + 2, FTools[size_t(index)].FileName);
  }
}

// FLoading has to be set before the first field changes. Otherwise the first setText would run
// ToolEdited, which copies all the fields and would put the previous tool's program and parameters
// into the new one.
void TfrmOptions::SelectToolItem(int index) {
  if (index < 0 || index >= kToolCount) return;
  FLoading = true;
  const TTool& tool = FTools[size_t(index)];
  FCurrentToolIndex = index;
  // The field shows the tree's caption, so a tool without a name appears under its substitute,
  // such as "Tool0" for index 0.
  LabeledEdit1->setText(ToolItem(index) ? ToolItem(index)->text(0) : tool.Name);
  AdvFileNameEdit1->setText(tool.FileName);
  LabeledEdit2->setText(tool.Parameters);
  // Code 0 gives an empty text, which matches the blank first entry.
  ComboBox2->setCurrentText(ShortCutToText(tool.ShortCut));
  if (ComboBox2->findText(ShortCutToText(tool.ShortCut)) >= 0)
    ComboBox2->setCurrentIndex(ComboBox2->findText(ShortCutToText(tool.ShortCut)));
  FLoading = false;
}

// All four fields are copied whichever one changed. A shortcut text that is not in the list
// becomes 0.
void TfrmOptions::ToolEdited() {
  if (FLoading) return;
  TTool& tool = FTools[size_t(FCurrentToolIndex)];
  tool.Name = LabeledEdit1->text();
  tool.FileName = AdvFileNameEdit1->text();
  tool.Parameters = LabeledEdit2->text();
  tool.ShortCut = ShortCutFromText(ComboBox2->currentText());
  UpdateToolCaption(FCurrentToolIndex);
  SetModified(true);
}

void TfrmOptions::InsertMacro() {
  // The blank makes the macro an argument of its own: "-v" becomes "-v %ROW". In an empty field it
  // is a leading blank, which SplitToolParameters drops. Setting the text runs ToolEdited, so the
  // tool is updated without a further call.
  LabeledEdit2->setText(LabeledEdit2->text() + " " + ColumnComboBox1->currentData().toString());
  LabeledEdit2->setFocus();
}

// There is no direct access to FTools: the fields' change signals run ToolEdited, which empties
// the entry step by step. With the name gone, the caption of tool 3 falls back to "Tool3".
void TfrmOptions::ClearToolFields() {
  LabeledEdit1->clear();
  LabeledEdit2->clear();
  ComboBox2->setCurrentIndex(0);
  AdvFileNameEdit1->clear();
}

// The value goes into the settings at once, without waiting for Apply. A real change of the box
// also marks the dialog modified through its toggled signal.
void TfrmOptions::SetShowStartPage(bool on) {
  Check("chbStartPage")->setChecked(on);
  FSettings.WriteBool(kOptionsSection, "chbStartPage", on);
}

}  // namespace qb::ide
