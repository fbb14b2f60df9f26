/*
 * Builds the settings window in code, moves its values to and from a TSettingsModel and passes
 * changes on as named commands. A widget's signal calls OnSettingChange, the controller wraps the
 * widget in a TCommand and sends it, and HandleCommand hands commands to the model, to which the
 * form is attached; Update picks the action by the command's name. FLoading mutes the reports
 * while code, not the user, fills the widgets. HandleObject starts loading and saving, and checks
 * the character range before it saves.
 */
#include "designer/forms/designer_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace qb::designer {

namespace {

// A control of the form as a command's object.
class TControlRef : public TObject {
 public:
  // A command carries a TObject, so the widget travels in this wrapper and Update gets it back
  // with a dynamic_cast. The widget is not owned.
  explicit TControlRef(QObject* control) : Control(control) {}
  QObject* Control;
};

// The cast to unsigned keeps a colour with its top bit set from being written with a minus sign.
// 0xFFFFFF becomes "$00FFFFFF", always padded to eight digits.
QString ColorText(int32_t colour) { return QString("$%1").arg(uint32_t(colour), 8, 16, QChar('0')).toUpper(); }

// Reads what ColorText writes, with or without the "$". Text that is not hexadecimal, is empty or
// does not fit 32 bits gives 0, which is black.
int32_t ColorValue(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith('$')) t.remove(0, 1);
  bool ok = false;
  const uint32_t v = t.toUInt(&ok, 16);
  return ok ? int32_t(v) : 0;
}

// The lowest byte is red and the third is blue, the reverse of the usual RRGGBB order: "$000000FF"
// is pure red and "$00FF0000" pure blue. The top byte is dropped.
QColor FromColorRef(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Text that is not in the list selects the first entry, and an empty box gets -1, no selection.
// Where this changes the index the box emits currentIndexChanged, so callers that must stay silent
// set FLoading first.
void SelectText(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  box->setCurrentIndex(i >= 0 ? i : (box->count() > 0 ? 0 : -1));
}

}  // namespace

// The end must be greater than the start, and both must lie in 0 to 255: 0 to 255 passes, while 32
// to 32, -1 to 10 and 200 to 256 fail.
bool CharRangeValid(int start, int end) { return start < end && start >= 0 && start <= 254 && end > 0 && end <= 255; }

