// The check box and the radio button: construction on both kinds of display
// controller, the layout step that sizes them to their caption, what they
// draw (recording drawer), saving and reading, and the conversion of their
// older twins.
#include <gtest/gtest.h>

#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_check_radio.h"
#include "designer/widgets/legacy/dgr_check_radio_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_check_radio {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

std::vector<int> Ids(const TObjectPropertySet& set) {
  std::vector<int> ids;
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) ids.push_back(int(i));
  return ids;
}

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The drawer calls of one block step and text step.
struct TPainted {
  TRecordingDrawer Drawer;
  std::vector<TDrawCall> Of(const std::string& op) const { return Drawer.CallsOf(op); }
};

template <class W>
std::unique_ptr<TPainted> Paint(W& w, TatDiagram* diagram = nullptr) {
  auto p = std::make_unique<TPainted>();
  FixedWidthMeasurer measurer(7, 13);
  TDrawContext context{p->Drawer, measurer, diagram};
  w.PaintBlock(context);
  return p;
}

// The pen that was set before the n-th call of `op`.
TDrawCall PenBefore(const TRecordingDrawer& d, const std::string& op, size_t n = 0) {
  TDrawCall pen;
  size_t seen = 0;
  for (const TDrawCall& c : d.Calls()) {
    if (c.Op == "SetPen") pen = c;
    if (c.Op == op && seen++ == n) return pen;
  }
  return {};
}
TDrawCall BrushBefore(const TRecordingDrawer& d, const std::string& op, size_t n = 0) {
  TDrawCall brush;
  size_t seen = 0;
  for (const TDrawCall& c : d.Calls()) {
    if (c.Op == "SetBrush") brush = c;
    if (c.Op == op && seen++ == n) return brush;
  }
  return {};
}

// SetPen logs width, colour, transparency, style; SetBrush colour, colour 2,
// mode, direction, transparency.
constexpr size_t kPenTransparency = 2, kBrushColor = 0, kBrushColor2 = 1, kBrushMode = 2;

// ---- construction --------------------------------------------------------------------

TEST(WidgetCheckRadio, NewWidgetsOnBothControllers) {
  test::EnsureRegistered();
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TBoardGuard board(ft8xx);
    TDgrCheckBox check;
    TDgrRadioButton radio;
    for (TCheckRadioWidget* w : {static_cast<TCheckRadioWidget*>(&check), static_cast<TCheckRadioWidget*>(&radio)}) {
      EXPECT_EQ(w->Height, 16);
      EXPECT_EQ(w->Width, 50);
      EXPECT_EQ(w->GetCaption(), "Text");
      EXPECT_EQ(w->GetFontSize(), ft8xx ? 10 : 8);
      EXPECT_EQ(w->GetFontName(), ft8xx ? "Roboto" : TPackDefaults::FontName);
      EXPECT_EQ(w->GetStartChar(), ft8xx ? 0 : 32);
      EXPECT_EQ(w->GetSystemFont(), ft8xx);
      EXPECT_EQ(w->GetTextAlign(), _taLeft);
      EXPECT_TRUE(w->GetChecked());
      EXPECT_EQ(w->GetGradient(), !ft8xx);
      EXPECT_EQ(w->GetColor(), clSilver);
      EXPECT_EQ(w->GetPressColor(), TColor(0xE2E2E2));
      EXPECT_EQ(w->Tag, 255);
      EXPECT_EQ(w->GetToneClick(), ft8xx ? "XYLOPHONE" : "");
      EXPECT_EQ(w->GetSoundUp(), ft8xx ? "None" : "");
      EXPECT_FALSE(w->Handles[1].Visible);
      EXPECT_TRUE(w->Handles[0].Visible);
    }
    EXPECT_EQ(check.Hint, "This is a CheckBox");
    EXPECT_EQ(check.GetBackColor(), clBlack);
    EXPECT_EQ(check.GetCornerRadius(), 3);
    EXPECT_EQ(check.MinWidth, 50);
    EXPECT_EQ(radio.Hint, "This is a Radio Button");
    EXPECT_EQ(radio.GetBackColor(), TColor(0x808080));
    EXPECT_TRUE(radio.GetGradientBackup());
    EXPECT_EQ(radio.MinWidth, 10);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrCheckBox", check).empty());
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrRadioButton", radio).empty());
    EXPECT_EQ(ObjTypeOfControl(&check), qb::designer::_otCheckBox);
    EXPECT_EQ(ObjTypeOfControl(&radio), qb::designer::_otRadioButton);
  }
}

