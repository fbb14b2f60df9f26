/*
 * Builds and runs the option pages that show a board's settings: eleven scrollable tabs for the
 * pattern, the display, the touch panel and the resources. BuildPages creates the controls under
 * fixed object names; the Load methods look them up by those names and fill them from a TBoard's
 * records. Commands arrive in Update, which picks a handler by the command's text, and the
 * handlers show or hide tabs, enable groups or load records. Values are mostly set with signals
 * blocked, so a change that others must follow is raised explicitly. The tabs also serve as wizard
 * steps, walked with WizardNext and WizardBack.
 */
#include "designer/forms/options_tabs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "designer/core/board_defs.h"
#include "designer/core/project_pnra.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::designer {

using platform::AnsiToQString;
using platform::QStringToAnsi;

// ---- control objects -----------------------------------------------------------------

TLabeledEdit::TLabeledEdit(const QString& name, const QString& caption, bool labelAbove, QWidget* parent)
    : QWidget(parent) {
  // The wrapper takes the given name and the inner line edit gets the name with "_edit" added, so
  // a search by object name finds the wrapper. SetControlText and ControlText then reach through
  // it to Edit. With labelAbove the caption sits over the edit, otherwise to its left.
  setObjectName(name);
  QBoxLayout* layout = labelAbove ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(this));
  layout->setContentsMargins(0, 0, 0, 0);
  EditLabel = new QLabel(caption, this);
  Edit = new QLineEdit(this);
  Edit->setObjectName(name + "_edit");
  EditLabel->setBuddy(Edit);
  layout->addWidget(EditLabel);
  layout->addWidget(Edit, 1);
}

// The caption is more than decoration: LoadFT8xxConnections uses it as the key into the board's
// pin list, so changing a caption on that page also changes which pin entry is read.
QString TLabeledEdit::Caption() const { return EditLabel->text(); }

namespace {

// Holds a control's command object and dies with the control.
class TControlHolder : public QObject {
 public:
  // The widget becomes the QObject parent, which is what ties the lifetime of Object to it. The
  // object name is the mark ControlObject searches for.
  TControlHolder(QWidget* widget) : QObject(widget), Object(widget) { setObjectName("qt_control_object"); }
  TControlObject Object;
};

// Converts line by line from the model's byte strings to Qt's text; an empty list gives an empty
// result.
QStringList QList_(const TStringList& lines) {
  QStringList out;
  for (const auto& l : lines) out << AnsiToQString(l);
  return out;
}

// Replaces the whole text. The blocker keeps a memo filled by the program from emitting its change
// signals as if the user had typed.
void SetLines(QPlainTextEdit* memo, const TStringList& lines) {
  const QSignalBlocker block(memo);
  memo->setPlainText(QList_(lines).join('\n'));
}

// The button's own signals stay silent here, so a caller that needs an effect of the new state,
// such as a tab shown or a group enabled, must apply it itself.
void SetChecked(QAbstractButton* button, bool on) {
  const QSignalBlocker block(button);
  button->setChecked(on);
}

// The value part of the entry "NAME=value" whose name matches (without
// regard to case); false when there is none.
bool EntryValue(const TStringList& list, std::string_view name, std::string& value) {
  // The first match wins, and an entry without "=" is passed over. The split is at the first "=",
  // so "CS=a=b" gives the value "a=b", and "CS=" gives an empty value but still returns true. On
  // false the value argument is left as it was.
  for (const auto& entry : list) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && platform::SameText(std::string_view(entry).substr(0, eq), name)) {
      value = entry.substr(eq + 1);
      return true;
    }
  }
  return false;
}

// Works from the combo's text and not its index, because DisplayControllerNames can leave out an
// entry and so shift the indexes against the enumeration. A null combo gives 0.
int ControllerTypeOfText(const QComboBox* combo) {
  return combo ? ControllerTypeFromName(QStringToAnsi(combo->currentText())) : 0;
}

// A range test, so it relies on the enumerators from _ctFT800 to _ctFT813 standing together in the
// enumeration; one of another family placed between them would be treated as FT8xx on every page.
bool IsFT8xx(int type) { return type >= _ctFT800 && type <= _ctFT813; }

}  // namespace

// Reads the widget at the moment of the call, so a receiver of the command sees the current text
// and not the text at the time the object was made.
std::string TControlObject::Text() const { return QStringToAnsi(ControlText(Widget)); }

// Gives the entries of a combo box in their order; another kind of widget gives an empty list.
TStringList TControlObject::Items() const {
  TStringList items;
  if (auto* combo = qobject_cast<QComboBox*>(Widget))
    for (int i = 0; i < combo->count(); ++i) items.push_back(QStringToAnsi(combo->itemText(i)));
  return items;
}

// Creates the command object on first use and returns the same one afterwards, so its address
// stays valid as long as the widget lives. The search covers direct children so that a nested
// control's holder is not taken for this one. TControlHolder has no Q_OBJECT, so the search tells
// it apart by object name and not by its class: no other direct child may carry that name.
TObject* ControlObject(QWidget* widget) {
  if (!widget) return nullptr;
  auto* holder = widget->findChild<TControlHolder*>("qt_control_object", Qt::FindDirectChildrenOnly);
  if (!holder) holder = new TControlHolder(widget);
  return &holder->Object;
}

// A command's object can be a TControlObject that wraps a control, or a form that is a widget and
// a TObject at once; the second cast crosses from one base to the other. Null, or an object that
// is neither, gives null.
QWidget* WidgetOf(TObject* object) {
  if (auto* control = dynamic_cast<TControlObject*>(object)) return control->Widget;
  return dynamic_cast<QWidget*>(object);
}

// The pointer carries a small number, not an address, and must not be dereferenced. Numbers 0 to 8
// are taken as they are and others become 8: 3 stays 3, while 12 and -1 both give 8.
void TakeColourStyle(QWidget& form, void* styleNumber) {
  const intptr_t number = reinterpret_cast<intptr_t>(styleNumber);
  const int style = number >= 0 && number <= 8 ? int(number) : 8;
  form.setPalette(QApplication::palette());
  form.setProperty("Style", style);
  // The property takes part in the style sheet's selectors.
  form.style()->unpolish(&form);
  form.style()->polish(&form);
  form.update();
}

// A control without a "Tag" property gives 0, as does a null control, so 0 cannot be told apart
// from a tag that was never set.
int ControlTag(const QObject* control) { return control ? control->property("Tag").toInt() : 0; }
void SetControlTag(QObject* control, int tag) {
  if (control) control->setProperty("Tag", tag);
}

// The counterpart of SetControlText for reading. It also reads spin boxes, as decimal text; a null
// control or another kind gives an empty string.
QString ControlText(const QWidget* control) {
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* labeled = qobject_cast<const TLabeledEdit*>(control)) return labeled->Edit->text();
  if (auto* spin = qobject_cast<const QSpinBox*>(control)) return QString::number(spin->value());
  return {};
}

// Sets a combo, a line edit or a labelled edit without emitting its signals. In a combo the text
// must match an item exactly, including case; otherwise the fallback index is taken, and a
// fallback below -1 counts as -1, which is no selection. With fallback 3, an unknown text in a
// list of four selects the last one. Spin boxes and sliders are not handled, so their loaders set
// them directly.
void SetControlText(QWidget* control, const QString& text, int fallback) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    const QSignalBlocker block(combo);
    int at = combo->findText(text, Qt::MatchExactly);
    if (at < 0) at = fallback >= -1 ? fallback : -1;
    combo->setCurrentIndex(at);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    const QSignalBlocker block(edit);
    edit->setText(text);
  } else if (auto* labeled = qobject_cast<TLabeledEdit*>(control)) {
    const QSignalBlocker block(labeled->Edit);
    labeled->Edit->setText(text);
  }
}

// Pairs a control's object name with the key under which the record keeps its value. The first
// part must equal a name given in BuildPages and the second the record's own spelling. The
// backlight intensity is missing here because it is a slider, which SetControlText does not write;
// LoadFT8xxParameters sets it.
const std::vector<TKeyBinding>& FT800ParameterBindings() {
  static const std::vector<TKeyBinding> b = {
      {"Render_FT800", "RENDER"}, {"Clock_Spread_FT800", "CLOCK_SPREAD"},
      {"Clock_Polarity_FT800", "CLOCK_POLARITY"}, {"Clock_Frequency_FT800", "CLOCK_FREQUENCY"},
      {"Clock_Prescaler_FT800", "CLOCK_PRESCALER"}, {"Out_Bits_Red_FT800", "OUT_BITS_RED"},
      {"Out_Bits_Green_FT800", "OUT_BITS_GREEN"}, {"Out_Bits_Blue_FT800", "OUT_BITS_BLUE"},
      {"RGB_Order_FT800", "RGB_ORDER"}, {"Bit_Order_FT800", "BIT_ORDER"}, {"Rotate_FT800", "ROTATE"},
      {"VSynch0_FT800", "VSYNCH0"}, {"VSynch1_FT800", "VSYNCH1"}, {"VOffset_FT800", "VOFFSET"},
      {"VCycle_FT800", "VCYCLE"}, {"HSynch0_FT800", "HSYNCH0"}, {"HSynch1_FT800", "HSYNCH1"},
      {"HOffset_FT800", "HOFFSET"}, {"HCycle_FT800", "HCYCLE"}, {"Scanline_FT800", "SCANLINE"},
      {"BackLight_Frequency_FT800", "BACKLIGHT_FREQUENCY"}};
  return b;
}

// The same kind of table for the TIVA display page: the control name is the key with "_TIVA"
// added. Both parts are looked up as text, so a spelling such as "PALLETE" has to stay alike on
// both sides.
const std::vector<TKeyBinding>& TIVABindings() {
  static const std::vector<TKeyBinding> b = {
      {"CLOCK_FREQUENCY_TIVA", "CLOCK_FREQUENCY"}, {"PALLETE_TIVA", "PALLETE"},
      {"DATA_LOADING_TIVA", "DATA_LOADING"}, {"TIMING_SYNC_TIVA", "TIMING_SYNC"},
      {"OE_ACTIVE_TIVA", "OE_ACTIVE"}, {"PXL_CLOCK_ACTIVE_TIVA", "PXL_CLOCK_ACTIVE"},
      {"HSYNC_ACTIVE_TIVA", "HSYNC_ACTIVE"}, {"VSYNC_ACTIVE_TIVA", "VSYNC_ACTIVE"},
      {"HORIZONTAL_BACK_PORCH_TIVA", "HORIZONTAL_BACK_PORCH"}, {"HORIZONTAL_SYNC_WIDTH_TIVA", "HORIZONTAL_SYNC_WIDTH"},
      {"HORIZONTAL_FRONT_PORCH_TIVA", "HORIZONTAL_FRONT_PORCH"}, {"VERTICAL_BACK_PORCH_TIVA", "VERTICAL_BACK_PORCH"},
      {"VERTICAL_SYNC_WIDTH_TIVA", "VERTICAL_SYNC_WIDTH"}, {"VERTICAL_FRONT_PORCH_TIVA", "VERTICAL_FRONT_PORCH"},
      {"DMA_BYTE_ORDER_TIVA", "DMA_BYTE_ORDER"}, {"DMA_BURST_SIZE_TIVA", "DMA_BURST_SIZE"},
      {"DMA_FIFO_SIZE_TIVA", "DMA_FIFO_SIZE"}, {"MAPPED_MEMORY_SPACE_TIVA", "MAPPED_MEMORY_SPACE"},
      {"MEMORY_SPACE_OFFSET_TIVA", "MEMORY_SPACE_OFFSET"}, {"DMA_PRIORITY_TIVA", "DMA_PRIORITY"}};
  return b;
}