// The pages are added to pageList in the order of the tree's nodes, and the signals are connected
// after the widgets have their first values. Layouts and widgets belong to their Qt parents, so
// nothing is deleted by hand.
TfrmSettings::TfrmSettings(QWidget* parent) : QWidget(parent) {
  setObjectName("frmSettings");
  setWindowTitle("Panora Settings");
  auto* outer = new QVBoxLayout(this);
  auto* title = new QLabel(
      "<p align=\"center\"><font face=\"Verdana\" size=\"5\" color=\"#281366\">PNRA Settings</font></p>", this);
  title->setObjectName("TitlePanel");
  outer->addWidget(title);
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);
  settingsTreeView = new QTreeWidget(this);
  settingsTreeView->setObjectName("settingsTreeView");
  settingsTreeView->setHeaderHidden(true);
  settingsTreeView->setMaximumWidth(160);
  // A node's position is also its page's index in pageList (0, 1, 2), and ShowNode and
  // SettingChanged use one number for both. A new node needs its page at the same position, and a
  // wider limit in ShowNode.
  for (const char* n : {"General", "Windows font", "System font"})
    settingsTreeView->addTopLevelItem(new QTreeWidgetItem(QStringList{n}));
  body->addWidget(settingsTreeView);
  pageList = new QStackedWidget(this);
  pageList->setObjectName("pageList");
  body->addWidget(pageList, 1);

  auto check = [this](QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
  };
  // General
  auto* general = new QWidget(pageList);
  general->setObjectName("ProjectsGeneral");
  auto* gl = new QVBoxLayout(general);
  auto* merge = new QGroupBox("Code Merge", general);
  auto* ml = new QVBoxLayout(merge);
  ShowMergeManuallyMsgChkBox = check(merge, "ShowMergeManuallyMsgChkBox", "Show merge manually message");
  ShowAutoMergeMsgChkBox = check(merge, "ShowAutoMergeMsgChkBox", "Show auto merge info message");
  EnableCodeMergeChkBox = check(merge, "EnableCodeMergeChkBox", "Enable code merge");
  MergeResChkBox = check(merge, "MergeResChkBox", "Merge resource files");
  for (auto* c : {ShowMergeManuallyMsgChkBox, ShowAutoMergeMsgChkBox, EnableCodeMergeChkBox, MergeResChkBox})
    ml->addWidget(c);
  auto* messages = new QGroupBox("Messages", general);
  auto* msl = new QVBoxLayout(messages);
  ShowHintOnUnselObjChkBox = check(messages, "ShowHintOnUnselObjChkBox", "Show hint on unselected object");
  ShowOnGeneratedCodeChB = check(messages, "ShowOnGeneratedCodeChB", "Show message when code is generated");
  msl->addWidget(ShowHintOnUnselObjChkBox);
  msl->addWidget(ShowOnGeneratedCodeChB);
  gl->addWidget(merge);
  gl->addWidget(messages);
  gl->addStretch(1);
  pageList->addWidget(general);

  // Windows font
  auto* tft = new QWidget(pageList);
  tft->setObjectName("TFTProjectsControls");
  auto* tl = new QVBoxLayout(tft);
  auto* font = new QGroupBox("Default windows font", tft);
  auto* fl = new QGridLayout(font);
  PreviewText = new QLabel("Preview Text", font);
  PreviewText->setObjectName("PreviewText");
  FontSelector = new QComboBox(font);
  FontSelector->setObjectName("FontSelector");
  FontSelector->addItems(QFontDatabase::families());
  FontSizeSelector = new QComboBox(font);
  FontSizeSelector->setObjectName("FontSizeSelector");
  FontSizeSelector->setEditable(true);
  FontSizeSelector->addItems({"8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "32", "64", "72", "85",
                              "100", "120"});
  FontColorPicker = new QLineEdit("$00FFFFFF", font);
  FontColorPicker->setObjectName("FontColorPicker");
  auto style = [font](const char* name, const char* caption, int tag) {
    auto* b = new QToolButton(font);
    b->setObjectName(name);
    b->setText(caption);
    b->setCheckable(true);
    // SettingChanged reads this property to learn which font style the button stands for, so the
    // four buttons can share one branch there.
    b->setProperty("Tag", tag);
    return b;
  };
  BoldFontBtn = style("BoldFontBtn", "B", kFontStyleBold);
  ItalicFontBtn = style("ItalicFontBtn", "I", kFontStyleItalic);
  UnderlineFontBtn = style("UnderlineFontBtn", "U", kFontStyleUnderline);
  StrikeoutFontBtn = style("StrikeoutFontBtn", "S", kFontStyleStrikeOut);
  fl->addWidget(PreviewText, 0, 0, 1, 4);
  fl->addWidget(FontSelector, 1, 0, 1, 2);
  fl->addWidget(FontSizeSelector, 1, 2);
  fl->addWidget(FontColorPicker, 1, 3);
  auto* styles = new QHBoxLayout();
  for (auto* b : {BoldFontBtn, ItalicFontBtn, UnderlineFontBtn, StrikeoutFontBtn}) styles->addWidget(b);
  fl->addLayout(styles, 2, 0, 1, 4);
  auto* chars = new QGroupBox("Char set", tft);
  auto* cl = new QHBoxLayout(chars);
  StartChar = new QSpinBox(chars);
  StartChar->setObjectName("StartChar");
  EndChar = new QSpinBox(chars);
  EndChar->setObjectName("EndChar");
  // The range is wider than the valid 0 to 255 on purpose of the later check: a spin box clamps to
  // its range, while here a value such as 300 stays as typed until CharRangeValid turns it down on
  // saving.
  for (auto* s : {StartChar, EndChar}) s->setRange(-1000, 1000);
  StartChar->setValue(32);
  EndChar->setValue(127);
  cl->addWidget(new QLabel("Start", chars));
  cl->addWidget(StartChar);
  cl->addWidget(new QLabel("End", chars));
  cl->addWidget(EndChar);
  tl->addWidget(font);
  tl->addWidget(chars);
  tl->addStretch(1);
  pageList->addWidget(tft);

  // System font
  auto* ft = new QWidget(pageList);
  ft->setObjectName("FT8xxProjectControls");
  auto* sl = new QVBoxLayout(ft);
  auto* sys = new QGroupBox("Default system font", ft);
  auto* sgl = new QGridLayout(sys);
  SystemFontPreview = new QLabel("Preview Text", sys);
  SystemFontPreview->setObjectName("SystemFontPreview");
  SystemFontChrSetComboBox = new QComboBox(sys);
  SystemFontChrSetComboBox->setObjectName("SystemFontChrSetComboBox");
  // SaveSettings compares these texts exactly to find the range, and AdjustCharsetCombo adds them
  // again, so a change of wording must be made in all three places.
  SystemFontChrSetComboBox->addItems({"0 - 127", "128 - 255"});
  SystemFontSelector = new QComboBox(sys);
  SystemFontSelector->setObjectName("SystemFontSelector");
  SystemFontSelector->addItems({"Helvetica", "Nouveau IBM", "Roboto"});
  // Stays empty here, because the sizes on offer depend on the font; AdjustSystemSizeCombo fills
  // it.
  SystemFontSize = new QComboBox(sys);
  SystemFontSize->setObjectName("SystemFontSize");
  SystemFontColor = new QLineEdit("$00FFFFFF", sys);
  SystemFontColor->setObjectName("SystemFontColor");
  sgl->addWidget(SystemFontPreview, 0, 0, 1, 4);
  sgl->addWidget(SystemFontSelector, 1, 0);
  sgl->addWidget(SystemFontSize, 1, 1);
  sgl->addWidget(SystemFontChrSetComboBox, 1, 2);
  sgl->addWidget(SystemFontColor, 1, 3);
  sl->addWidget(sys);
  sl->addStretch(1);
  pageList->addWidget(ft);

  // Every change is a "setting has changed" (the controller plugs in).
  auto changed = [this](QObject* c) {
    // FLoading is tested when the signal arrives, not when it is connected, so one connection
    // serves both user changes and silent filling. The callback is empty until a controller sets
    // it, and again while the controller is being destroyed.
    if (!FLoading && OnSettingChange) OnSettingChange(c);
  };
  // clicked is not emitted by setChecked, so loading would not report these boxes even without
  // FLoading. The combo boxes and spin boxes below use signals that also fire when code sets a
  // value, and they do depend on the flag.
  for (auto* c : {ShowMergeManuallyMsgChkBox, ShowAutoMergeMsgChkBox, EnableCodeMergeChkBox, MergeResChkBox,
                  ShowHintOnUnselObjChkBox, ShowOnGeneratedCodeChB})
    connect(c, &QCheckBox::clicked, this, [c, changed] { changed(c); });
  for (auto* b : {BoldFontBtn, ItalicFontBtn, UnderlineFontBtn, StrikeoutFontBtn})
    connect(b, &QToolButton::clicked, this, [b, changed] { changed(b); });
  for (auto* c : {FontSelector, FontSizeSelector, SystemFontChrSetComboBox, SystemFontSize})
    connect(c, &QComboBox::currentIndexChanged, this, [c, changed] { changed(c); });
  // The size and charset lists are adjusted to the new font before the change is reported, because
  // SettingChanged reads the size box to set the preview.
  connect(SystemFontSelector, &QComboBox::currentIndexChanged, this, [this, changed] {
    if (!FLoading && OnSystemFontChange) OnSystemFontChange();
    changed(SystemFontSelector);
  });
  // textEdited fires for typing but not for setText, so LoadSettings can write the colours without
  // a report.
  for (auto* e : {FontColorPicker, SystemFontColor})
    connect(e, &QLineEdit::textEdited, this, [e, changed] { changed(e); });
  for (auto* s : {StartChar, EndChar}) connect(s, &QSpinBox::valueChanged, this, [s, changed] { changed(s); });
  connect(settingsTreeView, &QTreeWidget::itemClicked, this, [this, changed] { changed(settingsTreeView); });

  ShowNode(2);  // "System font"
}