// The inspector rows by number: the rows both share (name 0, left 1, top 2,
// height 5, caption 7, the check/radio alignment 18, max length 21, the
// font rows 23..29, pen 30, 31, visible, active, opacity 32..34, colour
// 44, press colour 50, the handlers 54..57, checked 66, tag 91); the check
// box adds the corner radius 6, the radio button the back colour 52; on
// other controllers transparent 41, gradient 43, direction, start and end
// 46..48, press colour enabled 49 (and the check box's rounded 74); on FT8xx
// the sounds 98..113.
TEST(WidgetCheckRadio, InspectorRows) {
  const std::vector<int> shared = {0, 1, 2, 5, 7, 18, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 44, 50,
                                   54, 55, 56, 57, 66, 91};
  const std::vector<int> other = {41, 43, 46, 47, 48, 49};
  std::vector<int> sounds;
  for (int i = 98; i <= 113; ++i) sounds.push_back(i);
  auto with = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return Sorted(a);
  };
  EXPECT_EQ(Ids(TDgrCheckBox::PropertySetOther()), with(with(shared, other), {6, 74}));
  EXPECT_EQ(Ids(TDgrCheckBox::PropertySetFT8xx()), with(with(shared, sounds), {6}));
  EXPECT_EQ(Ids(TDgrRadioButton::PropertySetOther()), with(with(shared, other), {52}));
  EXPECT_EQ(Ids(TDgrRadioButton::PropertySetFT8xx()), with(with(shared, sounds), {52}));
  // The numbering the rows are named by.
  EXPECT_EQ(int(qb::designer::_opTextAlignCheckRadio), 18);
  EXPECT_EQ(int(qb::designer::_opChecked), 66);
  EXPECT_EQ(int(qb::designer::_opRounded), 74);
  TBoardGuard board(true);
  EXPECT_EQ(TDgrCheckBox().GetPropertySet(), TDgrCheckBox::PropertySetFT8xx());
}

// ---- layout ------------------------------------------------------------------------------

TEST(WidgetCheckRadio, CheckBoxSizesItselfToItsCaption) {
  struct Case {
    std::string caption;
    double width;
    int cornerRadius;
    double height;  // before
    double wantWidth, wantHeight;
    int wantMinHeight;
  } cases[] = {
      {"Text", 27.5, 3, 16, 48, 16, 12},   // round(43.5) = 44 (halves to even), + 4
      {"", 0, 3, 16, 20, 16, 12},          // round(0 + 16) + 4
      {"Wide", 0, 10, 16, 24, 24, 24},     // 2 * 10 + 4 lifts both
      {"Tiny", 0, 0, 30, 34, 30, 12},      // a taller block is kept
      {"Low", 2, 0, 12, 18, 12, 12},       // MinHeight reaching Height sets it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TDgrCheckBox check;
    check.SetCaption(c.caption);
    check.SetCornerRadius(c.cornerRadius);
    check.Height = c.height;
    TTableMeasurer m;
    m.Widths[c.caption] = c.width;
    check.layout(m);
    EXPECT_EQ(check.Width, c.wantWidth);
    EXPECT_EQ(check.Height, c.wantHeight);
    EXPECT_EQ(check.MinHeight, c.wantMinHeight);
  }
  // The width follows the caption only.
  TDgrCheckBox check;
  check.SetWidth(300);
  EXPECT_EQ(check.Width, 50);
  check.Width = 300;
  TTableMeasurer m;
  check.layout(m);
  EXPECT_EQ(check.Width, 20);
}