// The control names do not follow one pattern: "STMPE610_THRESHOLD" stands for the key
// "TP_THRESHOLD". The I2C address and the interrupt triggers are radio buttons and list items,
// which SetControlText cannot set, so LoadSTMPE610Page handles them apart from the table.
const std::vector<TKeyBinding>& STMPE610Bindings() {
  static const std::vector<TKeyBinding> b = {
      {"ADC_Volt_Ref_STMPE610", "ADC_VOLT_REF"}, {"ADC_Resolution_STMPE610", "ADC_RESOLUTION"},
      {"ADC_Clock_STMPE610", "ADC_CLOCK"}, {"ADC_Sample_Time_STMPE610", "ADC_SAMPLE_TIME"},
      {"Touch_Detect_Delay_STMPE610", "TOUCH_DETECT_DELAY"}, {"TP_Settling_Time_STMPE610", "TP_SETTLING_TIME"},
      {"Average_Sample_Ctrl_STMPE610", "AVERAGE_SAMPLE_CTRL"}, {"Tracking_Index_STMPE610", "TRACKING_INDEX"},
      {"FIFO_Threshold_Size_STMPE610", "FIFO_THRESHOLD_SIZE"}, {"TP_IDrive_STMPE610", "TP_IDRIVE"},
      {"STMPE610_THRESHOLD", "TP_THRESHOLD"}, {"Interrupt_Polarity_STMPE610", "INTERRUPT_POLARITY"},
      {"Interrupt_Type_STMPE610", "INTERRUPT_TYPE"}, {"XMIN_STMPE610", "XMIN"}, {"XMAX_STMPE610", "XMAX"},
      {"YMIN_STMPE610", "YMIN"}, {"YMAX_STMPE610", "YMAX"}, {"Rotation_STMPE610", "ROTATION"}};
  return b;
}

// Here the calibration keys are written with an underscore, "X_MIN", where the STMPE610 record
// uses "XMIN"; the two tables cannot share rows.
const std::vector<TKeyBinding>& TSC2006Bindings() {
  static const std::vector<TKeyBinding> b = {
      {"TSC2006_CS_Edt", "TSC2006_CS"}, {"TSC2006_CS_Direction_Edt", "TSC2006_CS_DIRECTION"},
      {"TSC2006_RST_Edt", "TSC2006_RST"}, {"TSC2006_RST_Direction_Edt", "TSC2006_RST_DIRECTION"},
      {"ADC_Resolution_CB_TSC2006", "ADC_RESOLUTION"}, {"ADC_Conversion_Clock_CB_TSC2006", "ADC_CONVERSION_CLOCK"},
      {"Stabilization_Time_CB_TSC2006", "STABILIZATION_TIME"}, {"Precharge_Time_CB_TSC2006", "PRECHARGE_TIME"},
      {"Sense_Time_CB_TSC2006", "SENSE_TIME"}, {"Longer_Sampling_Mode_CB_TSC2006", "LONGER_SAMPLING_MODE"},
      {"TSC2006_THRESHOLD_Edt", "TOUCH_TRESHOLD"}, {"XMIN_TSC2006", "X_MIN"}, {"XMAX_TSC2006", "X_MAX"},
      {"YMIN_TSC2006", "Y_MIN"}, {"YMAX_TSC2006", "Y_MAX"}};
  return b;
}

// ---- building the pages ----------------------------------------------------------------

namespace {

// Helpers that create a control, name it and place it in one call. The controls get a Qt parent,
// which owns and deletes them, so the builder itself can be a short-lived local object.
struct TBuilder {
  TfrmPNRAOptionsTabs* Form;

  // With a null layout the group is merely parented; the caller then places it by geometry or adds
  // it to a form row. A null name is for groups that nothing looks up later.
  QGroupBox* Group(QWidget* parent, QLayout* into, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    if (name) g->setObjectName(name);
    if (into) into->addWidget(g);
    return g;
  }
  // Reuses the widget's form layout or creates one on first use, so rows can be added in any order
  // of helper calls. The widget must not already have a layout of another kind, since Qt refuses a
  // second layout on a widget.
  static QFormLayout* Form_(QWidget* w) {
    if (auto* f = qobject_cast<QFormLayout*>(w->layout())) return f;
    return new QFormLayout(w);
  }
  // The label is also kept as the "caption" property, because the combo has no link back to its
  // label in the row; LoadFT8xxConnections builds the pin key from it. A default index of -1
  // leaves nothing selected, which is how the display controller starts.
  QComboBox* Combo(QWidget* parent, const char* name, const QString& label, const QStringList& items, int def,
                   bool plain = false) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(def);
    c->setProperty("caption", label);
    if (plain) c->setProperty("plainCombo", true);
    Form_(parent)->addRow(label, c);
    return c;
  }
  // A maxLength of 0 keeps Qt's own limit instead of forbidding input.
  QLineEdit* Edit(QWidget* parent, const char* name, const QString& label, int maxLength = 0,
                  const QString& text = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    Form_(parent)->addRow(label, e);
    return e;
  }
  // Adds the row without a separate label, since the control brings its own; that is the
  // difference from Edit, and what lets a loader ask the control for its caption.
  TLabeledEdit* Labeled(QWidget* parent, const char* name, const QString& caption) {
    auto* e = new TLabeledEdit(name, caption, false, parent);
    Form_(parent)->addRow(e);
    return e;
  }
  QPlainTextEdit* Memo(QWidget* parent, QLayout* into, const char* name, const QString& label) {
    into->addWidget(new QLabel(label, parent));
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    into->addWidget(m);
    return m;
  }
  // The tag tells handlers which choice was clicked. In the Preset and Manual pairs and in the
  // resource choice, tag 1 marks the button that enables the related controls and tag 0 the one
  // that disables them.
  QRadioButton* Radio(QWidget* parent, QLayout* into, const char* name, const QString& caption, int tag, bool on) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    SetControlTag(r, tag);
    r->setChecked(on);
    into->addWidget(r);
    return r;
  }
  QCheckBox* Check(QWidget* parent, QLayout* into, const char* name, const QString& caption, bool on) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(on);
    into->addWidget(c);
    return c;
  }
  // The calibration group: four edits and the Preset/Manual pair.
  QGroupBox* Calibration(QWidget* parent, QLayout* into, const char* groupName, const char* const edits[4],
                         const char* preset, const char* manual, QRadioButton*& presetRB, QRadioButton*& manualRB,
                         int maxLength) {
    // The names in edits must come in the order XMin, XMax, YMin, YMax, as the labels are assigned
    // by position. The two buttons are returned through the reference arguments so that each touch
    // page stores its own pair. The form layout is made first; Edit then finds it and adds its
    // rows there.
    auto* g = Group(parent, into, groupName, "Calibration ");
    auto* f = new QFormLayout(g);
    const char* labels[4] = {"XMin", "XMax", "YMin", "YMax"};
    // The edits start disabled to agree with Manual being checked below; EnablePresetGroup enables
    // them when Preset is chosen.
    for (int i = 0; i < 4; ++i) Edit(g, edits[i], labels[i], maxLength)->setEnabled(false);
    auto* row = new QHBoxLayout;
    presetRB = Radio(g, row, preset, "Preset", 1, false);
    manualRB = Radio(g, row, manual, "Manual", 0, true);
    f->addRow(row);
    return g;
  }
};

// Both ends are included, so Numbers(0, 6) gives seven entries and the entry's index equals its
// number. A start above the end gives an empty list.
QStringList Numbers(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << QString::number(i);
  return out;
}

}  // namespace

// The pages must exist before the timer runs, because its handler touches the locate button. The
// resource file is looked for once a second, so the button follows a file that appears or vanishes
// outside the program.
TfrmPNRAOptionsTabs::TfrmPNRAOptionsTabs(QWidget* parent) : QWidget(parent) {
  setObjectName("frmPNRAOptionsTabs");
  BuildPages();
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { CheckResourceFile(); });
  Timer1->start();
}

TfrmPNRAOptionsTabs::~TfrmPNRAOptionsTabs() = default;

// The quiet mark is tested first, so it is used up by this show even when no handler is set.
void TfrmPNRAOptionsTabs::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!TakeQuietShow(this) && ShowHandler) ShowHandler();
}

// Shows a form without its ShowHandler running. The mark is set just for a form that is not
// visible, since showing a visible one sends no show event. It is cleared again afterwards because
// the event may not come, for instance under a hidden parent, and a left-over mark would silence
// the next ordinary show.
void ShowQuietly(QWidget* form) {
  if (!form) return;
  if (!form->isVisible()) form->setProperty("quietShow", true);
  form->show();
  form->setProperty("quietShow", QVariant());
}

// Reads the mark and clears it in one step, so one call of ShowQuietly silences at most one show
// event.
bool TakeQuietShow(QWidget* form) {
  const bool quiet = form->property("quietShow").toBool();
  form->setProperty("quietShow", QVariant());
  return quiet;
}