// An index outside 0 to 2 opens "General"; this includes the -1 that SaveSettings stores when no
// node is current. The page is switched here explicitly, since setCurrentItem does not emit the
// itemClicked signal that otherwise leads to it.
void TfrmSettings::ShowNode(int index) {
  if (index < 0 || index > 2) index = 0;
  settingsTreeView->setCurrentItem(settingsTreeView->topLevelItem(index));
  pageList->setCurrentIndex(index);
}

void TfrmSettings::LoadSettings(const TSettingsModel& m) {
  // Without this the combo boxes and spin boxes would report each value set below as a change by
  // the user, and the options would be marked as modified just by loading.
  FLoading = true;
  ShowNode(m.GetActiveNode());
  ShowHintOnUnselObjChkBox->setChecked(m.GetShowHintOnUselected());
  EnableCodeMergeChkBox->setChecked(m.GetCodeMergeEnabled());
  ShowAutoMergeMsgChkBox->setChecked(m.GetShowAutoMergeMsg());
  ShowMergeManuallyMsgChkBox->setChecked(m.GetShowMergeManuallyMsg());
  MergeResChkBox->setChecked(m.GetMergeResources());
  ShowOnGeneratedCodeChB->setChecked(m.GetShowCodeGeneratedMsg());
  const bool merge = EnableCodeMergeChkBox->isChecked();
  for (auto* c : {ShowAutoMergeMsgChkBox, ShowMergeManuallyMsgChkBox, MergeResChkBox}) c->setEnabled(merge);
  SelectText(FontSelector, platform::AnsiToQString(m.GetFontName()));
  SelectText(FontSizeSelector, QString::number(m.GetFontSize()));
  FontColorPicker->setText(ColorText(m.GetFontColor()));
  const uint8_t st = m.GetFontStyle();
  BoldFontBtn->setChecked(st & kFontStyleBold);
  ItalicFontBtn->setChecked(st & kFontStyleItalic);
  UnderlineFontBtn->setChecked(st & kFontStyleUnderline);
  StrikeoutFontBtn->setChecked(st & kFontStyleStrikeOut);
  StartChar->setValue(m.GetFontStartChar());
  EndChar->setValue(m.GetFontEndChar());
  // The style buttons were set without a report, so SettingChanged does not run for them and the
  // preview takes its styles here.
  QFont preview = PreviewText->font();
  preview.setBold(st & kFontStyleBold);
  preview.setItalic(st & kFontStyleItalic);
  preview.setUnderline(st & kFontStyleUnderline);
  preview.setStrikeOut(st & kFontStyleStrikeOut);
  PreviewText->setFont(preview);
  SelectText(SystemFontSelector, platform::AnsiToQString(m.GetSystemFontName()));
  // The font must be selected first, because both lists depend on it. The name is read back from
  // the box rather than from the model, so when the stored font is not in the list, the lists
  // match the first font, which is shown instead.
  AdjustSystemSizeCombo(SystemFontSelector->currentText(), m.GetSystemFontSize());
  AdjustCharsetCombo(SystemFontSelector->currentText(), m.GetSystemFontStartChar());
  SystemFontColor->setText(ColorText(m.GetSystemFontColor()));
  FLoading = false;
}

