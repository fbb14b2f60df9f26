/*
 * Edits the editor's colour schemes, one ".col" ini file per scheme in a folder, with a sample
 * program as live preview. LoadEditorSettings must come first: it sets the folder, lists the
 * schemes and loads one. LoadScheme fills the highlighter and the boxes from the file; from then
 * on the boxes write to the highlighter and to the preview editor, which share the same
 * attributes. SaveScheme writes the highlighter and the remaining boxes back. FLoading marks boxes
 * being set by code, because their change handlers fire then too.
 */
#include "ide/shell/build/colour_schemes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "compiler/frontend/scanner.h"
#include "ide/common/dialogs.h"
#include "ide/editor/view/syn_edit_view.h"
#include "ide/editor/view/view_colors.h"
#include "platform/ini.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/synhighlighter.h"

namespace qb::ide {

namespace {

using platform::TColor;

// Every element of the highlighter appears in this program.
constexpr const char* kSampleProgram =
    "#IFDEF ATMEGA328P\r\n"
    "' Reads a sensor and shows its value. Data sheet: http://www.orventa.example/sensor\r\n"
    "' ac:ReadSensor opens the routine, img://board.png shows the wiring\r\n"
    "#ENDIF\r\n"
    "program sensor\r\n"
    "\r\n"
    "sub function ReadSensor(dim channel as byte) as word\r\n"
    "  dim raw as word\r\n"
    "  dim scale as float\r\n"
    "  raw = $03FF and 0x3FF\r\n"
    "  channel = channel or %00000101\r\n"
    "  scale = 2.5\r\n"
    "  asm\r\n"
    "    ldi r16, 0x0F ; the conversion starts\r\n"
    "  end asm\r\n"
    "  result = raw * 1023\r\n"
    "end sub\r\n"
    "\r\n"
    "main:\r\n"
    "  if ReadSensor(0) > 512 then\r\n"
    "    PORTB = \"high\"\r\n"
    "  end if\r\n"
    "end.\r\n";

const char* const kColourSections[] = {"ActiveLineColor", "ActiveLineVisible", "GutterFromColor", "GutterToColor",
                                       "GutterFontColor"};

struct TNamedColor {
  const char* Name;
  TColor Color;
};
// The order here is the order in the drop-down list, and the names are what the user sees.
// "Default" stands for clNone, no colour of its own.
const TNamedColor kColors[] = {{"Default", platform::clNone}, {"Black", platform::clBlack},
                               {"Maroon", platform::clMaroon}, {"Green", platform::clGreen},
                               {"Olive", platform::clOlive},   {"Navy", platform::clNavy},
                               {"Purple", platform::clPurple}, {"Teal", platform::clTeal},
                               {"Gray", platform::clGray},     {"Silver", platform::clSilver},
                               {"Red", platform::clRed},       {"Lime", platform::clLime},
                               {"Yellow", platform::clYellow}, {"Blue", platform::clBlue},
                               {"Fuchsia", platform::clFuchsia}, {"Aqua", platform::clAqua},
                               {"White", platform::clWhite}};

// A value that yields no valid QColor gets a transparent square, so its label still lines up with
// the others.
QIcon Swatch(TColor color) {
  QPixmap pixmap(14, 14);
  const QColor c = editor::SynQColor(color, QPalette());
  pixmap.fill(c.isValid() ? c : QColor(Qt::transparent));
  return QIcon(pixmap);
}

}  // namespace

// Compares in lower case, so any spelling of the two names counts, as the name may have been typed
// by hand.
bool IsSystemScheme(const QString& name) {
  const QString lower = name.toLower();
  return lower == "quordream" || lower == "zazar";
}

// Finds the lowest free number: with "Scheme1" and "Scheme3" taken it gives "Scheme2". An empty
// string means that 1 to 99 are all in use, which the caller has to test for.
QString NextSchemeName(const QStringList& names) {
  for (int n = 1; n <= 99; ++n) {
    const QString name = QString("Scheme%1").arg(n);
    if (!names.contains(name)) return name;
  }
  return QString();
}

// The extension is matched in any case, and only the last one is cut off: "my.dark.COL" gives
// "my.dark". A file with nothing before its extension is left out, since an empty name means no
// scheme elsewhere.
QStringList SchemeNamesIn(const QString& folder) {
  QStringList names;
  for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
    if (fi.suffix().compare("col", Qt::CaseInsensitive) == 0 && !fi.completeBaseName().isEmpty())
      names << fi.completeBaseName();
  return names;
}

// ---------------------------------------------------------------------------

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
  // Every value ("Default", "#282828") is shown whole, also where the
  // layout is tight.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // "Default" and "#282828" are both seven characters long.
  setMinimumContentsLength(7);
  // The colour travels as a qint64 in the item data. SetColor searches with the same type and
  // Color reads it back, so the three must stay alike. The items go in before the connection
  // below, so filling the list calls no handler.
  for (const TNamedColor& c : kColors) addItem(Swatch(c.Color), c.Name, QVariant::fromValue<qint64>(c.Color));
  // This signal comes for a choice by the user and for setCurrentIndex alike, so OnChange also
  // runs when SetColor moves the selection. It does not run when the index stays the same.
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (OnChange) OnChange();
  });
}