// Creates the pages in the order of the page constants and then fills them one block at a time.
// The object names given here are part of the contract with the binding tables and the Load
// methods: renaming a control means changing them as well.
void TfrmPNRAOptionsTabs::BuildPages() {
  TBuilder b{this};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Options_pager = new QTabWidget(this);
  Options_pager->setObjectName("Options_pager");
  outer->addWidget(Options_pager);
  const char* names[pgCount] = {"PatternWizard_Page", "General_Page",     "Set_Active_Page", "TFT_Connection_Page",
                                "FT800_Connection_Page", "TIVA_Connection_Page", "Default_TP_Page", "FT800_TP_page",
                                "STMPE610_TP_Page",      "TIVA_TP_Page",         "Resources_Page"};
  const char* captions[pgCount] = {"PatternWizzard", "General",     "Set Active",  "TFT",
                                   "TFT",            "TFT",         "Touch Panel", "Touch Panel",
                                   "Touch Panel",    "Touch Panel", "Resources"};
  // Page i becomes tab i, so the pg constants double as tab indexes in the rest of the code. A new
  // page needs its constant, name and caption at the same position. Tabs are later hidden but not
  // removed, which keeps these indexes valid.
  for (int i = 0; i < pgCount; ++i) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    Page[i] = new QWidget;
    Page[i]->setObjectName(names[i]);
    scroll->setWidget(Page[i]);
    Options_pager->addTab(scroll, captions[i]);
  }

  // Page 0: the new pattern's origin and name.
  {
    // The board list stays hidden until "From existing one" is chosen. The group's fixed height
    // goes with that: 120 without the list and 160 with it, set by the two OnPattern methods.
    auto* v = new QVBoxLayout(Page[pgPattern]);
    PatternGB = b.Group(Page[pgPattern], v, "PatternGB", "Create new hardware pattern:");
    auto* g = new QVBoxLayout(PatternGB);
    FromScratch_RB = b.Radio(PatternGB, g, "FromScratch_RB", "From scratch", 0, true);
    FromExisting_RB = b.Radio(PatternGB, g, "FromExisting_RB", "From existing one", 0, false);
    BoardCB = new QComboBox(PatternGB);
    BoardCB->setObjectName("BoardCB");
    BoardCB->addItem("Custom");
    BoardCB->hide();
    g->addWidget(BoardCB);
    PatternGB->setFixedHeight(120);
    auto* ng = b.Group(Page[pgPattern], v, nullptr, "Hardware pattern name:");
    auto* nl = new QVBoxLayout(ng);
    BoardName_Edt = new QLineEdit("new_pattern_name", ng);
    BoardName_Edt->setObjectName("BoardName_Edt");
    BoardName_Edt->setPlaceholderText("new_pattern_name");
    nl->addWidget(BoardName_Edt);
    v->addStretch();
  }
  // Page 1: general.
  {
    auto* v = new QVBoxLayout(Page[pgGeneral]);
    auto* top = new QWidget(Page[pgGeneral]);
    v->addWidget(top);
    // Nothing is selected until a board is loaded or the wizard starts a new pattern, and the
    // combo is locked outside wizard mode by SetWizardMode.
    ControllerCB = b.Combo(top, "ControllerCB", "Display Controller", DisplayControllerNames(), -1);
    ControllerCB->setEnabled(false);
    DisplayWidth_Edt = new QSpinBox(top);
    DisplayHeight_Edt = new QSpinBox(top);
    // Both boxes start at the range 1 to 10000; Qt clamps a value outside the range, so a size of
    // 0 shows as 1. OnControllerChanged replaces the maximum with the limit of the chosen
    // controller.
    for (auto [spin, name, label] : {std::tuple{DisplayWidth_Edt, "DisplayWidth_Edt", "Display Width"},
                                     std::tuple{DisplayHeight_Edt, "DisplayHeight_Edt", "Display Height"}}) {
      spin->setObjectName(name);
      spin->setRange(1, 10000);
      spin->setValue(1);
      spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
      spin->setEnabled(false);
      TBuilder::Form_(top)->addRow(label, spin);
    }
    auto* tg = b.Group(Page[pgGeneral], v, nullptr, "Touch Controller Type");
    auto* tl = new QVBoxLayout(tg);
    TouchPanelControllerCB = new QComboBox(tg);
    TouchPanelControllerCB->setObjectName("TouchPanelControllerCB");
    TouchPanelControllerCB->setEnabled(false);
    tl->addWidget(TouchPanelControllerCB);
    TouchMeControllerInfolbl = new QLabel(
        "Default touch panel controllers located on Orventa's development systems and quormedia boards.", tg);
    TouchMeControllerInfolbl->setObjectName("TouchMeControllerInfolbl");
    TouchMeControllerInfolbl->setWordWrap(true);
    tl->addWidget(TouchMeControllerInfolbl);
    SetActiveCB = b.Check(Page[pgGeneral], v, "SetActiveCB", "Custom TFT communication routines", false);
    auto* hints = b.Check(Page[pgGeneral], v, "EnableHintsCB", "Enable hints", false);
    hints->hide();
    InitMCU_Memo = b.Memo(Page[pgGeneral], v, "InitMCU_Memo", "Init Code:");
    InitMCU_Memo->setToolTip("Double click to enlarge/reduce size");
    v->addWidget(new QLabel("Optionally add your MCU specific initialization code", Page[pgGeneral]));
  }
  // Page 2: custom routines.
  {
    auto* v = new QVBoxLayout(Page[pgSetActive]);
    auto* g = b.Group(Page[pgSetActive], v, nullptr, "Set Active Routines");
    auto* l = new QVBoxLayout(g);
    struct {
      QPlainTextEdit** memo;
      const char* name;
      const char* label;
      const char* note;
    } memos[] = {
        {&SetIndex_Memo, "SetIndex_Memo", "Set Index Code:",
         "Set Index routine contains code that sets  address of controller's register to be written afterwards with "
         "Write Command procedure."},
        {&WriteCommand_Memo, "WriteCommand_Memo", "Write Command Code:",
         "Write Command routine contains code that sets value of controller's register to be previously set with Set "
         "Index procedure."},
        {&WriteData_Memo, "WriteData_Memo", "Write Data Code:",
         "Write Data routine sends data to TFT DataPort. Writing to 8bit or 16bit TFT DataPort should be taken into "
         "account here."},
        {&AdditionalCode_Memo, "AdditionalCode_Memo", "Additional Code and Procedures:",
         "Here you should insert (if needed) additional code, procedures or functions required by Set Index, Write "
         "Command and Write Data routines."}};
    // Each entry holds the address of a form field, so the loop both creates the memo and stores
    // it in the right member.
    for (auto& m : memos) {
      *m.memo = b.Memo(g, l, m.name, m.label);
      auto* note = new QLabel(m.note, g);
      note->setWordWrap(true);
      l->addWidget(note);
    }
  }
  // Page 3: generic display connections.
  {
    auto* v = new QVBoxLayout(Page[pgTFT]);
    TFTConnectionsGB = b.Group(Page[pgTFT], v, "TFTConnectionsGB", "Connections ");
    auto* h = new QHBoxLayout(TFTConnectionsGB);
    left_GB = b.Group(TFTConnectionsGB, h, "left_GB", "");
    right_GB = b.Group(TFTConnectionsGB, h, "right_GB", "");
    // The columns start empty but need their layouts now: AddConnectionEdit adds to a layout that
    // is already there. Rebuilding the edits deletes child widgets and leaves the layouts in
    // place.
    new QVBoxLayout(left_GB);
    new QVBoxLayout(right_GB);
    v->addStretch();
  }
  // Page 4: FT8xx display.
  {
    QWidget* p = Page[pgFT800];
    auto* v = new QVBoxLayout(p);
    FT800ConnectionsGB = b.Group(p, v, "FT800ConnectionsGB", "Connections ");
    // The captions are the pin names of the FT800 record. They are compared without regard to
    // case, so "RST_Direction" finds the entry "RST_DIRECTION=...".
    for (auto [name, caption] : {std::pair{"CS_FT800", "CS"}, std::pair{"RST_FT800", "RST"},
                                 std::pair{"RST_Direction_FT800", "RST_Direction"},
                                 std::pair{"CS_Direction_FT800", "CS_Direction"}, std::pair{"SPI_No_FT800", "SPI_No"}})
      b.Labeled(FT800ConnectionsGB, name, caption);
    // Index 1, EXTERNAL, is both the starting choice and the one LoadFT8xxConnections returns to
    // when the board has no oscillator entry.
    b.Combo(FT800ConnectionsGB, "Oscillator_FT800", "Oscillator", {"INTERNAL", "EXTERNAL"}, 1, true);
    // The check box text takes part in the pin key: the loader adds "_SPI_LINES" to "Shared" and
    // looks that up without regard to case.
    auto* shared = new QCheckBox("Shared", FT800ConnectionsGB);
    shared->setObjectName("Shared_SPI_Lines_FT800");
    TBuilder::Form_(FT800ConnectionsGB)->addRow(shared);
    auto* pg = b.Group(p, v, nullptr, "Display ");
    // "SINGLE_LINE" is kept as the board's text; the generators map it to an
    // empty render code (which register value it should give is still open).
    b.Combo(pg, "Render_FT800", "Render", {"NORMAL", "SINGLE_LINE"}, 0, true);
    b.Combo(pg, "Clock_Spread_FT800", "Clock Spread", {"DISABLED", "ENABLED"}, 0, true);
    b.Combo(pg, "Clock_Polarity_FT800", "Polarity", {"RISE", "FALL"}, 0, true);
    b.Edit(pg, "Clock_Frequency_FT800", "Frequency");
    b.Edit(pg, "Clock_Prescaler_FT800", "Prescaler");
    b.Combo(pg, "Out_Bits_Red_FT800", "Out Bits R", Numbers(0, 6), 0, true);
    b.Combo(pg, "Out_Bits_Green_FT800", "Out Bits G", Numbers(0, 6), 0, true);
    b.Combo(pg, "Out_Bits_Blue_FT800", "Out Bits B", Numbers(0, 6), 0, true);
    b.Combo(pg, "RGB_Order_FT800", "RGB Order", {"RGB", "BGR", "GBR", "GRB", "BRG", "RBG"}, 0, true);
    b.Combo(pg, "Bit_Order_FT800", "Bit Order", {"NORMAL", "REVERSE"}, 0, true);
    b.Combo(pg, "Rotate_FT800", "Rotate", {"0", "180"}, 0, true);
    for (auto [name, label] : {std::pair{"VSynch0_FT800", "VSync0"}, std::pair{"VSynch1_FT800", "VSync1"},
                               std::pair{"VOffset_FT800", "VOffset"}, std::pair{"VCycle_FT800", "VCycle"},
                               std::pair{"HSynch0_FT800", "HSync0"}, std::pair{"HSynch1_FT800", "HSync1"},
                               std::pair{"HOffset_FT800", "HOffset"}, std::pair{"HCycle_FT800", "HCycle"},
                               std::pair{"Scanline_FT800", "Scanline"}})
      b.Edit(pg, name, label);
    auto* bl = b.Group(p, v, nullptr, "Backlight ");
    BackLight_Intensity_FT800 = new QSlider(Qt::Horizontal, bl);
    BackLight_Intensity_FT800->setObjectName("BackLight_Intensity_FT800");
    // The range ends at 128, the same number LoadFT8xxParameters fills in when the board has no
    // intensity.
    BackLight_Intensity_FT800->setRange(0, 128);
    TBuilder::Form_(bl)->addRow("Intensity ", BackLight_Intensity_FT800);
    b.Edit(bl, "BackLight_Frequency_FT800", "Frequency");
  }
  // Page 5: TIVA display.
  {
    QWidget* p = Page[pgTIVA];
    b.Edit(p, "CLOCK_FREQUENCY_TIVA", "TFT Pixel Clock [Hz]");
    b.Combo(p, "PALLETE_TIVA", "RGB Data Type",
            {"24 Bit Packed", "24 Bit UnPacked", "16 Bit Palettized", "12 Bit Palettized"}, 2);
    b.Combo(p, "DATA_LOADING_TIVA", "Data Loading", {"Load Data Only", "Load Pallete Only", "Load Pallete and Data"},
            2);
    b.Combo(p, "TIMING_SYNC_TIVA", "Timing Sync", {"On Opposite Pixclk", "On Falling Pixclk", "On Rising Pixclk"}, 0);
    for (auto [name, label] : {std::pair{"OE_ACTIVE_TIVA", "OE Active On"},
                               std::pair{"PXL_CLOCK_ACTIVE_TIVA", "PixClk Active On"},
                               std::pair{"HSYNC_ACTIVE_TIVA", "HSync Active On"},
                               std::pair{"VSYNC_ACTIVE_TIVA", "VSync Active On"}})
      b.Combo(p, name, label, {"Active High", "Active Low"}, 0);
    for (auto [name, label] : {std::pair{"HORIZONTAL_BACK_PORCH_TIVA", "Horizontal Back Porch "},
                               std::pair{"HORIZONTAL_SYNC_WIDTH_TIVA", "Horizontal Sync Width "},
                               std::pair{"HORIZONTAL_FRONT_PORCH_TIVA", "Horizontal Front Porch "},
                               std::pair{"VERTICAL_BACK_PORCH_TIVA", "Vertical Back Porch"},
                               std::pair{"VERTICAL_SYNC_WIDTH_TIVA", "Vertical Sync Width"},
                               std::pair{"VERTICAL_FRONT_PORCH_TIVA", "Vertical Front Porch"}})
      b.Edit(p, name, label);
    b.Combo(p, "DMA_BYTE_ORDER_TIVA", "DMA Byte Order", {"0123", "1023", "3210", "2301"}, 0);
    b.Combo(p, "DMA_BURST_SIZE_TIVA", "DMA Burst Size", {"1", "2", "4", "8", "16"}, 4);
    b.Combo(p, "DMA_FIFO_SIZE_TIVA", "DMA FIFO Size", {"8", "16", "32", "64", "128", "256", "512"}, 6);
    b.Combo(p, "MAPPED_MEMORY_SPACE_TIVA", "EPI address space", {"0x10000000", "0x60000000", "0x80000000"}, 0);
    b.Edit(p, "MEMORY_SPACE_OFFSET_TIVA", "Address Offset (hex)");
    // Gives the texts "DMA priority 0" to "DMA priority 7". Loading compares the whole text, so
    // the board's value has to contain the words and not just the digit.
    QStringList priorities;
    for (int i = 0; i < 8; ++i) priorities << QString("DMA priority %1").arg(i);
    b.Combo(p, "DMA_PRIORITY_TIVA", "DMA priority", priorities, 7);
    auto* c1 = new QCheckBox("Restart on DMA underflow", p);
    c1->setObjectName("DMA_PING_PONG_TRANSFER_TIVA");
    c1->setChecked(true);
    auto* c2 = new QCheckBox("Use DMA Ping Pong Transfer", p);
    c2->setObjectName("TFT_RESTART_UNDERFLOW_TIVA");
    c2->setChecked(true);
    TBuilder::Form_(p)->addRow(c1);
    TBuilder::Form_(p)->addRow(c2);
  }
  // Page 6: resistive touch through the MCU's A/D converter.
  {
    QWidget* p = Page[pgDefaultTP];
    auto* v = new QVBoxLayout(p);
    Touch_GB = b.Group(p, v, "Touch_GB", "A/D Settings ");
    auto* tv = new QVBoxLayout(Touch_GB);
    ADC_CODE_Memo = b.Memo(Touch_GB, tv, "ADC_CODE_Memo", "Init Code:");
    ADC_CODE_Memo->setToolTip("Write code for A/D module setup");
    auto* edits = new QWidget(Touch_GB);
    tv->addWidget(edits);
    b.Edit(edits, "READ_X_CH_NO", "READ-X: A/D Channel", 50);
    b.Edit(edits, "READ_Y_CH_NO", "READ-Y: A/D Channel", 50);
    b.Edit(edits, "ADC_THRESHOLD", "ADC Threshold Value", 50);
    auto* cg = b.Group(Touch_GB, tv, "TPConnectionsGB", "Connections ");
    auto* cl = new QVBoxLayout(cg);
    TP_Connections_SB = new QWidget(cg);
    TP_Connections_SB->setObjectName("TP_Connections_SB");
    // TP_Connections_SB starts with an empty layout for the same reason as the TFT columns:
    // BuildTPConnectionEdits fills it later from the board's pins or the chosen controller's list.
    new QVBoxLayout(TP_Connections_SB);
    cl->addWidget(TP_Connections_SB);
    const char* cal[4] = {"XMIN_Edit", "XMAX_Edit", "YMIN_Edit", "YMAX_Edit"};
    b.Calibration(Touch_GB, tv, "CalibrationGB", cal, "Preset_RB", "Manual_RB", Preset_RB, Manual_RB, 50);
    EnableTPCheckBox = b.Check(p, v, "EnableTPCheckBox", "Enable Touch Panel", true);
  }
  // Page 7: the FT8xx touch engine.
  {
    QWidget* p = Page[pgFT800TP];
    auto* v = new QVBoxLayout(p);
    FT800TouchGB = b.Group(p, v, "FT800TouchGB", "Touch Panel ");
    FT800TouchGB->setMinimumHeight(420);
    // The two settings groups and the calibration group go into no layout, because either the A/D
    // or the capacitive group is shown and the calibration group has to move up or down to follow
    // it.
    FT800ADGroup = b.Group(FT800TouchGB, nullptr, "FT800ADGroup", "A/D Settings ");
    b.Combo(FT800ADGroup, "Touch_ADC_Mode_FT800", "TouchADCMode", {"SINGLEENDED", "DIFFERENTIAL"}, 0, true);
    b.Combo(FT800ADGroup, "Touch_Mode_FT800", "TouchMode", {"OFF", "ONESHOT", "FRAME", "CONTINUOUS"}, 3, true);
    for (auto [name, label] : {std::pair{"Touch_Threshold_FT800", "TouchTreshold"},
                               std::pair{"Touch_Oversample_FT800", "TouchOversample"},
                               std::pair{"Touch_Settle_FT800", "TouchSettle"},
                               std::pair{"Touch_Charge_FT800", "TouchCharge"}})
      b.Edit(FT800ADGroup, name, label);
    FT800CapGroup = b.Group(FT800TouchGB, nullptr, "FT800CapGroup", "Settings ");
    auto* op = b.Combo(FT800CapGroup, "Operation_Mode_FT800", "OperationMode",
                       {"EXTENDED(MULTI-TOUCH)", "COMPATIBILITY(SINGLE-TOUCH)"}, 1, true);
    op->setVisible(false);
    b.Combo(FT800CapGroup, "CTouch_Mode_FT800", "TouchMode", {"OFF", "ONESHOT", "CONTINUOUS"}, 2, true);
    FT800CalibGroup = b.Group(FT800TouchGB, nullptr, "FT800CalibGroup", "Calibration ");
    auto* cf = new QFormLayout(FT800CalibGroup);
    // Creates the edits Transform_A_FT800 to Transform_F_FT800. LoadFT8xxTouchPage forms the same
    // names from the index 0 to 5, so the letters must stay in this order and without gaps.
    for (char c = 'A'; c <= 'F'; ++c) {
      const QByteArray name = QByteArray("Transform_") + c + "_FT800";
      auto* e = new QLineEdit(FT800CalibGroup);
      e->setObjectName(name);
      e->setEnabled(false);
      cf->addRow(QString(c), e);
    }
    auto* row = new QHBoxLayout;
    Preset_RB_FT800 = b.Radio(FT800CalibGroup, row, "Preset_RB_FT800", "Preset", 1, false);
    Manual_RB_FT800 = b.Radio(FT800CalibGroup, row, "Manual_RB_FT800", "Manual", 0, true);
    cf->addRow(row);
    // The positions are set by hand for the resistive case: the A/D group ends at 17 + 200 = 217,
    // just above the calibration group at 223, which ends at 223 + 190 = 413, inside the minimum
    // height of 420. A taller group needs these numbers and those in ShowFT8xxTPPage changed
    // together.
    FT800ADGroup->setGeometry(10, 17, 420, 200);
    FT800CapGroup->setGeometry(10, 50, 420, 120);
    FT800CalibGroup->setGeometry(10, 223, 420, 190);
    EnableTPCheckBox_FT800 = b.Check(p, v, "EnableTPCheckBox_FT800", "Enable Touch Panel", true);
    v->addStretch();
  }
  // Page 8: STMPE610.
  {
    QWidget* p = Page[pgSTMPE610TP];
    auto* v = new QVBoxLayout(p);
    STMPE610GB = b.Group(p, v, "STMPE610GB", "A/D Settings ");
    QWidget* g = STMPE610GB;
    b.Combo(g, "ADC_Volt_Ref_STMPE610", "ADC Voltage reference", {"Internal", "External"}, 0);
    b.Combo(g, "ADC_Resolution_STMPE610", "ADC Resolution", {"10-bit", "12-bit"}, 1);
    b.Combo(g, "ADC_Clock_STMPE610", "ADC Clock", {"1.625 MHz", "3.25 MHz", "6.5 MHz", "6.5 MHz"}, 1);
    b.Combo(g, "ADC_Sample_Time_STMPE610", "ADC Sample Time", {"36", "44", "56", "64", "80", "96", "124"}, 2);
    b.Combo(g, "Touch_Detect_Delay_STMPE610", "Touch Det. Delay",
            {"10 us", "50 us", "100 us", "500 us", "1 ms", "5 ms", "10 ms", "50 ms"}, 3);
    b.Combo(g, "TP_Settling_Time_STMPE610", "Touch Settle Time",
            {"10 us", "100 us", "500 us", "1 ms", "5 ms", "10 ms", "50 ms", "100 ms"}, 3);
    b.Combo(g, "Average_Sample_Ctrl_STMPE610", "ADC average sample",
            {"1 sample", "2 samples", "4 samples", "8 samples"}, 2);
    b.Combo(g, "Tracking_Index_STMPE610", "Tracking Index",
            {"No window tracking", "4", "8", "16", "32", "64", "92", "127"}, 0);
    TP_I2C_Address_STMPE610 = new QGroupBox("Module I2C address", g);
    TP_I2C_Address_STMPE610->setObjectName("TP_I2C_Address_STMPE610");
    auto* al = new QHBoxLayout(TP_I2C_Address_STMPE610);
    // The button's text is the value itself: LoadSTMPE610Page compares it with the board's
    // address, so the two texts must keep the board's spelling.
    b.Radio(TP_I2C_Address_STMPE610, al, "TP_I2C_Address_STMPE610_0", "0x82", 0, false);
    b.Radio(TP_I2C_Address_STMPE610, al, "TP_I2C_Address_STMPE610_1", "0x88", 0, true);
    TBuilder::Form_(g)->addRow(TP_I2C_Address_STMPE610);
    b.Edit(g, "FIFO_Threshold_Size_STMPE610", "FIFO Size", 50, "1");
    b.Combo(g, "TP_IDrive_STMPE610", "Touch IDrive", {"20 mA", "50 mA"}, 0);
    b.Edit(g, "STMPE610_THRESHOLD", "Touch Threshold", 50);
    b.Combo(g, "Interrupt_Polarity_STMPE610", "Interrupt polarity",
            {"Active high/rising edge", "Active low/falling edge"}, 0);
    b.Combo(g, "Interrupt_Type_STMPE610", "Interrupt type", {"Edge interrupt", "Level interrupt"}, 0);
    // The position of an item is its number in the board's keys: "Touch Detected" is
    // INTERRUPT_TRIGGERS0 and "FIFO Empty" is INTERRUPT_TRIGGERS4. Sorting or inserting items
    // would attach the stored states to other triggers.
    Interrupt_Triggers_STMPE610 = new QListWidget(g);
    Interrupt_Triggers_STMPE610->setObjectName("Interrupt_Triggers_STMPE610");
    for (const char* t : {"Touch Detected", "FIFO Treshold", "FIFO Overflowed", "FIFO Full", "FIFO Empty", "ADC",
                          "GPIO"}) {
      auto* item = new QListWidgetItem(t, Interrupt_Triggers_STMPE610);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
    TBuilder::Form_(g)->addRow("Interrupt triggers", Interrupt_Triggers_STMPE610);
    auto* ei = new QCheckBox("Enable Interrupts", g);
    ei->setObjectName("Enable_Interrupts_STMPE610");
    ei->setChecked(true);
    TBuilder::Form_(g)->addRow(ei);
    b.Combo(g, "Rotation_STMPE610", "Rotation", {"0", "90", "180", "270"}, 0);
    const char* cal[4] = {"XMIN_STMPE610", "XMAX_STMPE610", "YMIN_STMPE610", "YMAX_STMPE610"};
    // No layout is passed because STMPE610GB uses a form layout; the finished group is added to it
    // as a row of its own.
    auto* cg = b.Calibration(g, nullptr, "CalibrationGB_STMPE610", cal, "Preset_RB_STMPE610", "Manual_RB_STMPE610",
                             Preset_RB_STMPE610, Manual_RB_STMPE610, 50);
    TBuilder::Form_(g)->addRow(cg);
    EnableTPCheckBox_STMPE610 = b.Check(p, v, "EnableTPCheckBox_STMPE610", "Enable Touch Panel", true);
  }
  // Page 9: TSC2006.
  {
    QWidget* p = Page[pgTSC2006TP];
    auto* v = new QVBoxLayout(p);
    TSC2006GB = b.Group(p, v, "TSC2006GB", "A/D Settings:");
    QWidget* g = TSC2006GB;
    auto* conn = b.Group(g, nullptr, "TSC2006ConnectionsGB", "Connections");
    for (auto [name, label] : {std::pair{"TSC2006_CS_Edt", "TSC2006_CS"},
                               std::pair{"TSC2006_CS_Direction_Edt", "TSC2006_CS_Direction"},
                               std::pair{"TSC2006_RST_Edt", "TSC2006_RST"},
                               std::pair{"TSC2006_RST_Direction_Edt", "TSC2006_RST_Direction"}})
      b.Edit(conn, name, label, 50);
    TBuilder::Form_(g)->addRow(conn);
    b.Combo(g, "ADC_Resolution_CB_TSC2006", "ADC Resolution", {"10-bit resolution", "12-bit resolution"}, 1);
    b.Combo(g, "ADC_Conversion_Clock_CB_TSC2006", "ADC Coversion Clock", {"1 MHz", "2 MHz", "4 MHz"}, 1);
    // Some items in these lists end in spaces. As SetControlText matches exactly, the spaces
    // belong to the value, and trimming them here could stop a board's text from being found.
    b.Combo(g, "Stabilization_Time_CB_TSC2006", "Stabilization Time",
            {"0 us", "100 us", "500 us", "1 ms  ", "5 ms", "10 ms", "50 ms", "100 ms"}, 2);
    b.Combo(g, "Precharge_Time_CB_TSC2006", "Precharge Time",
            {"20 us", "84 us", "276 us  ", "340 us", "1044 us", "1108 us", "1300 us", "1364 us"}, 0);
    b.Combo(g, "Sense_Time_CB_TSC2006", "Sense Time",
            {"32 us", "96 us", "544 us  ", "608 us", "2080 us", "2144 us", "2592 us", "2656 us", ""}, 0);
    b.Combo(g, "Longer_Sampling_Mode_CB_TSC2006", "Longer Sampling", {"True", "False"}, 0);
    b.Edit(g, "TSC2006_THRESHOLD_Edt", "Touch Threshold", 50);
    const char* cal[4] = {"XMIN_TSC2006", "XMAX_TSC2006", "YMIN_TSC2006", "YMAX_TSC2006"};
    auto* cg = b.Calibration(g, nullptr, "CalibrationGB_TSC2006", cal, "Preset_RB_TSC2006", "Manual_RB_TSC2006",
                             Preset_RB_TSC2006, Manual_RB_TSC2006, 50);
    TBuilder::Form_(g)->addRow(cg);
    // The name says TIVA, but this box belongs to the TSC2006 page; SetTouchPanelEnabled uses it
    // for touch type 3.
    EnableTPCheckBox_TIVA = b.Check(p, v, "EnableTPCheckBox_TIVA", "Enable Touch Panel", true);
  }
  // Page 10: resources.
  {
    QWidget* p = Page[pgResources];
    auto* v = new QVBoxLayout(p);
    auto* sg = b.Group(p, v, nullptr, "Store Resources ");
    auto* sl = new QVBoxLayout(sg);
    // Tag 0 for the internal store and tag 1 for the external one are what EnableExternalResources
    // reads to decide whether the group below is usable.
    CodeRB = b.Radio(sg, sl, "CodeRB", "Internally", 0, true);
    CodeRB->setToolTip("Internal MCU flash");
    BinaryRB = b.Radio(sg, sl, "BinaryRB", "Externally", 1, false);
    BinaryRB->setToolTip("External media (MMC/SD cards, serial FLASH...)");
    ExternallyGB = b.Group(sg, sl, "ExternallyGB", "");
    auto* el = new QVBoxLayout(ExternallyGB);
    auto* mediaRow = new QHBoxLayout;
    mediaRow->addWidget(new QLabel("Select Media: ", ExternallyGB));
    MediaCB = new QComboBox(ExternallyGB);
    MediaCB->setObjectName("MediaCB");
    MediaCB->addItem("MMC");
    mediaRow->addWidget(MediaCB);
    el->addLayout(mediaRow);
    el->addWidget(new QLabel("Options: ", ExternallyGB));
    Jpeg2BmpCHB = b.Check(ExternallyGB, el, "Jpeg2BmpCHB", "JPEG as BMP", false);
    Jpeg2BmpCHB->setToolTip("Convert and store JPEGs as bitmaps");
    FileSystemCHB = b.Check(ExternallyGB, el, "FileSystemCHB", "Use Orvex file system", false);
    GlobalDeclMEMO = b.Memo(ExternallyGB, el, "GlobalDeclMEMO", "Global Declarations:");
    InitCodeMEMO = b.Memo(ExternallyGB, el, "InitCodeMEMO", "Init Code:");
    ReadCodeMEMO = b.Memo(ExternallyGB, el, "ReadCodeMEMO", "Get Data Code:");
    el->addWidget(new QLabel("* Use %FILE_NAME for resource file name      in code", ExternallyGB));
    auto* note = new QLabel(
        "Resource file is used to store fonts and images to microcontroller code memory (internal FLASH) or external "
        "media (such as MMC/SD cards, serial FLASH/EEPROM...)",
        p);
    note->setWordWrap(true);
    v->addWidget(note);
    locateResource_Btn = new QPushButton("Locate Resource File", p);
    locateResource_Btn->setObjectName("locateResource_Btn");
    locateResource_Btn->setEnabled(false);
    v->addWidget(locateResource_Btn);
    v->addStretch();
    // Starts in step with "Internally" being checked. The contents are disabled one by one while
    // the group box itself stays enabled, so enabling them later also has to go through the
    // children, as SetChildrenEnabled does.
    for (QWidget* w : ExternallyGB->findChildren<QWidget*>()) w->setEnabled(false);
  }

  // Until a controller is known the generic set is shown: General, TFT, the A/D touch page and
  // Resources. The other tabs appear through the controller and touch handlers or the wizard mode.
  Options_pager->setCurrentIndex(pgGeneral);
  for (int i = 0; i < pgCount; ++i) Options_pager->setTabVisible(i, i == pgGeneral || i == pgTFT ||
                                                                          i == pgDefaultTP || i == pgResources);
}