void TfrmSettings::SaveSettings(TSettingsModel& m) const {
  // Gives -1 when no node is current, which ShowNode later treats as the first one.
  m.SetActiveNode(settingsTreeView->indexOfTopLevelItem(settingsTreeView->currentItem()));
  m.SetShowHintOnUselected(ShowHintOnUnselObjChkBox->isChecked());
  m.SetCodeMergeEnabled(EnableCodeMergeChkBox->isChecked());
  m.SetShowAutoMergeMsg(ShowAutoMergeMsgChkBox->isChecked());
  m.SetShowMergeManuallyMsg(ShowMergeManuallyMsgChkBox->isChecked());
  m.SetMergeResources(MergeResChkBox->isChecked());
  m.SetShowCodeGeneratedMsg(ShowOnGeneratedCodeChB->isChecked());
  m.SetFontName(platform::QStringToAnsi(FontSelector->currentText()));
  m.SetFontSize(FontSizeSelector->currentText().toInt());  // 0 when it is no number
  m.SetFontColor(ColorValue(FontColorPicker->text()));
  m.SetFontStartChar(StartChar->value());
  m.SetFontEndChar(EndChar->value());
  m.SetFontStyle(uint8_t((BoldFontBtn->isChecked() ? kFontStyleBold : 0) | (ItalicFontBtn->isChecked() ? kFontStyleItalic : 0) |
                         (UnderlineFontBtn->isChecked() ? kFontStyleUnderline : 0) |
                         (StrikeoutFontBtn->isChecked() ? kFontStyleStrikeOut : 0)));
  m.SetSystemFontName(platform::QStringToAnsi(SystemFontSelector->currentText()));
  m.SetSystemFontSize(SystemFontSize->currentText().toInt());
  m.SetSystemFontColor(ColorValue(SystemFontColor->text()));
  // The text is split into two stored numbers: "128 - 255" becomes 128 and 255. With no entry
  // selected the model keeps the range it had. Loading needs only the start number to find the
  // entry again.
  const QString set = SystemFontChrSetComboBox->currentText();
  if (set == "0 - 127") {
    m.SetSystemFontStartChar(0);
    m.SetSystemFontEndChar(127);
  } else if (set == "128 - 255") {
    m.SetSystemFontStartChar(128);
    m.SetSystemFontEndChar(255);
  }
}