TColor TColorBox::Color() const { return TColor(currentData().toLongLong()); }

// Selects the colour, first adding an entry if the list has none for it. The entry is labelled in
// "#rrggbb" form, or with the plain number when there is no valid QColor. It stays in the list, so
// asking for the same colour again finds it and adds no second one.
void TColorBox::SetColor(TColor color) {
  int index = findData(QVariant::fromValue<qint64>(color));
  if (index < 0) {
    const QColor c = editor::SynQColor(color, QPalette());
    addItem(Swatch(color), c.isValid() ? c.name() : QString::number(color), QVariant::fromValue<qint64>(color));
    index = count() - 1;
  }
  setCurrentIndex(index);
}

// ---------------------------------------------------------------------------

TColorSchemePage::TColorSchemePage(IDialogs* dialogs, std::function<void()> setModified, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FSetModified(std::move(setModified)),
      FHighlighter(std::make_unique<TSynVBSyn>()) {
  auto* layout = new QGridLayout(this);
  auto* title = new QLabel("Editor Colors", this);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title, 0, 0, 1, 3);

  auto* schemes = new QGroupBox("Schemes", this);
  auto* s = new QHBoxLayout(schemes);
  s->addWidget(new QLabel("Current Scheme:", schemes));
  cbColorScheme = new QComboBox(schemes);
  cbColorScheme->setObjectName("cbColorScheme");
  // The name can be typed freely, which is how a scheme gets a new one. With NoInsert such a name
  // does not enter the list by itself; SaveScheme adds it.
  cbColorScheme->setEditable(true);
  cbColorScheme->setInsertPolicy(QComboBox::NoInsert);
  s->addWidget(cbColorScheme, 1);
  auto* newScheme = new QPushButton("New Scheme", schemes);
  newScheme->setObjectName("AdvGlowButton4");
  auto* deleteScheme = new QPushButton("Delete", schemes);
  deleteScheme->setObjectName("AdvGlowButton5");
  s->addWidget(newScheme);
  s->addWidget(deleteScheme);
  layout->addWidget(schemes, 1, 0, 1, 3);
  // activated comes from the user's choice and not from setCurrentIndex, so code that changes the
  // current scheme has to call LoadScheme itself if it wants the colours.
  connect(cbColorScheme, &QComboBox::activated, this, [this] { LoadScheme(); });
  connect(newScheme, &QPushButton::clicked, this, [this] { NewScheme(); });
  connect(deleteScheme, &QPushButton::clicked, this, [this] { DeleteScheme(); });

  auto* tokens = new QGroupBox("Tokens", this);
  auto* t = new QVBoxLayout(tokens);
  t->addWidget(new QLabel("Element", tokens));
  ListView1 = new QListWidget(tokens);
  ListView1->setObjectName("ListView1");
  ListView1->setMinimumWidth(140);
  t->addWidget(ListView1);
  layout->addWidget(tokens, 2, 0, 3, 1);
  connect(ListView1, &QListWidget::currentRowChanged, this, [this] { SelectElement(); });

  auto* colours = new QGroupBox("Color Atrributes", this);
  auto* c = new QGridLayout(colours);
  cbForeCombo = new TColorBox(colours);
  cbForeCombo->setObjectName("cbForeCombo");
  cbBackColor = new TColorBox(colours);
  cbBackColor->setObjectName("cbBackColor");
  c->addWidget(new QLabel("Foreground:", colours), 0, 0);
  c->addWidget(cbForeCombo, 0, 1);
  c->addWidget(new QLabel("Background:", colours), 1, 0);
  c->addWidget(cbBackColor, 1, 1);
  layout->addWidget(colours, 2, 1);
  // One handler serves both boxes, since ElementChanged writes all properties of the element at
  // once.
  cbForeCombo->OnChange = cbBackColor->OnChange = [this] { ElementChanged(); };

  auto* styles = new QGroupBox("Text Attributes", this);
  auto* st = new QVBoxLayout(styles);
  const char* const names[] = {"Bold", "Italic", "Underline", "Strikeout"};
  // The position of a box is its bit in the style: Bold 1, Italic 2, Underline 4, Strikeout 8.
  // SelectElement, ElementChanged and StyleBox depend on this order.
  for (int i = 0; i < 4; ++i) {
    FStyles[i] = new QCheckBox(names[i], styles);
    st->addWidget(FStyles[i]);
    connect(FStyles[i], &QCheckBox::toggled, this, [this] { ElementChanged(); });
  }
  layout->addWidget(styles, 2, 2);

  auto* active = new QGroupBox("Active Line Color", this);
  auto* a = new QHBoxLayout(active);
  JvColorComboBox1 = new TColorBox(active);
  JvColorComboBox1->setObjectName("JvColorComboBox1");
  JvXPCheckbox3 = new QCheckBox("Show Active Line", active);
  JvXPCheckbox3->setObjectName("JvXPCheckbox3");
  a->addWidget(JvColorComboBox1);
  a->addWidget(JvXPCheckbox3);
  layout->addWidget(active, 3, 1);
  JvColorComboBox1->OnChange = [this] { ActiveLineChanged(); };
  connect(JvXPCheckbox3, &QCheckBox::toggled, this, [this] { ActiveLineChanged(); });

  auto* gutter = new QGroupBox("Gutter Colors", this);
  auto* g = new QGridLayout(gutter);
  cbGutterFrom = new TColorBox(gutter);
  cbGutterTo = new TColorBox(gutter);
  cbGutterFont = new TColorBox(gutter);
  const std::pair<const char*, TColorBox*> boxes[] = {
      {"Gradient From:", cbGutterFrom}, {"Gradient To:", cbGutterTo}, {"Font:", cbGutterFont}};
  int row = 0;
  for (const auto& [label, box] : boxes) {
    g->addWidget(new QLabel(label, gutter), row, 0);
    g->addWidget(box, row++, 1);
    box->OnChange = [this] { GutterChanged(); };
  }
  layout->addWidget(gutter, 3, 2);

  // The handlers connected above use SynEdit1. Nothing between their connection and this point
  // changes a box, so none of them runs before the editor exists.
  SynEdit1 = new editor::TSynEdit(this);
  SynEdit1->setObjectName("SynEdit1");
  SynEdit1->SetHighlighter(FHighlighter.get());
  SynEdit1->Lines().SetText(kSampleProgram);
  SynEdit1->ActiveLine.Visible = true;
  // The gutter in the scheme's gradient, as highlighted pages show it.
  SynEdit1->Gutter.Gradient = true;
  // Start values for the preview, in place until ActiveLineChanged takes over the colours from the
  // boxes.
  SynEdit1->ActiveLine.Background = platform::clYellow;
  SynEdit1->ActiveLine.Foreground = platform::clNavy;
  SynEdit1->RightEdge.Position = 80;
  SynEdit1->ViewOptionsChanged();
  SynEdit1->setMinimumHeight(180);
  layout->addWidget(SynEdit1, 5, 0, 1, 3);
  layout->setRowStretch(5, 1);
  // Comes last because it ends in SelectElement, which fills the colour and style boxes and so
  // needs them all to exist.
  FillElementList();
}