TEST(WidgetCheckRadio, RadioButtonSizesItselfToItsCaption) {
  TTableMeasurer m;
  m.Widths["Text"] = 30.5;
  TDgrRadioButton radio;
  radio.layout(m);
  EXPECT_EQ(radio.Width, 50);  // round(30.5 + 16 + 4) = round(50.5), halves to even
  EXPECT_EQ(radio.Height, 16);
  m.Height = 22.5;  // a taller caption raises the block
  radio.layout(m);
  EXPECT_EQ(radio.Height, 22);
  EXPECT_EQ(radio.Width, 50);  // measured with the height the block had
  radio.layout(m);
  EXPECT_EQ(radio.Width, 56);  // round(30.5 + 22 + 4) = round(56.5) at the next drawing
  m.Height = 5;  // a shorter one never lowers it
  radio.layout(m);
  EXPECT_EQ(radio.Height, 22);
  EXPECT_EQ(radio.MinHeight, 5);
  radio.SetWidth(90);
  EXPECT_EQ(radio.Width, 90);  // stored, replaced at the next layout
  radio.layout(m);
  EXPECT_EQ(radio.Width, 56);
}

// The caption sits beside the box: the text area leaves a Height-wide strip
// at the box's side; the check box and the radio button justify it
// oppositely.
TEST(WidgetCheckRadio, CaptionBesideTheBox) {
  struct Case {
    bool radio;
    TTextAlignment align;
    TAlignment justified;
    double left, right;
  } cases[] = {
      {false, _taLeft, taLeftJustify, 26, 60},  {false, _taRight, taRightJustify, 10, 44},
      {true, _taLeft, taRightJustify, 26, 60},  {true, _taRight, taLeftJustify, 10, 44},
      {false, _taCenter, taRightJustify, 10, 44},  // no box: the caption keeps its cell's justification
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radio << " " << int(c.align));
    TDgrCheckBox check;
    TDgrRadioButton radio;
    TCheckRadioWidget& w = c.radio ? static_cast<TCheckRadioWidget&>(radio) : check;
    w.SetTextAlign(c.align);
    w.Left = 10, w.Top = 20;
    TTableMeasurer m;
    m.Widths["Text"] = 30;
    w.layout(m);
    ASSERT_EQ(w.Width, 50);
    if (c.align != _taCenter) {
      EXPECT_EQ(w.Cell(0)->Alignment, c.justified);
    }
    TRecordingDrawer drawer;
    FixedWidthMeasurer fm;
    TDrawContext context{drawer, fm};
    w.PaintTextCells(context);
    const auto texts = drawer.CallsOf("TextInRect");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Args[0], c.left);
    EXPECT_EQ(texts[0].Args[2], c.right);
    EXPECT_EQ(w.Left, 10);  // the block is as before
    EXPECT_EQ(w.Width, 50);
  }
}

// ---- drawing ------------------------------------------------------------------------------

TEST(WidgetCheckRadio, CheckBoxDrawsItsBoxAndMark) {
  TDgrCheckBox check;
  check.Left = 10, check.Top = 20, check.Width = 60;  // Height 16
  auto p = Paint(check);
  const auto boxes = p->Of("RoundRect");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Args, (std::vector<double>{10, 20, 26, 36, 3, 3}));
  EXPECT_EQ(BrushBefore(p->Drawer, "RoundRect").Args[kBrushMode], double(bmGradient));
  EXPECT_EQ(BrushBefore(p->Drawer, "RoundRect").Args[kBrushColor], double(clWhite));
  EXPECT_EQ(BrushBefore(p->Drawer, "RoundRect").Args[kBrushColor2], double(clSilver));
  // The mark: (X + 2, Top + 8) to (X + 8, Bottom - 16/6) to (X + 14, Top + 2), 2 wide.
  const auto lines = p->Of("Line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Args, (std::vector<double>{12, 28, 18, 36 - 16.0 / 6}));
  EXPECT_EQ(lines[1].Args, (std::vector<double>{18, 36 - 16.0 / 6, 24, 22}));
  EXPECT_EQ(PenBefore(p->Drawer, "Line").Args[0], 2);
  // At the right end, square corners, no mark.
  check.SetTextAlign(_taRight);
  check.SetRounded(false);
  check.SetChecked(false);
  p = Paint(check);
  ASSERT_EQ(p->Of("Rectangle").size(), 1u);
  EXPECT_EQ(p->Of("Rectangle")[0].Args, (std::vector<double>{54, 20, 70, 36}));
  EXPECT_TRUE(p->Of("Line").empty());
  // Any other alignment draws neither.
  check.SetTextAlign(_taCenter);
  check.SetChecked(true);
  p = Paint(check);
  EXPECT_TRUE(p->Of("Rectangle").empty());
  EXPECT_TRUE(p->Of("Line").empty());
}