// Marks the options as modified, then brings the matching preview up to date. The control is
// recognised by its address, and the model's values are not touched here; they are written by
// SaveSettings.
void TfrmSettings::SettingChanged(QObject* control) {
  if (SetOptionsModified) SetOptionsModified(true);
  if (control == FontSelector) {
    QFont f = PreviewText->font();
    f.setFamily(FontSelector->currentText());
    PreviewText->setFont(f);
  } else if (control == FontSizeSelector) {
    QFont f = PreviewText->font();
    // Text that is no number gives 0, and setPointSize needs a size above 0, so the preview then
    // keeps the size it had.
    if (const int size = FontSizeSelector->currentText().toInt(); size > 0) f.setPointSize(size);
    PreviewText->setFont(f);
  } else if (control == SystemFontSelector || control == SystemFontSize) {
    // Both the family and the size are read again whichever box changed, since choosing another
    // font may also have replaced the list of sizes.
    QFont f = SystemFontPreview->font();
    f.setFamily(SystemFontSelector->currentText());
    if (const int size = SystemFontSize->currentText().toInt(); size > 0) f.setPointSize(size);
    SystemFontPreview->setFont(f);
  } else if (control == settingsTreeView) {
    if (SetOptionsModified) SetOptionsModified(false);
    // The index is -1 when no node is current; max turns that into the first page.
    pageList->setCurrentIndex(std::max(0, settingsTreeView->indexOfTopLevelItem(settingsTreeView->currentItem())));
  } else if (control == FontColorPicker || control == SystemFontColor) {
    QLabel* preview = control == FontColorPicker ? PreviewText : SystemFontPreview;
    QPalette p = preview->palette();
    // The cast holds because this branch is entered only for the two line edits. Text that is half
    // typed and unreadable shows as black until it can be read.
    p.setColor(QPalette::WindowText, FromColorRef(ColorValue(static_cast<QLineEdit*>(control)->text())));
    preview->setPalette(p);
  } else if (auto* b = qobject_cast<QToolButton*>(control)) {
    QFont f = PreviewText->font();
    // Only the style named by the tag changes; the preview keeps the other three as they are.
    const int tag = b->property("Tag").toInt();
    const bool on = b->isChecked();
    if (tag == kFontStyleBold) f.setBold(on);
    if (tag == kFontStyleItalic) f.setItalic(on);
    if (tag == kFontStyleUnderline) f.setUnderline(on);
    if (tag == kFontStyleStrikeOut) f.setStrikeOut(on);
    PreviewText->setFont(f);
  }
  // A check box changes nothing more: the three boxes that depend on "Enable
  // code merge" follow it only when the settings are loaded again.
}

// Offers the sizes that exist for the font and selects the given one, or the first if the font
// lacks it: 18 is kept for "Roboto", but becomes 10 for "Nouveau IBM". For another font name the
// list stays as it is.
void TfrmSettings::AdjustSystemSizeCombo(const QString& font, int size) {
  // LoadSettings calls this with the flag already set, Update normally with it clear. Putting back
  // the earlier value, rather than false, keeps the rest of a load silent.
  const bool wasLoading = FLoading;
  FLoading = true;
  if (font == "Roboto" || font == "Helvetica") {
    SystemFontSize->clear();
    SystemFontSize->addItems({"8", "10", "12", "14", "18", "24"});
  } else if (font == "Nouveau IBM") {
    SystemFontSize->clear();
    SystemFontSize->addItems({"10", "12"});
  }
  SelectText(SystemFontSize, QString::number(size));
  FLoading = wasLoading;
}

// "Roboto" and "Helvetica" have the lower range only, whatever startChar says. For "Nouveau IBM"
// exactly 128 selects the upper range and any other number the lower one. As in
// AdjustSystemSizeCombo, refilling is silent and another font name leaves the list alone.
void TfrmSettings::AdjustCharsetCombo(const QString& font, int startChar) {
  const bool wasLoading = FLoading;
  FLoading = true;
  if (font == "Roboto" || font == "Helvetica") {
    SystemFontChrSetComboBox->clear();
    SystemFontChrSetComboBox->addItem("0 - 127");
    SystemFontChrSetComboBox->setCurrentIndex(0);
  } else if (font == "Nouveau IBM") {
    SystemFontChrSetComboBox->clear();
    SystemFontChrSetComboBox->addItems({"0 - 127", "128 - 255"});
    SystemFontChrSetComboBox->setCurrentIndex(startChar == 128 ? 1 : 0);
  }
  FLoading = wasLoading;
}