// SynEdit1 is a child widget, freed by the QWidget destructor after the members of this class are
// gone.
TColorSchemePage::~TColorSchemePage() {
  // The editor lets go of the highlighter before it is freed.
  SynEdit1->SetHighlighter(nullptr);
}

// Null for a bit outside 0 to 3.
QCheckBox* TColorSchemePage::StyleBox(int bit) const { return bit >= 0 && bit < 4 ? FStyles[bit] : nullptr; }
// The text of the edit field, which need not be in the list or have a file yet. Blanks around it
// are dropped, so a name of blanks alone counts as empty.
QString TColorSchemePage::SchemeName() const { return cbColorScheme->currentText().trimmed(); }
// Relies on FFolder ending with a slash, which LoadEditorSettings sees to.
QString TColorSchemePage::SchemeFile(const QString& name) const { return FFolder + name + ".col"; }

// Rebuilds the list from the highlighter and keeps the selected row if it is still in range,
// otherwise takes row 0. Signals are blocked so that clearing and refilling do not run
// SelectElement for passing rows; it is called once by hand at the end.
void TColorSchemePage::FillElementList() {
  const QSignalBlocker block(ListView1);
  const int row = ListView1->currentRow();
  ListView1->clear();
  for (int i = 0; i < FHighlighter->AttrCount(); ++i)
    ListView1->addItem(platform::AnsiToQString(FHighlighter->Attribute(i)->Name()));
  ListView1->setCurrentRow(row >= 0 && row < ListView1->count() ? row : 0);
  SelectElement();
}