TEST(WidgetCheckRadio, ClearPenTransparentAndPressedLook) {
  const TColor red = 0x0000FF;
  TatDiagram d;
  auto& check = static_cast<TDgrCheckBox&>(d.AddControl(std::make_unique<TDgrCheckBox>()));
  auto& radio = static_cast<TDgrRadioButton&>(d.AddControl(std::make_unique<TDgrRadioButton>()));
  for (TCheckRadioWidget* w : {static_cast<TCheckRadioWidget*>(&check), static_cast<TCheckRadioWidget*>(&radio)}) {
    w->SetPenColor(red);
    w->SetPenStyle(psClear);
    w->Transparency = 20;
  }
  // Clear pen: the box (circle) outline is hidden, the mark (dot) is drawn in
  // the pen colour at the block's transparency.
  auto p = Paint(check);
  EXPECT_EQ(PenBefore(p->Drawer, "RoundRect").Args[kPenTransparency], 100);
  EXPECT_EQ(PenBefore(p->Drawer, "Line").Args[kPenTransparency], 20);
  EXPECT_EQ(PenBefore(p->Drawer, "Line").Args[1], double(red));
  p = Paint(radio);
  ASSERT_EQ(p->Of("Ellipse").size(), 2u);
  EXPECT_EQ(PenBefore(p->Drawer, "Ellipse", 0).Args[kPenTransparency], 100);
  EXPECT_EQ(PenBefore(p->Drawer, "Ellipse", 1).Args[kPenTransparency], 20);
  // Transparent: both fills clear.
  radio.SetTransparent(true);
  p = Paint(radio);
  EXPECT_EQ(BrushBefore(p->Drawer, "Ellipse", 0).Args[kBrushMode], double(bmClear));
  EXPECT_EQ(BrushBefore(p->Drawer, "Ellipse", 1).Args[kBrushMode], double(bmClear));
  radio.SetTransparent(false);
  // Dragged while selected: the check box's box takes PressColor unless the
  // gradient is on; the radio button's circle takes it always.
  check.SetPressColor(0x00FF00);
  radio.SetPressColor(0x00FF00);
  d.Select(&check);
  d.Select(&radio);
  d.SetMoving(true);
  p = Paint(check, &d);
  EXPECT_EQ(BrushBefore(p->Drawer, "RoundRect").Args[kBrushMode], double(bmGradient));
  check.SetGradient(false);
  p = Paint(check, &d);
  EXPECT_EQ(BrushBefore(p->Drawer, "RoundRect").Args[kBrushColor], double(0x00FF00));
  p = Paint(radio, &d);
  EXPECT_EQ(BrushBefore(p->Drawer, "Ellipse", 0).Args[kBrushColor], double(0x00FF00));
  d.SetMoving(false);
  p = Paint(check, &d);
  EXPECT_EQ(BrushBefore(p->Drawer, "RoundRect").Args[kBrushColor], double(clSilver));
}

TEST(WidgetCheckRadio, RadioButtonDrawsItsCircleAndDot) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TBoardGuard board(ft8xx);
    TDgrRadioButton radio;
    radio.Left = 10, radio.Top = 20, radio.Width = 60;
    auto p = Paint(radio);
    const auto ellipses = p->Of("Ellipse");
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0].Args, (std::vector<double>{10, 20, 26, 36}));
    EXPECT_EQ(BrushBefore(p->Drawer, "Ellipse", 0).Args[kBrushColor], double(0x808080));
    // The dot inset by 16 / 5 = 3.2: a white-to-silver gradient, plain silver on FT8xx.
    EXPECT_EQ(ellipses[1].Args, (std::vector<double>{13.2, 23.2, 26 - 3.2, 36 - 3.2}));
    const TDrawCall dot = BrushBefore(p->Drawer, "Ellipse", 1);
    EXPECT_EQ(dot.Args[kBrushMode], double(ft8xx ? bmSolid : bmGradient));
    EXPECT_EQ(dot.Args[kBrushColor], double(ft8xx ? clSilver : clWhite));
    EXPECT_EQ(dot.Args[kBrushColor2], double(clSilver));
    // At the right end the circle and the dot's gradient move there.
    radio.SetTextAlign(_taRight);
    p = Paint(radio);
    EXPECT_EQ(p->Of("Ellipse")[0].Args, (std::vector<double>{54, 20, 70, 36}));
    EXPECT_EQ(p->Of("Ellipse")[1].Args, (std::vector<double>{57.2, 23.2, 70 - 3.2, 36 - 3.2}));
    radio.SetChecked(false);
    EXPECT_EQ(Paint(radio)->Of("Ellipse").size(), 1u);
  }
}