void TfrmSettings::ShowCharRangeError() {
  if (SetOptionsModified) SetOptionsModified(false);
  if (KeepOptionsOpen) KeepOptionsOpen();
  ShowNode(1);
  // ShowNode has to come first: a widget on a page that is not current is not visible, and the
  // focus would be skipped. The focus is set before the dialog opens.
  if (EndChar->isVisible() && EndChar->isEnabled()) EndChar->setFocus();
  if (TaskDialog)
    TaskDialog->Execute(qb::ide::tdbOK, 2, "Warning", "Invalid char set values.",
                        "End Char value should be greater than Start Char value.", QString(), QString(), QString());
}

// Acts on the command's name and ignores names it does not know.
void TfrmSettings::Update(TCommand& command) {
  const std::string& n = command.GetName();
  if (n == "setting has changed") {
    // An object of another type, or none, gives null in the cast, and the command is then ignored.
    if (auto* ref = dynamic_cast<TControlRef*>(command.GetObject())) SettingChanged(ref->Control);
  } else if (n == "adjust system size combo") {
    // The pointer is not an address but the number itself, packed by the controller's
    // OnSystemFontChange, so it must be cast back and never dereferenced. The font comes from the
    // box, which already shows the new choice.
    AdjustSystemSizeCombo(SystemFontSelector->currentText(), int(reinterpret_cast<intptr_t>(command.GetPointer())));
  } else if (n == "adjust system charset combo") {
    AdjustCharsetCombo(SystemFontSelector->currentText(), int(reinterpret_cast<intptr_t>(command.GetPointer())));
  } else if (n == "start char invalid") {
    ShowCharRangeError();
  }
}

// ---- the controller -------------------------------------------------------------------------

TSettingsController::TSettingsController(std::string iniFileName)
    : FModel(std::make_unique<TSettingsModel>(std::move(iniFileName))), FForm(std::make_unique<TfrmSettings>()) {
  // The controller owns the dialog; the form gets a plain pointer, which the destructor clears
  // before the dialog is deleted.
  FOwnTask = std::make_unique<qb::ide::TQtTaskDialog>(FForm.get());
  FForm->TaskDialog = FOwnTask.get();
  FModel->Attach(FForm.get());
  FForm->OnSettingChange = [this](QObject* control) {
    SendCommand(std::make_unique<TCommand>("setting has changed", nullptr, new TControlRef(control), "", 0, true));
  };
  FForm->OnSystemFontChange = [this] {
    // Sends the size stored in the model, not the one shown, so after a change of font the stored
    // size is selected again if the new font offers it.
    SendCommand(std::make_unique<TCommand>("adjust system size combo",
                                           reinterpret_cast<void*>(intptr_t(FModel->GetSystemFontSize())), FForm.get()));
    SendCommand(std::make_unique<TCommand>("adjust system charset combo",
                                           reinterpret_cast<void*>(intptr_t(FModel->GetSystemFontStartChar())),
                                           FForm.get()));
  };
}

// The callbacks capture this controller, so they are cleared before anything is destroyed. The
// dialog was built on the form and goes before it, and the model outlives the form attached to it.
TSettingsController::~TSettingsController() {
  FForm->OnSettingChange = nullptr;
  FForm->OnSystemFontChange = nullptr;
  FForm->TaskDialog = nullptr;
  FOwnTask.reset();
  FForm.reset();
  FModel.reset();
}

void TSettingsController::HandleCommand(TCommand& command) { FModel->NotifyCommand(&command); }

void TSettingsController::HandleObject(const std::string& name, TObject* object) {
  if (name == "require PNRA settings form") {
    // Only a pointer is handed out; the form still belongs to this controller and is destroyed
    // with it.
    SendObject("show PNRA settings form", FForm.get());
  } else if (name == "setting has changed" || name == "start char invalid") {
    FModel->NotifyObject(name, object);
  } else if (name == "load settings from INI") {
    FForm->LoadSettings(*FModel);
  } else if (name == "save settings to INI") {
    // The range is checked on the form's values before anything is stored, so with a start of 127
    // and an end of 32 no setting at all is written. The message sent instead is one that the
    // branch above passes to the model, and Update answers that name with ShowCharRangeError.
    if (CharRangeValid(FForm->StartChar->value(), FForm->EndChar->value()))
      FForm->SaveSettings(*FModel);  // every key is written to the file at once
    else
      SendObject("start char invalid", object);
  }
}

}  // namespace qb::designer