// A scheme name that is not in the list is still shown, as typed text. LoadScheme then finds no
// file for it and the colours remain as they were.
void TColorSchemePage::LoadEditorSettings(const QString& folder, const QString& schemeName) {
  FFolder = folder.endsWith('/') ? folder : folder + "/";
  const QSignalBlocker block(cbColorScheme);
  cbColorScheme->clear();
  cbColorScheme->addItems(SchemeNamesIn(FFolder));
  const int index = cbColorScheme->findText(schemeName);
  if (index >= 0)
    cbColorScheme->setCurrentIndex(index);
  else
    cbColorScheme->setEditText(schemeName);
  LoadScheme();
}

// Ends in FSetModified whether or not a file was read, so LoadEditorSettings reports a change as
// well.
void TColorSchemePage::LoadScheme() {
  platform::TIniFile ini;
  // A scheme that is not text (or no regular file, or far larger than any
  // scheme) leaves the colours as they are.
  QByteArray bytes;
  // The limit is 16 * 1048576 = 16777216 bytes. With an empty name nothing is read, and bytes
  // stays empty.
  if (!SchemeName().isEmpty()) platform::ReadNamedFile(SchemeFile(SchemeName()), bytes, uint64_t(16) << 20);
  // A NUL byte marks the file as something other than text.
  if (!bytes.isEmpty() && !bytes.contains('\0')) {
    ini.LoadFromText(std::string_view(bytes.constData(), size_t(bytes.size())));
    FLoading = true;
    // The highlighter has to be loaded before the list is filled, because the list and the
    // element's boxes take their values from its attributes.
    FHighlighter->LoadFromScheme(ini);
    FillElementList();
    // Each of these settings has a section of its own with the key "Value". Where they are
    // missing, the active line is black and visible, and the gutter runs from white to white with
    // a black font.
    JvColorComboBox1->SetColor(ini.ReadInteger("ActiveLineColor", "Value", 0));
    JvXPCheckbox3->setChecked(ini.ReadBool("ActiveLineVisible", "Value", true));
    cbGutterFrom->SetColor(ini.ReadInteger("GutterFromColor", "Value", 0xFFFFFF));
    cbGutterTo->SetColor(ini.ReadInteger("GutterToColor", "Value", 0xFFFFFF));
    cbGutterFont->SetColor(ini.ReadInteger("GutterFontColor", "Value", 0));
    FLoading = false;
    // A box already showing the loaded value sends no change, so both handlers are called outright
    // to bring the preview in line with the boxes.
    ActiveLineChanged();
    GutterChanged();
  }
  if (FSetModified) FSetModified();
}

// Shows the attributes of the selected element. FLoading is needed because the first box to change
// would otherwise run ElementChanged, which would write the background and style still shown for
// the previous element into the new one.
void TColorSchemePage::SelectElement() {
  platform::TSynHighlighterAttributes* a = FHighlighter->Attribute(ListView1->currentRow());
  if (!a) return;
  FLoading = true;
  cbForeCombo->SetColor(a->Foreground());
  cbBackColor->SetColor(a->Background());
  // Tests one bit per box: a style of 5 is 1 + 4 and ticks Bold and Underline.
  for (int i = 0; i < 4; ++i) FStyles[i]->setChecked(a->Style() & (1 << i));
  FLoading = false;
}

// Writes the boxes straight into the highlighter's attribute. The preview uses that same
// highlighter, so a repaint is enough to show the result. Nothing reaches the file until
// SaveScheme.
void TColorSchemePage::ElementChanged() {
  if (FLoading) return;
  platform::TSynHighlighterAttributes* a = FHighlighter->Attribute(ListView1->currentRow());
  if (!a) return;
  a->SetForeground(cbForeCombo->Color());
  a->SetBackground(cbBackColor->Color());
  // Built up from zero so that a cleared box removes its bit; Italic and Strikeout ticked give 2 +
  // 8 = 10.
  platform::TFontStyles style = 0;
  for (int i = 0; i < 4; ++i)
    if (FStyles[i]->isChecked()) style |= platform::TFontStyles(1 << i);
  a->SetStyle(style);
  SynEdit1->viewport()->update();
  if (FSetModified) FSetModified();
}