// ---- saving, reading, conversion --------------------------------------------------------

TEST(WidgetCheckRadio, StoredRowsAndReadBack) {
  test::EnsureRegistered();
  TBoardGuard board(true);
  TDgrCheckBox check;
  check.Name = "CheckBox1";
  check.Left = 3, check.Top = 4;
  check.SetCaption("Line1\r\nLine2");  // kept with its line breaks
  check.SetChecked(false);
  check.SetCornerRadius(6);
  check.SetRounded(false);
  check.SetBackColor(0x123456);
  check.SetTextAlign(_taRight);
  check.SetMaxLength(12);
  check.SetVisible(false);
  check.SetSoundClick("Play");
  TDgrRadioButton radio;
  radio.Name = "RadioButton1";
  radio.Left = 30, radio.Top = 40;
  radio.SetChecked(false);
  radio.SetOpacity(40);
  const std::vector<std::string> lead = {"Tag", "Left", "Top", "Width", "Height", "Gradient", "Font", "Color", "Pen",
                                         "Restrictions", "MinWidth", "MinHeight", "Transparent", "Layer",
                                         "Transparency", "ShowHint", "Hint", "TextCells", "GradientBackup",
                                         "BackColor", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled",
                                         "Static_", "StartChar", "EndChar", "TextAlign", "Checked"};
  const std::vector<std::string> trail = {"SystemFont", "ToneUp", "ToneDown", "TonePress", "ToneClick", "PitchUp",
                                          "PitchDown", "PitchClick", "PitchPress", "VolumeUp", "VolumeDown",
                                          "VolumeClick", "VolumePress", "SoundUp", "SoundDown", "SoundClick",
                                          "SoundPress", "Visible", "Active", "MaxLength", "Opacity"};
  auto rows = [](std::vector<std::string> a, std::vector<std::string> mid, const std::vector<std::string>& b) {
    a.insert(a.end(), mid.begin(), mid.end());
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto names = test::RowNames(check);
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("On", 0) == 0; }),
              names.end());
  EXPECT_EQ(names, rows(lead, {"CornerRadius", "Rounded"}, trail));
  EXPECT_EQ(test::RowNames(radio), rows(lead, {}, trail));
  for (TComponent* w : std::initializer_list<TComponent*>{&check, &radio}) {
    const std::string text = ComponentToObjectText(*w, "\n");
    auto back = ObjectTextToComponent(text, ClassRegistry());
    EXPECT_EQ(ComponentToObjectText(*back, "\n"), text) << w->Name;
  }
  auto back = ObjectTextToComponent(ComponentToObjectText(check, "\n"), ClassRegistry());
  auto& c = dynamic_cast<TDgrCheckBox&>(*back);
  EXPECT_EQ(c.GetCaption(), "Line1\r\nLine2");
  EXPECT_FALSE(c.GetChecked());
  EXPECT_EQ(c.GetCornerRadius(), 6);
  EXPECT_FALSE(c.GetRounded());
  EXPECT_EQ(c.GetBackColor(), TColor(0x123456));
  EXPECT_EQ(c.GetTextAlign(), _taRight);
  EXPECT_EQ(c.GetMaxLength(), 12);
  EXPECT_FALSE(c.GetVisible());
  EXPECT_EQ(c.GetSoundClick(), "Play");
}