// ---- the controller list and code templates ------------------------------------------

QStringList TfrmPNRAOptionsTabs::DisplayControllerNames() {
  // Lists the enumeration values 1 to 25 by name. TIVA is offered when the project's board is an
  // ARM one, and left out when there is no project or board. The first two are written by hand
  // because a hyphen cannot be part of an enumerator's name. The others lose their first three
  // characters, so "_ctFT800" would give "FT800".
  QStringList out;
  const bool arm = ActiveDesignerProject && ActiveDesignerProject->Board() &&
                   ActiveDesignerProject->Board()->Architecture == _arARM;
  for (int v = 1; v <= 25; ++v) {
    if (v == _ctTIVA && !arm) continue;
    const std::string name(EnumName(static_cast<TCompatibleController>(v)));
    if (v == 1)
      out << "HX8347-D";
    else if (v == 2)
      out << "HX8347-D_16BIT";
    else
      out << AnsiToQString(name.size() > 3 ? name.substr(3) : name);
  }
  return out;
}

// Returns four lines: header, opening line, comment and end. For language 2 and the routine
// "Init_ADC()" they are "procedure Init_ADC();", "begin", "// Place your code here" and "end". The
// third language has an empty opening line, which keeps the positions equal, so a caller can
// replace a line by its index.
QStringList TfrmPNRAOptionsTabs::CodeTemplate(const QString& routine) {
  struct TLang {
    const char *keyword, *suffix, *begin, *comment, *end;
  };
  static const TLang langs[] = {{"void ", "", "{", "//", "}"},
                                {"procedure ", ";", "begin", "//", "end"},
                                {"sub procedure ", "", "", "'", "end sub"}};
  // A TargetLanguage outside 1 to 3 is treated as 3, which also keeps the index into the table
  // within 0 to 2.
  const TLang& l = langs[(TargetLanguage >= 1 && TargetLanguage <= 3 ? TargetLanguage : 3) - 1];
  return {QString(l.keyword) + routine + l.suffix, l.begin, QString(l.comment) + " Place your code here", l.end};
}