// The text colour of the active line has no box; it is worked out from the background, which must
// therefore be assigned first.
void TColorSchemePage::ActiveLineChanged() {
  if (FLoading) return;
  SynEdit1->ActiveLine.Background = JvColorComboBox1->Color();
  SynEdit1->ActiveLine.Foreground = editor::ActiveLineTextColor(SynEdit1->ActiveLine.Background, SynEdit1->palette());
  SynEdit1->ActiveLine.Visible = JvXPCheckbox3->isChecked();
  SynEdit1->ViewOptionsChanged();
  SynEdit1->viewport()->update();
  if (FSetModified) FSetModified();
}

void TColorSchemePage::GutterChanged() {
  if (FLoading) return;
  SynEdit1->Gutter.GradientStartColor = cbGutterFrom->Color();
  SynEdit1->Gutter.GradientEndColor = cbGutterTo->Color();
  SynEdit1->Gutter.FontColor = cbGutterFont->Color();
  // The folding bar has no settings of its own: it takes the end colour of the gradient, and its
  // lines take the font colour, so it blends with the gutter beside it.
  SynEdit1->CodeFolding.FolderBarColor = cbGutterTo->Color();
  SynEdit1->CodeFolding.FolderBarLinesColor = cbGutterFont->Color();
  SynEdit1->GutterChanged();
  SynEdit1->viewport()->update();
  if (FSetModified) FSetModified();
}

// Does nothing without a name or before LoadEditorSettings has set the folder. The element colours
// come from the highlighter, which ElementChanged keeps current, and the others from their boxes.
void TColorSchemePage::SaveScheme() {
  const QString name = SchemeName();
  if (name.isEmpty() || FFolder.isEmpty()) return;
  // Keys already in the file stay unless written anew.
  platform::TIniFile ini(platform::QStringToFileName(SchemeFile(name)));
  FHighlighter->SaveToScheme(ini);
  // A name saved for the first time joins the end of the list and becomes the current entry, so
  // NewScheme will count it as taken.
  if (cbColorScheme->findText(name) < 0) {
    const QSignalBlocker block(cbColorScheme);
    cbColorScheme->addItem(name);
    cbColorScheme->setCurrentIndex(cbColorScheme->count() - 1);
  }
  // Sections and key must match those LoadScheme reads.
  ini.WriteInteger("ActiveLineColor", "Value", JvColorComboBox1->Color());
  ini.WriteString("ActiveLineVisible", "Value", JvXPCheckbox3->isChecked() ? "1" : "0");
  ini.WriteInteger("GutterFromColor", "Value", cbGutterFrom->Color());
  ini.WriteInteger("GutterToColor", "Value", cbGutterTo->Color());
  ini.WriteInteger("GutterFontColor", "Value", cbGutterFont->Color());
  ini.UpdateFile();
}

// Only proposes a name in the edit field; the file and the list entry come with SaveScheme. Since
// the names are gathered from the list, a second call before saving proposes the same name again.
// The present colours stay as the starting point.
void TColorSchemePage::NewScheme() {
  QStringList names;
  for (int i = 0; i < cbColorScheme->count(); ++i) names << cbColorScheme->itemText(i);
  const QString name = NextSchemeName(names);
  if (name.isEmpty()) {
    if (FDialogs)
      FDialogs->ShowError("Too many schemes", "Too many schemes", "Maximum number of color schemes is limited to 100.");
    return;
  }
  cbColorScheme->setEditText(name);
  cbColorScheme->setFocus();
}

// The system schemes are refused before any question is asked. For others the user must say yes,
// and without a dialogs object nothing is deleted.
void TColorSchemePage::DeleteScheme() {
  const QString name = SchemeName();
  if (IsSystemScheme(name)) {
    if (FDialogs)
      FDialogs->ShowError("Attempt to erase system section", "System section cannot be erased",
                          "\"quorDream\" and \"Zazar\" are system sections which are required for proper functioning");
    return;
  }
  if (!FDialogs ||
      FDialogs->ConfirmYesNo("Delete \"" + name + "\"?", "Do you want to delete \"" + name + "\"?",
                             "You are trying to delete existing color scheme. If you choose \"Yes\", the scheme will "
                             "be permanently deleted. Choose \"No\" to keep the scheme.") != idYes)
    return;
  QFile::remove(SchemeFile(name));
  // A name that was merely typed is not in the list, so there may be no entry to remove.
  const int index = cbColorScheme->findText(name);
  if (index >= 0) cbColorScheme->removeItem(index);
  if (cbColorScheme->count() > 0) cbColorScheme->setCurrentIndex(0);
  if (FSetModified) FSetModified();
}

}  // namespace qb::ide