TEST(WidgetCheckRadio, ConvertsTheOlderTwins) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TDgrCheckBoxOld oldCheck;
  TDgrRadioButtonOld oldRadio;
  EXPECT_TRUE(CheckCapabilityMatrix("TDgrCheckBoxOld", oldCheck).empty());
  EXPECT_TRUE(CheckCapabilityMatrix("TDgrRadioButtonOld", oldRadio).empty());
  EXPECT_EQ(oldCheck.Hint, "");
  EXPECT_TRUE(oldCheck.SystemFont);
  for (TCheckRadioOld* old : {static_cast<TCheckRadioOld*>(&oldCheck), static_cast<TCheckRadioOld*>(&oldRadio)}) {
    old->Name = "Old";
    old->Left = 4, old->Top = 5, old->Width = 77, old->Height = 18;
    old->Shadow.VOffset = 0;
    old->Shadow.HOffset = 9;
    old->Shadow.Color = 0x00FF00;
    old->PressColor = 0x0000FF;  // not used: the shadow colour is
    old->SoundUp = "Start";
    old->SoundDown = "Pause";
    old->SoundClick = "Stop";
    old->BackColor = 0x111111;
    old->Checked = false;
    old->TextAlign = _taRight;
    old->SetCaption("Old caption");
    old->SetActive(false);
    old->Hint = "hint";
    old->Static_ = true;
  }
  oldCheck.CornerRadius = 7;
  oldCheck.Rounded = false;
  TDgrCheckBox check;
  check.Assign(oldCheck);
  TDgrRadioButton radio;
  radio.Assign(oldRadio);
  for (TCheckRadioWidget* w : {static_cast<TCheckRadioWidget*>(&check), static_cast<TCheckRadioWidget*>(&radio)}) {
    EXPECT_EQ(w->Name, "Old");
    EXPECT_EQ(std::vector<double>({w->Left, w->Top, w->Width, w->Height}), (std::vector<double>{4, 5, 77, 18}));
    EXPECT_FALSE(w->GetVisible());
    EXPECT_FALSE(w->GetActive());
    EXPECT_EQ(w->GetMaxLength(), 9);
    EXPECT_EQ(w->GetPressColor(), TColor(0x00FF00));
    EXPECT_EQ(w->GetSoundUp(), "Play");
    EXPECT_EQ(w->GetSoundDown(), "None");
    EXPECT_EQ(w->GetSoundClick(), "Stop");
    EXPECT_EQ(w->GetSoundPress(), "None");
    EXPECT_EQ(w->GetBackColor(), TColor(0x111111));
    EXPECT_FALSE(w->GetChecked());
    EXPECT_EQ(w->GetTextAlign(), _taRight);
    EXPECT_EQ(w->GetCaption(), "Old caption");
    EXPECT_EQ(w->Hint, "hint");
    EXPECT_TRUE(w->StaticFlag());
  }
  EXPECT_EQ(check.GetCornerRadius(), 7);
  EXPECT_FALSE(check.GetRounded());
  EXPECT_EQ(check.GetPropertySet(), TDgrCheckBox::PropertySetOther());  // its own set, not the older one
  // Anything else is refused, another check box too.
  try {
    check.Assign(TDgrCheckBox());
    FAIL() << "assigned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrCheckBox to a TDgrCheckBox");
  }
  EXPECT_THROW(radio.Assign(oldCheck), std::exception);
  // Through the import road: SystemFont is off on a board that is not FT8xx.
  TatDiagram scratch, screen;
  scratch.AddControl(std::make_unique<TDgrCheckBoxOld>());
  scratch.AddControl(std::make_unique<TDgrRadioButtonOld>());
  EXPECT_TRUE(ConvertLegacyBlocks(scratch, screen, 5).empty());
  ASSERT_EQ(screen.ControlCount(), 2u);
  EXPECT_FALSE(dynamic_cast<TDgrCheckBox&>(*screen.Controls(0)).GetSystemFont());
  EXPECT_FALSE(dynamic_cast<TDgrRadioButton&>(*screen.Controls(1)).GetSystemFont());
}

}  // namespace
}  // namespace test_check_radio
}  // namespace qb::widgets