// ---- loading a board ---------------------------------------------------------------------

void TfrmPNRAOptionsTabs::RaiseComboChange(QComboBox* combo) {
  // Stands in for the combo's own change signal where that was blocked or would not be sent.
  // Without a handler nothing happens.
  if (ComboChangeHandler) ComboChangeHandler(combo);
}

// A null board leaves the pages as they are. The general page comes first because it raises the
// controller changes that arrange the tabs, and the later steps fill them. The routines page comes
// last, so the visibility of its tab finally follows the board and not the earlier state of the
// check box. While the wizard runs, the step shown is kept and the name becomes that of the chosen
// board with "_Copy" added.
void TfrmPNRAOptionsTabs::LoadBoardIntoPages(TBoard* board) {
  if (!board) return;
  if (ActiveDesignerProject && ActiveDesignerProject->BoardWizardRunning) {
    const QSignalBlocker block(BoardName_Edt);
    BoardName_Edt->setText(BoardCB->currentText() + "_Copy");
  } else {
    Options_pager->setCurrentIndex(pgGeneral);
  }
  LoadGeneralPage(board);
  LoadTFTPage(board);
  LoadTouchPage(board);
  LoadResourcesPage(board);
  LoadActiveRoutinesPage(board);
}

void TfrmPNRAOptionsTabs::LoadGeneralPage(TBoard* board) {
  SetLines(InitMCU_Memo, board->McuInit);
  // Setting the text is silent, so the change is raised by hand on the next line, even if the
  // controller is the same as before.
  SetControlText(ControllerCB, AnsiToQString(board->Controller));
  RaiseComboChange(ControllerCB);
  // The SIZE text as written: the number before the first "x" and the one
  // after it (no "x": width 0 and the whole text as height).
  const QString size = AnsiToQString(board->Size);
  // For "320x240" the width is 320 and the height 240. For "240" the width is 0, which the spin
  // box raises to its minimum, and the height 240. The separator is the lower-case "x"; spaces
  // around the numbers are removed, and text that is not a number counts as 0.
  const int x = size.indexOf('x');
  const QString w = x < 0 ? QString("0") : size.left(x), h = x < 0 ? size : size.mid(x + 1);
  for (auto [spin, text] : {std::pair{DisplayWidth_Edt, w}, std::pair{DisplayHeight_Edt, h}}) {
    const QSignalBlocker block(spin);
    spin->setValue(text.trimmed().toInt());
  }
  SetControlText(TouchPanelControllerCB, AnsiToQString(board->TPController));
  // The touch page follows the combo through its change notification,
  // raised here explicitly as for the display controller.
  RaiseComboChange(TouchPanelControllerCB);
  Options_pager->setTabVisible(pgSetActive, SetActiveCB->isChecked());
}

// Chooses the display page by the board's controller type. A generic controller gets its
// connection edits rebuilt from the board's pins, and the touch controller list is refilled
// because its entries depend on the display type.
void TfrmPNRAOptionsTabs::LoadTFTPage(TBoard* board) {
  const int type = board->GetControllerType();
  if (IsFT8xx(type)) {
    LoadFT8xxConnections(board);
    LoadFT8xxParameters(board->GetFT800Parameters());
  } else if (type == _ctTIVA) {
    LoadTIVAPage(board);
  } else {
    if (auto* record = board->GetTFTConnection()) BuildTFTConnectionEdits(record->Pins);
    FillTouchControllerCombo(type);
  }
}

// Walks the group's children and forms the pin key by kind of control: the caption for an edit,
// the text plus "_SPI_LINES" for the check box and the upper-case caption for a combo. Labels and
// layouts match none of the casts. An edit or check box whose entry is missing keeps what it
// shows.
void TfrmPNRAOptionsTabs::LoadFT8xxConnections(TBoard* board) {
  auto* record = board->GetFT800Parameters();
  if (!record) return;
  for (QObject* child : FT800ConnectionsGB->children()) {
    std::string value;
    if (auto* edit = qobject_cast<TLabeledEdit*>(child)) {
      if (EntryValue(record->Pins, QStringToAnsi(edit->Caption()), value))
        SetControlText(edit, AnsiToQString(value));
    } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
      if (EntryValue(record->Pins, QStringToAnsi(check->text()) + "_SPI_LINES", value))
        SetChecked(check, OptionBoolText(value));
    } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
      // The empty text matches no item, so this selects index 1 first. A stored value then
      // replaces it, here compared without regard to case, so "external" finds EXTERNAL; a value
      // that is not in the list leaves the combo without a selection.
      SetControlText(combo, QString(), 1);
      if (EntryValue(record->Pins, QStringToAnsi(combo->property("caption").toString().toUpper()), value)) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->findText(AnsiToQString(value), Qt::MatchFixedString));
      }
    }
  }
}

// Fills the text controls through the binding table and then the slider. An empty intensity is set
// to "128" in the record itself, not just on the page, so loading can change the board's data.
void TfrmPNRAOptionsTabs::LoadFT8xxParameters(TTFTParameters_FT800* record) {
  if (!record) return;
  for (const auto& b : FT800ParameterBindings())
    SetControlText(Control<QWidget>(b.Control), AnsiToQString(record->Parameter(b.Key)));
  if (record->BACKLIGHT_INTENSITY.empty()) record->BACKLIGHT_INTENSITY = "128";
  const QSignalBlocker block(BackLight_Intensity_FT800);
  BackLight_Intensity_FT800->setValue(AnsiToQString(record->BACKLIGHT_INTENSITY).toInt());
}

// A board without a TIVA record leaves the page untouched; otherwise each row of the table copies
// one value from the record to its control.
void TfrmPNRAOptionsTabs::LoadTIVAPage(TBoard* board) {
  auto* record = board->GetTIVAParameters();
  if (!record) return;
  for (const auto& b : TIVABindings()) SetControlText(Control<QWidget>(b.Control), AnsiToQString(record->Value(b.Key)));
}

// Both buttons are set because Qt does not let the checked button of an exclusive pair be
// unchecked directly: going from Preset to Manual, the first call has no effect and the second one
// moves the mark. The state is read back afterwards to enable the edits, since the silent change
// does not do it.
void TfrmPNRAOptionsTabs::LoadCalibration(QRadioButton* preset, QRadioButton* manual, TBoard* board) {
  SetChecked(preset, board->GetCalibrationPreset());
  SetChecked(manual, !board->GetCalibrationPreset());
  EnablePresetGroup(preset, preset->isChecked());
}

// Types 1, 2 and 3 have pages of their own, and every other value goes to the FT8xx page. For type
// 1 the connection edits are built from the pins before the remaining values are loaded.
void TfrmPNRAOptionsTabs::LoadTouchPage(TBoard* board) {
  switch (board->GetTPControllerType()) {
    case 1:
      if (auto* record = board->GetTPDefaultConfig()) BuildTPConnectionEdits(record->Pins, TP_Connections_SB);
      LoadDefaultTPPage(board);
      break;
    case 2: LoadSTMPE610Page(board); break;
    case 3: LoadTSC2006Page(board); break;
    default: LoadFT8xxTouchPage(board); break;
  }
}

// Without a record the method ends before the calibration, while the other three touch pages load
// the calibration buttons even then. An empty init code leaves the memo's present text, such as a
// template, in place.
void TfrmPNRAOptionsTabs::LoadDefaultTPPage(TBoard* board) {
  auto* r = board->GetTPDefaultConfig();
  if (!r) return;
  if (!r->AdcInitCode.empty()) SetLines(ADC_CODE_Memo, r->AdcInitCode);
  for (auto [name, value] : {std::pair{"READ_X_CH_NO", &r->READ_X_CH_NO}, std::pair{"READ_Y_CH_NO", &r->READ_Y_CH_NO},
                             std::pair{"ADC_THRESHOLD", &r->ADC_THRESHOLD}, std::pair{"XMIN_Edit", &r->X_MIN},
                             std::pair{"XMAX_Edit", &r->X_MAX}, std::pair{"YMIN_Edit", &r->Y_MIN},
                             std::pair{"YMAX_Edit", &r->Y_MAX}})
    SetControlText(Control<QWidget>(name), AnsiToQString(*value));
  LoadCalibration(Preset_RB, Manual_RB, board);
}

// Fills the resistive and the capacitive controls alike, whichever group is visible. The fallbacks
// equal the choices set in BuildPages, for example 3 for CONTINUOUS.
void TfrmPNRAOptionsTabs::LoadFT8xxTouchPage(TBoard* board) {
  if (auto* r = board->GetTPFT800Config()) {
    SetControlText(Control<QWidget>("Touch_ADC_Mode_FT800"), AnsiToQString(r->TouchAdcMode), 0);
    SetControlText(Control<QWidget>("Touch_Mode_FT800"), AnsiToQString(r->TouchModeResistive), 3);
    SetControlText(Control<QWidget>("Touch_Threshold_FT800"), AnsiToQString(r->TouchThreshold));
    SetControlText(Control<QWidget>("Touch_Oversample_FT800"), AnsiToQString(r->TouchOversample));
    SetControlText(Control<QWidget>("Touch_Settle_FT800"), AnsiToQString(r->TouchSettle));
    SetControlText(Control<QWidget>("Touch_Charge_FT800"), AnsiToQString(r->TouchCharge));
    for (int i = 0; i < 6; ++i)
      SetControlText(Control<QWidget>(QByteArray("Transform_" + QByteArray(1, char('A' + i)) + "_FT800").constData()),
                     AnsiToQString(r->Transform[size_t(i)]));
    // Spaces are taken out because the items are written without them: "EXTENDED (MULTI-TOUCH)"
    // becomes "EXTENDED(MULTI-TOUCH)" and is found.
    SetControlText(Control<QWidget>("Operation_Mode_FT800"), AnsiToQString(r->TouchOperationMode).remove(' '), 1);
    SetControlText(Control<QWidget>("CTouch_Mode_FT800"), AnsiToQString(r->TouchModeCapacitive), 2);
  }
  LoadCalibration(Preset_RB_FT800, Manual_RB_FT800, board);
}

// The table covers the combos and edits. The address checks the radio button with the same text,
// and an unknown address leaves the present choice. The triggers are read by position, item 2 from
// the key INTERRUPT_TRIGGERS2.
void TfrmPNRAOptionsTabs::LoadSTMPE610Page(TBoard* board) {
  if (auto* r = board->GetSTMPE610Config()) {
    for (const auto& b : STMPE610Bindings()) SetControlText(Control<QWidget>(b.Control), AnsiToQString(r->Value(b.Key)));
    const QString address = AnsiToQString(r->Value("TP_I2C_ADDRESS"));
    for (auto* radio : TP_I2C_Address_STMPE610->findChildren<QRadioButton*>())
      if (radio->text() == address) SetChecked(radio, true);
    for (int i = 0; i < Interrupt_Triggers_STMPE610->count(); ++i)
      Interrupt_Triggers_STMPE610->item(i)->setCheckState(
          OptionBoolText(r->Value("INTERRUPT_TRIGGERS" + std::to_string(i))) ? Qt::Checked : Qt::Unchecked);
  }
  LoadCalibration(Preset_RB_STMPE610, Manual_RB_STMPE610, board);
}

// Apart from the calibration buttons, the whole page goes through the binding table.
void TfrmPNRAOptionsTabs::LoadTSC2006Page(TBoard* board) {
  if (auto* r = board->GetTSC2006Config())
    for (const auto& b : TSC2006Bindings()) SetControlText(Control<QWidget>(b.Control), AnsiToQString(r->Value(b.Key)));
  LoadCalibration(Preset_RB_TSC2006, Manual_RB_TSC2006, board);
}

// Shows the board's external memory record. The two store buttons are set to opposite states from
// the one flag, and the JPEG option is open just for displays outside the FT8xx family.
void TfrmPNRAOptionsTabs::LoadResourcesPage(TBoard* board) {
  SetLines(GlobalDeclMEMO, board->ExtMem.DeclarationCode);
  SetLines(InitCodeMEMO, board->ExtMem.InitialisationCode);
  SetLines(ReadCodeMEMO, board->ExtMem.ReadCode);
  SetChecked(CodeRB, board->ExtMem.ResourcesAsCode);
  SetChecked(BinaryRB, !board->ExtMem.ResourcesAsCode);
  SetChecked(Jpeg2BmpCHB, board->ExtMem.JpegToBmp);
  Jpeg2BmpCHB->setEnabled(!IsFT8xxController());
  SetChecked(FileSystemCHB, board->ExtMem.FileSystem);
}

// The check box is set silently, so the tab's visibility is set here as well; otherwise the page
// could stay hidden for a board that has custom routines.
void TfrmPNRAOptionsTabs::LoadActiveRoutinesPage(TBoard* board) {
  SetLines(SetIndex_Memo, board->SetIndex);
  SetLines(WriteCommand_Memo, board->WriteCommand);
  SetLines(WriteData_Memo, board->WriteData);
  SetLines(AdditionalCode_Memo, board->AdditionalCode);
  SetChecked(SetActiveCB, board->CustomTFTRoutines);
  Options_pager->setTabVisible(pgSetActive, board->CustomTFTRoutines);
}

// ---- controller changes ----------------------------------------------------------------

void TfrmPNRAOptionsTabs::DisableCustomRoutines() {
  // Used for the FT8xx and TIVA displays. The check box is cleared before it is locked, so no
  // custom setting stays on that the user could not switch off, and the tab is hidden directly
  // because the clearing is silent.
  SetChecked(SetActiveCB, false);
  SetActiveCB->setEnabled(false);
  Options_pager->setTabVisible(pgSetActive, false);
}

// The object tells where the change came from. A TBoard just arranges the tabs, as its values are
// filled by the Load methods; a TOvDisplayController picked from the list also supplies new
// connections and size limits. Neither of them gives type 0 and thus the generic TFT tabs.
void TfrmPNRAOptionsTabs::OnControllerChanged(TObject* object) {
  auto* board = dynamic_cast<TBoard*>(object);
  auto* list = dynamic_cast<TOvDisplayController*>(object);
  const int type = board ? board->GetControllerType() : list ? list->ControllerType : 0;
  if (IsFT8xx(type)) {
    DisableCustomRoutines();
    Options_pager->setTabVisible(pgTFT, false);
    Options_pager->setTabVisible(pgFT800, true);
    Options_pager->setTabVisible(pgTIVA, false);
    ShowFT8xxTPPage(ControllerTypeOfText(ControllerCB));
    TouchPanelControllerCB->setEnabled(false);
    if (list) {
      DisplayWidth_Edt->setMaximum(100000);
      DisplayHeight_Edt->setMaximum(100000);
    }
  } else if (type == _ctTIVA) {
    DisableCustomRoutines();
    Options_pager->setTabVisible(pgTFT, false);
    Options_pager->setTabVisible(pgFT800, false);
    Options_pager->setTabVisible(pgTIVA, true);
  } else {
    Options_pager->setTabVisible(pgTFT, true);
    Options_pager->setTabVisible(pgFT800, false);
    Options_pager->setTabVisible(pgTIVA, false);
    SetActiveCB->setEnabled(true);
  }
  if (list) {
    // For the generic displays the picked controller brings its default connections. For FT8xx the
    // command makes Update load the parameters, provided it arrives with a board as its object.
    if (!IsFT8xx(type) && type != _ctTIVA)
      BuildTFTConnectionEdits(list->ModuleConnections);
    else if (IsFT8xx(type))
      ControlCenter().Send("load FT8xx TFT parameters to Tabs form");
    FillTouchControllerCombo(type);
    for (QSpinBox* spin : {DisplayWidth_Edt, DisplayHeight_Edt}) {
      const int value = spin == DisplayWidth_Edt ? list->MaxDisplayWidth : list->MaxDisplayHeight;
      const QSignalBlocker block(spin);
      // The maximum goes first because setValue clamps to the current one: going from a 320 to an
      // 800 wide controller, the other order would leave 320. It is kept at 1 or more to agree
      // with the minimum.
      spin->setMaximum(std::max(1, value));
      spin->setValue(value);
    }
  }
}

// Makes the FT8xx page the one visible touch page. FT800, FT810 and FT812 get the A/D group, the
// other types the capacitive settings.
void TfrmPNRAOptionsTabs::ShowFT8xxTPPage(int type) {
  for (int page : {pgDefaultTP, pgSTMPE610TP, pgTSC2006TP}) Options_pager->setTabVisible(page, false);
  Options_pager->setTabVisible(pgFT800TP, true);
  {
    // The two family names replace the earlier entries and the old text is selected again if it is
    // one of them, otherwise nothing is. Signals are blocked because clearing and filling would
    // announce touch controller changes.
    const QSignalBlocker block(TouchPanelControllerCB);
    const QString text = TouchPanelControllerCB->currentText();
    TouchPanelControllerCB->clear();
    TouchPanelControllerCB->addItems({"FT80x", "FT81x"});
    TouchPanelControllerCB->setCurrentIndex(TouchPanelControllerCB->findText(text));
  }
  const bool resistive = type == _ctFT800 || type == _ctFT810 || type == _ctFT812;
  FT800ADGroup->setVisible(resistive);
  FT800CapGroup->setVisible(!resistive);
  if (resistive) {
    FT800ADGroup->move(FT800ADGroup->x(), 17);
    FT800CalibGroup->move(FT800CalibGroup->x(), 223);
  } else {
    // The capacitive group ends at 50 + 120 = 170, so the calibration group can move up from 223
    // to 190 and close the gap.
    FT800CapGroup->move(FT800CapGroup->x(), 50);
    FT800CalibGroup->move(FT800CalibGroup->x(), 190);
  }
}

// For FT8xx displays the touch part follows from the display controller, so the choice is set here
// and locked: FT812 gives "FT80x" and FT813 gives "FT81x". For the others the list is open while
// the wizard runs, and the choice comes from the active project's board, with the first entry when
// that has no match.
void TfrmPNRAOptionsTabs::FillTouchControllerCombo(int type) {
  const QSignalBlocker block(TouchPanelControllerCB);
  TouchPanelControllerCB->clear();
  if (IsFT8xx(type)) {
    TouchPanelControllerCB->addItems({"FT80x", "FT81x"});
    const bool ft80x = type == _ctFT800 || type == _ctFT810 || type == _ctFT812;
    TouchPanelControllerCB->setCurrentIndex(ft80x ? 0 : 1);
    TouchPanelControllerCB->setEnabled(false);
    return;
  }
  TouchPanelControllerCB->setEnabled(ActiveDesignerProject && ActiveDesignerProject->BoardWizardRunning);
  TouchPanelControllerCB->addItems({"Default", "STMPE610"});
  int at = -1;
  if (ActiveDesignerProject && ActiveDesignerProject->Board())
    at = TouchPanelControllerCB->findText(AnsiToQString(ActiveDesignerProject->Board()->TPController));
  TouchPanelControllerCB->setCurrentIndex(at < 0 ? 0 : at);
}

// Like OnControllerChanged, a TBoard switches the pages alone, while a picked TOvTPController also
// asks for its parameters. Types 4 and 5 are the FT8xx families, whose page is arranged by the
// display controller's text.
void TfrmPNRAOptionsTabs::OnTouchControllerChanged(TObject* object) {
  auto* board = dynamic_cast<TBoard*>(object);
  auto* list = dynamic_cast<TOvTPController*>(object);
  const int type = board ? board->GetTPControllerType() : list ? list->TouchControllerType : 0;
  auto show = [this](std::initializer_list<int> hide, int page) {
    for (int h : hide) Options_pager->setTabVisible(h, false);
    Options_pager->setTabVisible(page, true);
  };
  switch (type) {
    case 1:
      show({pgFT800TP, pgSTMPE610TP, pgTSC2006TP}, pgDefaultTP);
      TouchMeControllerInfolbl->setText(
          "Default touch panel controller located on Orventa's development systems and quormedia boards.");
      break;
    case 2:
      show({pgFT800, pgFT800TP, pgTSC2006TP, pgDefaultTP}, pgSTMPE610TP);
      TouchMeControllerInfolbl->setText(
          "STMPE610 touch controller working over I2C communication. Used on Orventa's quormedia Plus boards.");
      break;
    case 3:
      show({pgFT800TP, pgSTMPE610TP, pgDefaultTP}, pgTSC2006TP);
      TouchMeControllerInfolbl->setText("TSC2006 touch controller. Used on Orventa's quormedia 5 boards.");
      break;
    case 4:
    case 5: ShowFT8xxTPPage(ControllerTypeOfText(ControllerCB)); break;
    default: break;
  }
  // Past this point the change came from the list. The parameters are requested by command and
  // loaded in Update, which needs the command to carry a board; the connection edits for the A/D
  // type are built here from the controller's own list.
  if (!list) return;
  if (type == 4 || type == 5) {
    ControlCenter().Send("load FT8xx TP parameters to Tabs form");
  } else if (type == 2) {
    ControlCenter().Send("load STMPE610 TP paramteres to Tabs Form");
  } else if (type == 3) {
    ControlCenter().Send("load TSC2006 TP paramteres to Tabs Form");
  } else {
    BuildTPConnectionEdits(list->ModuleConnections, TP_Connections_SB);
    ControlCenter().Send("load Default TP paramteres to Tabs Form");
  }
}

// ---- connection edits -------------------------------------------------------------------

void TfrmPNRAOptionsTabs::BuildTFTConnectionEdits(const TStringList& list) {
  // The old edits are deleted at once and not later, so the new ones never share a column with
  // them. Direct children suffice, since a deleted edit takes its label and line edit along.
  for (QWidget* column : {static_cast<QWidget*>(left_GB), static_cast<QWidget*>(right_GB)})
    for (QWidget* child : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t eq = list[i].find('=');
    const QString name = AnsiToQString(list[i].substr(0, eq));
    const QString value = eq == std::string::npos ? QString() : AnsiToQString(list[i].substr(eq + 1));
    // The first half goes to the left column, and with an odd number the right one gets the extra
    // entry: of five entries, two go left and three right. An entry without "=" is used whole as
    // the name and has an empty value.
    AddConnectionEdit(i < n / 2 ? left_GB : right_GB, name, value);
  }
}

// The single-column form of the same rebuild, for the touch connections; a null container is
// ignored.
void TfrmPNRAOptionsTabs::BuildTPConnectionEdits(const TStringList& list, QWidget* container) {
  if (!container) return;
  for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  for (const auto& entry : list) {
    const size_t eq = entry.find('=');
    AddConnectionEdit(container, AnsiToQString(entry.substr(0, eq)),
                      eq == std::string::npos ? QString() : AnsiToQString(entry.substr(eq + 1)));
  }
}

// The container's name is put before the connection's, so the same connection name in two
// containers gives different object names. The explicit show is needed because a child added to a
// visible parent stays hidden otherwise.
void TfrmPNRAOptionsTabs::AddConnectionEdit(QWidget* container, const QString& name, const QString& value) {
  auto* edit = new TLabeledEdit(container->objectName() + "_" + name, name, true, container);
  edit->Edit->setText(value);
  edit->setContentsMargins(20, 15, 20, 10);
  if (container->layout()) container->layout()->addWidget(edit);
  edit->show();
  // textEdited reports typing and not setText, so filling the edits does not count as a change.
  // The flag is set before the command goes out, so receivers already find it set.
  connect(edit->Edit, &QLineEdit::textEdited, this, [] {
    OptionsChanged = true;
    ControlCenter().Send("PNRA options has changed");
  });
}

// ---- enabling ------------------------------------------------------------------------------

void TfrmPNRAOptionsTabs::SetChildrenEnabled(QWidget* container, bool enabled, bool skipRadioButtons) {
  // Enables or disables the children one by one and goes down into group boxes and scroll areas,
  // because Qt keeps an explicitly disabled child disabled when its parent is enabled. Skipping
  // radio buttons holds for the top level; inside nested groups they follow the flag too.
  if (!container) return;
  for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (skipRadioButtons && qobject_cast<QRadioButton*>(child)) continue;
    if (qobject_cast<QGroupBox*>(child) || qobject_cast<QScrollArea*>(child))
      SetChildrenEnabled(child, enabled, false);
    child->setEnabled(enabled);
  }
  Jpeg2BmpCHB->setEnabled(false);
}

// Works on the button's parent, the calibration group, and leaves out its radio buttons so that
// the user can still switch between Preset and Manual.
void TfrmPNRAOptionsTabs::EnablePresetGroup(QRadioButton* button, bool enabled) {
  if (button) SetChildrenEnabled(button->parentWidget(), enabled, true);
}

// With tag 1 on a radio button the external group is enabled, with tag 0 disabled. A sender that
// is not a radio button, or none at all, enables it, which serves the action command in Update.
void TfrmPNRAOptionsTabs::EnableExternalResources(QObject* button) {
  auto* radio = qobject_cast<QRadioButton*>(button);
  SetChildrenEnabled(ExternallyGB, !radio || ControlTag(radio) == 1, true);
}

// Picks the page from the text of the touch combo, then sets its check box and its group. The
// check box lies outside the group, so it stays usable when the panel is switched off. "Default"
// touch on an FT8xx display goes to the FT8xx page.
void TfrmPNRAOptionsTabs::SetTouchPanelEnabled(bool enabled) {
  const int tp = TouchControllerTypeFromName(QStringToAnsi(TouchPanelControllerCB->currentText()));
  auto apply = [&](QCheckBox* box, QWidget* group) {
    SetChecked(box, enabled);
    SetChildrenEnabled(group, enabled, false);
  };
  if (tp == 2) {
    apply(EnableTPCheckBox_STMPE610, STMPE610GB);
  } else if (tp == 3) {
    apply(EnableTPCheckBox_TIVA, TSC2006GB);
  } else if (tp == 1 && !IsFT8xx(ControllerTypeOfText(ControllerCB))) {
    apply(EnableTPCheckBox, Touch_GB);
  } else {
    apply(EnableTPCheckBox_FT800, FT800TouchGB);
    // The call above set the calibration edits like the rest of the group; this puts them back in
    // step with Preset, so they do not become editable in Manual mode.
    EnablePresetGroup(Preset_RB_FT800, Preset_RB_FT800->isChecked());
  }
}

// ---- the wizard's moves ------------------------------------------------------------------

void TfrmPNRAOptionsTabs::ResetPagesForNewPattern() {
  // Gives a new pattern its starting texts: code templates in the target language, the first entry
  // of both controller lists and "0" in the A/D touch edits.
  SetLines(InitMCU_Memo, {});
  InitMCU_Memo->setPlainText(CodeTemplate("Init_MCU()").join('\n'));
  for (QComboBox* combo : {ControllerCB, TouchPanelControllerCB}) {
    if (combo->count() == 0) continue;
    // Selecting an index that is already current sends no signal, so at index 0 the change is
    // raised by hand; otherwise the combo announces it itself. The display controller goes first
    // because its change can refill the touch list.
    if (combo->currentIndex() == 0)
      RaiseComboChange(combo);
    else
      combo->setCurrentIndex(0);
  }
  ADC_CODE_Memo->setPlainText(CodeTemplate("Init_ADC()").join('\n'));
  for (const char* name :
       {"READ_X_CH_NO", "READ_Y_CH_NO", "ADC_THRESHOLD", "XMIN_Edit", "XMAX_Edit", "YMIN_Edit", "YMAX_Edit"})
    Control<QLineEdit>(name)->setText("0");
  const QString comment = TargetLanguage == 3 || TargetLanguage < 1 || TargetLanguage > 3 ? "'" : "//";
  GlobalDeclMEMO->setPlainText(comment + "Place your global declarations here");
  InitCodeMEMO->setPlainText(CodeTemplate("Init_Ext_Mem").join('\n'));
  static const char* const headers[] = {
      "char* TFT_Get_Data(unsigned long offset, unsigned int count, unsigned int *num)",
      "function TFT_Get_Data(offset: dword; count: word; var num : word): ^byte;",
      "sub function TFT_Get_Data(dim offset as longword, dim count as word, dim byref num as word) as ^byte"};
  const int lang = TargetLanguage >= 1 && TargetLanguage <= 3 ? TargetLanguage : 3;
  // The routine name is a placeholder, as the first line is replaced by the full header of
  // TFT_Get_Data; the opening line and the comment are kept from the template.
  QStringList read = CodeTemplate("x");
  read[0] = headers[lang - 1];
  if (lang == 3) read[3] = "end sub";
  ReadCodeMEMO->setPlainText(read.join('\n'));
}

// Moves to the next tab in the given direction that is visible and enabled, wrapping round at both
// ends. Adding n keeps the sum from going negative: from tab 0 with step -1 and 11 tabs, (0 - 1 +
// 11) % 11 is 10. After n tries the search is back at the start, so it ends even if no other tab
// qualifies.
void TfrmPNRAOptionsTabs::ActivateNearest(int step) {
  const int n = Options_pager->count();
  int i = Options_pager->currentIndex();
  for (int k = 0; k < n; ++k) {
    i = (i + step + n) % n;
    if (Options_pager->isTabVisible(i) && Options_pager->isTabEnabled(i)) {
      Options_pager->setCurrentIndex(i);
      return;
    }
  }
}

void TfrmPNRAOptionsTabs::WizardBack() { ActivateNearest(-1); }

// The board is unlocked before anything else, on Finish as well. A button reading "Finish" then
// ends the method without changing the page.
void TfrmPNRAOptionsTabs::WizardNext(QPushButton* button) {
  if (ActiveDesignerProject && ActiveDesignerProject->Board()) ActiveDesignerProject->Board()->Locked = false;
  if (button && button->text() == "Finish") return;
  // The reset comes before the move because the controller changes it raises decide which tabs are
  // visible and thus which step is next. Going back to the first step and on again with "From
  // scratch" resets the pages once more.
  if (Options_pager->currentIndex() == pgPattern && FromScratch_RB->isChecked()) ResetPagesForNewPattern();
  ActivateNearest(1);
}

// Bold type marks the chosen origin, following the button's checked state. The default name is
// selected whole so that typing replaces it, and the group shrinks again as the board list
// disappears.
void TfrmPNRAOptionsTabs::OnPatternFromScratch() {
  QFont f = FromScratch_RB->font();
  f.setBold(FromScratch_RB->isChecked());
  FromScratch_RB->setFont(f);
  BoardName_Edt->setText("new_pattern_name");
  BoardName_Edt->selectAll();
  BoardCB->hide();
  PatternGB->setFixedHeight(120);
}

// Proposes the chosen board's name with "_Copy" added, so the new pattern does not start with the
// name of its source.
void TfrmPNRAOptionsTabs::OnPatternFromExisting() {
  QFont f = FromExisting_RB->font();
  f.setBold(FromExisting_RB->isChecked());
  FromExisting_RB->setFont(f);
  BoardCB->show();
  BoardName_Edt->setText(BoardCB->currentText() + "_Copy");
  BoardName_Edt->selectAll();
  PatternGB->setFixedHeight(160);
}

// Takes over the entries and the selection of another form's list; a combo under a different
// object name is ignored. The index can be copied as it is because the entries keep their order.
// The source must be a different combo, since the list here is cleared before the source is read.
void TfrmPNRAOptionsTabs::CopyBoardList(QComboBox* combo) {
  if (!combo || combo->objectName() != "BoardCB") return;
  const QSignalBlocker block(BoardCB);
  BoardCB->clear();
  for (int i = 0; i < combo->count(); ++i) BoardCB->addItem(combo->itemText(i));
  BoardCB->setCurrentIndex(combo->currentIndex());
}

// In the wizard the tab bar is hidden, so the steps are reached through Back and Next. The
// controller and size controls can be edited there, while in the project options they just show
// the board's values.
void TfrmPNRAOptionsTabs::SetWizardMode(bool wizard) {
  Options_pager->tabBar()->setVisible(!wizard);
  Options_pager->setTabVisible(pgPattern, wizard);
  for (QWidget* w : std::initializer_list<QWidget*>{ControllerCB, DisplayWidth_Edt, DisplayHeight_Edt, TouchPanelControllerCB})
    w->setEnabled(wizard);
  if (wizard) {
    PatternGB->setFixedHeight(120);
    BoardCB->hide();
    SetChecked(FromScratch_RB, true);
    SetChecked(FromExisting_RB, false);
    Options_pager->setCurrentIndex(pgPattern);
  } else if (Options_pager->currentIndex() == pgPattern) {
    Options_pager->setCurrentIndex(pgGeneral);
  }
}

// ---- the resource file button ---------------------------------------------------------

std::string TfrmPNRAOptionsTabs::ResourceFileName() {
  // Takes the project's file name up to the first dot, cuts it to eight characters and puts ".RES"
  // beside the project file: "weatherstation.prj" gives "weathers.RES", and "my.first.prj" gives
  // "my.RES". Without a project the result is empty.
  if (!ActiveDesignerProject) return {};
  const QFileInfo project(platform::FileNameToQString(ActiveDesignerProject->FileName));
  QString name = project.fileName();
  const int dot = name.indexOf('.');
  if (dot >= 0) name = name.left(dot);
  if (name.size() > 8) name = name.left(8);
  return platform::QStringToFileName(project.absolutePath() + "/" + name + ".RES");
}

void TfrmPNRAOptionsTabs::CheckResourceFile() {
  if (!ActiveDesignerProject) return;
  // The button needs a regular file of that name; a directory called the same does not enable it.
  locateResource_Btn->setEnabled(platform::FileNameKind(platform::FileNameToQString(ResourceFileName())) ==
                                 platform::TFileNameKind::RegularFile);
}

// ---- the model's notifications ------------------------------------------------------------

void TfrmPNRAOptionsTabs::Update(TCommand& command) {
  // The command is chosen by its exact text, so odd spellings here have to stay the same as at the
  // sender. Commands that can do without a board are tested first.
  const std::string& name = command.GetName();
  TObject* object = command.GetObject();
  auto* board = dynamic_cast<TBoard*>(object);
  if (name == "board CB changed" || name == "send boardDef object") {
    LoadBoardIntoPages(board);
  } else if (name == "get list of display controllers") {
    // The list is rebuilt because TIVA depends on the project's architecture. The former text is
    // selected again silently, or nothing if it is no longer offered.
    const QSignalBlocker block(ControllerCB);
    const QString text = ControllerCB->currentText();
    ControllerCB->clear();
    ControllerCB->addItems(DisplayControllerNames());
    ControllerCB->setCurrentIndex(ControllerCB->findText(text));
  } else if (name == "set active CB is clicked") {
    Options_pager->setTabVisible(pgSetActive, OptionBoolText(command.GetText()));
  } else if (name == "preset enabled click") {
    auto* radio = qobject_cast<QRadioButton*>(WidgetOf(object));
    EnablePresetGroup(radio, ControlTag(radio) == 1);
  } else if (name == "external memory enabled" || name == "internal memory enabled") {
    EnableExternalResources(WidgetOf(object));
  } else if (name == "action external memory enabled") {
    EnableExternalResources(WidgetOf(object));
    Options_pager->setCurrentIndex(pgResources);
    ControlCenter().Send("show configs form");
  } else if (name == "touch panel enabled click") {
    SetTouchPanelEnabled(OptionBoolText(command.GetText()));
  } else if (name == "board wizard back button click") {
    WizardBack();
  } else if (name == "board wizard next button click") {
    WizardNext(qobject_cast<QPushButton*>(WidgetOf(object)));
  } else if (name == "new hw pattern from strach") {
    OnPatternFromScratch();
  } else if (name == "new hw pattern from existing one") {
    OnPatternFromExisting();
  } else if (name == "controllerCB has changed") {
    OnControllerChanged(object);
  } else if (name == "TPcontrollerCB has changed") {
    OnTouchControllerChanged(object);
  } else if (name == "reassign boardCB") {
    CopyBoardList(qobject_cast<QComboBox*>(WidgetOf(object)));
  } else if (name == "update contrls style and colors") {
    TakeColourStyle(*this, command.GetPointer());
  } else if (!board) {
    // From here on the commands fill pages from a board, so one that arrives with another object
    // or none is dropped.
    return;
  } else if (name == "load FT8xx TFT parameters to Tabs form") {
    LoadFT8xxConnections(board);
    LoadFT8xxParameters(board->GetFT800Parameters());
  } else if (name == "load FT8xx TP parameters to Tabs form") {
    LoadFT8xxTouchPage(board);
  } else if (name == "load STMPE610 TP paramteres to Tabs Form") {
    LoadSTMPE610Page(board);
  } else if (name == "load TSC2006 TP paramteres to Tabs Form") {
    LoadTSC2006Page(board);
  } else if (name == "load Default TP paramteres to Tabs Form") {
    LoadDefaultTPPage(board);
  }
}

}  // namespace qb::designer
