// The inspector's property checks over a small in-memory row model and the
// real widgets: each case edits one row as the user would and reads what
// the widget and the rows hold afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/core/configure.h"
#include "designer/core/settings_model.h"
#include "designer/widgets/dgr_image.h"
#include "designer/diagram/capabilities.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_label.h"
#include "designer/widgets/dgr_line.h"
#include "designer/widgets/dgr_progress_bar.h"
#include "designer/widgets/inspector_checks.h"
#include "tests/support/widget_resources.h"

namespace test_inspector_checks {
namespace {

using namespace qb::widgets;
using namespace qb::diagram;
using qb::designer::IInspector;
using qb::designer::IInspectorRow;
using qb::designer::TInspectorComboStyle;
using qb::designer::TInspectorRowKind;

// A row that lives in memory only. Text and integer value are tied together by their setters,
// while the bool, the tick and the item index are independent fields, so a test can tell which of
// them a check has read or written. Parent and child pointers are not owned; the rows belong to
// TFakeInspector::Rows.
class TFakeRow : public IInspectorRow {
 public:
  TFakeRow(TInspectorRowKind kind, std::string caption, TFakeRow* parent)
      : FKind(kind), FCaption(std::move(caption)), FParent(parent) {}
  TInspectorRowKind Kind() const override { return FKind; }
  std::string Caption() const override { return FCaption; }
  IInspectorRow* Parent() const override { return FParent; }
  size_t ChildCount() const override { return Children.size(); }
  // An index past the end gives null instead of reading outside the vector.
  IInspectorRow* Child(size_t i) const override { return i < Children.size() ? Children[i] : nullptr; }
  // The grid shows the integer value as the row's text.
  std::string Text() const override { return FText; }
  // The text is always taken, the integer only if stoll finds a number at its start. "12x"
  // therefore gives 12 beside the text "12x", while "abc" or a number too large for 64 bits leaves
  // the old integer.
  void SetText(const std::string& v) override {
    FText = v;
    try {
      FInt = std::stoll(v);
    } catch (const std::exception&) {
    }
  }
  int64_t IntValue() const override { return FInt; }
  // Writes the text too, so a value that a check puts back is seen through Text() as well.
  void SetIntValue(int64_t v) override {
    FInt = v;
    FText = std::to_string(v);
  }
  bool BoolValue() const override { return FBool; }
  // Kept apart from Checked: the tests put the user's new state here and look at the tick of the
  // opposite row.
  void SetBoolValue(bool v) override { FBool = v; }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool v) override { FEnabled = v; }
  std::vector<std::string> Choices() const override { return FChoices; }
  void SetChoices(const std::vector<std::string>& c) override { FChoices = c; }
  int ItemIndex() const override { return FIndex; }
  void SetItemIndex(int i) override { FIndex = i; }
  TInspectorComboStyle ComboStyle() const override { return FStyle; }
  void SetComboStyle(TInspectorComboStyle s) override { FStyle = s; }
  int64_t Min() const override { return FMin; }
  // Only stored. The fake does not raise the value to the minimum, so a corrected value can come
  // only from the check.
  void SetMin(int64_t v) override { FMin = v; }
  bool Checked() const override { return FChecked; }
  void SetChecked(bool v) override { FChecked = v; }
  // Adds the name and an unticked mark together, which keeps both lists at the same length. The
  // second argument is not used.
  void AddChoice(const std::string& caption, const std::string&) override {
    FChoices.push_back(caption);
    FChoiceChecks.push_back(false);
  }
  bool ChoiceChecked(size_t i) const override { return i < FChoiceChecks.size() && FChoiceChecks[i]; }
  // An index past the marks changes no tick, but the text is rebuilt in either case. With bold and
  // strikeout ticked it becomes "bold,strikeout".
  void SetChoiceChecked(size_t i, bool v) override {
    if (i < FChoiceChecks.size()) FChoiceChecks[i] = v;
    // The style row's text lists the ticked choices.
    FText.clear();
    for (size_t k = 0; k < FChoices.size(); ++k)
      if (FChoiceChecks[k]) FText += (FText.empty() ? "" : ",") + FChoices[k];
  }

  // Public because the inspector has to keep it in step when it adds or deletes a row.
  std::vector<TFakeRow*> Children;
  std::vector<bool> FChoiceChecks;

 private:
  TInspectorRowKind FKind;
  std::string FCaption;
  TFakeRow* FParent;
  std::string FText;
  int64_t FInt = 0;
  bool FBool = false, FEnabled = true, FChecked = false;
  std::vector<std::string> FChoices;
  // -1 means that no choice is selected.
  int FIndex = -1;
  TInspectorComboStyle FStyle = TInspectorComboStyle::DropDown;
  int64_t FMin = 0;
};

// Owns all rows in one flat list in the order they were added; the nesting exists only in the
// pointers between the rows. A row pointer is valid until DeleteRow removes that row or the
// inspector ends.
class TFakeInspector : public IInspector {
 public:
  // Counts nested rows as well, since these stand in the same list.
  size_t RowCount() const override { return Rows.size(); }
  IInspectorRow* Row(size_t i) const override { return i < Rows.size() ? Rows[i].get() : nullptr; }
  // A parent has to be null or a TFakeRow, because it is cast without a check. The rows are held
  // by unique_ptr, so their addresses stay the same when the vector grows and the pointers in
  // Children and in the tests remain valid.
  IInspectorRow* AddRow(IInspectorRow* parent, TInspectorRowKind kind, const std::string& caption) override {
    auto* p = static_cast<TFakeRow*>(parent);
    Rows.push_back(std::make_unique<TFakeRow>(kind, caption, p));
    // A style row starts with three choices. The fourth, "strikeout", is left for the code under
    // test to add.
    if (kind == TInspectorRowKind::FontStyle)
      for (const char* c : {"bold", "italic", "underline"}) Rows.back()->AddChoice(c, c);
    if (p != nullptr) p->Children.push_back(Rows.back().get());
    return Rows.back().get();
  }
  // The row is taken out of its parent's list first, because erasing it from Rows frees it and
  // would leave a dangling child pointer.
  void DeleteRow(IInspectorRow* row) override {
    auto* r = static_cast<TFakeRow*>(row);
    if (auto* p = static_cast<TFakeRow*>(r->Parent()))
      std::erase(p->Children, r);
    std::erase_if(Rows, [r](const auto& u) { return u.get() == r; });
  }
  void Repaint() override { ++Repaints; }
  // Goes through AddRow and then sets the number, so a new row's text is "0" by default and not
  // empty.
  TFakeRow* Add(const std::string& caption, int64_t value = 0, TInspectorRowKind kind = TInspectorRowKind::Text,
                IInspectorRow* parent = nullptr) {
    auto* row = static_cast<TFakeRow*>(AddRow(parent, kind, caption));
    row->SetIntValue(value);
    return row;
  }
  std::vector<std::unique_ptr<TFakeRow>> Rows;
  int Repaints = 0;
};

// A widget with a value, a range and a scroll size (the FT8xx widgets that
// have them are not among the generic ones).
class TRangeWidget : public TCustomDiagramBlock,
                     public IOvValueProperty,
                     public IOvRangeProperty,
                     public IOvScrollSizeProperty {
 public:
  double GetValue() override { return Value; }
  void SetValue(double v) override { Value = v; }
  uint16_t GetRange() override { return Range; }
  void SetRange(uint16_t v) override { Range = v; }
  uint16_t GetSize() override { return Size; }
  void SetSize(uint16_t v) override { Size = v; }
  // A double holds every 32-bit whole number exactly, so the limit 4294967295 can be compared
  // without rounding.
  double Value = 0;
  // The starting range and size matter to the cases below: 1000 is the limit for a value, and 10
  // is the size that returns after a refused one.
  uint16_t Range = 1000, Size = 10;
};

// The corner radius and the progress bar share one pattern: the check reads the number typed in
// the row, changes the widget only within its limits, and writes the number that holds back to the
// row.
TEST(InspectorChecks, CornerRadiusAndProgressLimits) {
  TFakeInspector inspector;
  TDgrBoxRound box;
  // The height is the smaller side and sets the limit: 40 - 1 = 39.
  box.Height = 40;
  box.Width = 100;
  box.SetCornerRadius(5);
  auto* radius = inspector.Add("CornerRadius", 18);
  ClampCornerRadius(&box, radius);  // 2 * 18 + 2 = 38 <= 39
  EXPECT_EQ(box.GetCornerRadius(), 18);
  radius->SetIntValue(19);  // 40 > 39: refused
  ClampCornerRadius(&box, radius);
  EXPECT_EQ(box.GetCornerRadius(), 18);
  // The row still held the typed 19, so the check has to write to the row as well as protect the
  // widget.
  EXPECT_EQ(radius->IntValue(), 18);
  EXPECT_EQ(radius->Text(), "18");

  // The checks share one signature, so a table can hold them as function pointers beside the typed
  // number and the number the row shows afterwards.
  struct Case {
    const char* what;
    void (*check)(TPersistent*, IInspectorRow*);
    int64_t typed, shown;
    int min, max, position;  // the widget afterwards
  };
  // A position of 150 lies outside 0..100 and falls to the minimum, not to 100. A minimum of 100
  // is not below the maximum and returns to 0. A maximum of 0 is not above the minimum and becomes
  // 1, while the position keeps its 50.
  for (const Case& c : {Case{"position", ClampProgressPosition, 150, 0, 0, 100, 0},
                        Case{"position inside", ClampProgressPosition, 40, 40, 0, 100, 40},
                        Case{"minimum", ValidateProgressMin, 100, 0, 0, 100, 50},
                        Case{"maximum", ValidateProgressMax, 0, 1, 0, 1, 50}}) {
    SCOPED_TRACE(c.what);
    // A fresh bar for each case, so no case sees limits that an earlier one has changed.
    TDgrProgressBar bar;
    bar.SetMinPos(0);
    bar.SetMaxPos(100);
    bar.SetPosition(50);
    TFakeInspector rows;
    auto* row = rows.Add(c.what, c.typed);
    c.check(&bar, row);
    EXPECT_EQ(row->IntValue(), c.shown);
    EXPECT_EQ(bar.GetMinPos(), c.min);
    EXPECT_EQ(bar.GetMaxPos(), c.max);
    EXPECT_EQ(bar.GetPosition(), c.position);
  }
}

TEST(InspectorChecks, RangesAndValues) {
  struct Case {
    int64_t typed, shown;
  };
  // Valid ranges run from 1 to 65535, both ends included. Outside of that the range becomes 100,
  // not the 1000 the widget had before.
  for (const Case& c : {Case{0, 100}, Case{70000, 100}, Case{1, 1}, Case{65535, 65535}}) {
    TRangeWidget w;
    TFakeInspector rows;
    auto* row = rows.Add("Range", c.typed);
    ValidateRangeValue(&w, row);
    EXPECT_EQ(row->IntValue(), c.shown) << c.typed;
    EXPECT_EQ(w.Range, c.shown) << c.typed;
  }
  TRangeWidget w;
  TFakeInspector rows;
  auto* value = rows.Add("Value", 5000);
  // Here the limit is the widget's own range, so 5000 becomes 1000.
  ClampValueToRange(&w, value);
  EXPECT_EQ(w.Value, 1000);
  EXPECT_EQ(value->IntValue(), 1000);
  value->SetIntValue(70000);
  // Here the limit is the argument and the widget's range plays no part: 70000 becomes 65535
  // although the range is 1000.
  LimitValue(&w, value, 65535);
  EXPECT_EQ(w.Value, 65535);
  value->SetText("9999999999");
  // This variant works on the row's text, and 9999999999 is cut to the largest unsigned 32-bit
  // number.
  LimitValueFromText(&w, value, 4294967295u);
  EXPECT_EQ(w.Value, 4294967295.0);
  EXPECT_EQ(value->IntValue(), 4294967295);
  value->SetText("12x");
  // The fake row has already taken 12 as its integer, but the check reads the text and refuses it
  // as a whole. It throws before the widget is changed.
  EXPECT_THROW(LimitValueFromText(&w, value, 4294967295u), std::invalid_argument);
  EXPECT_EQ(w.Value, 4294967295.0);
  auto* size = rows.Add("Size", 1000);  // not below the range
  // The size has to be below the range of 1000. Exactly 1000 is refused and the old size comes
  // back to the row.
  ValidateScrollBarSize(&w, size);
  EXPECT_EQ(size->IntValue(), 10);
  // A widget without the capability is left alone.
  TDgrBoxRound box;
  auto* other = rows.Add("Range", 0);
  // The box has no range property. The 0 stays in the row, where a range widget would have turned
  // it into 100.
  ValidateRangeValue(&box, other);
  EXPECT_EQ(other->IntValue(), 0);
}

// These functions return the code to use, so the test moves the label's start and end itself
// between the calls. Each check depends on the other end of the range as the label holds it at
// that moment.
TEST(InspectorChecks, CharacterRanges) {
  qb::designer::ImportedControllerType = 0;
  TDgrLabel label;
  label.SetSystemFont(false);
  label.SetFontName("Tahoma");
  label.SetStartChar(32);
  label.SetEndChar(255);
  // With the end at 255 the lowest start is 255 - 254 + 1 = 2.
  EXPECT_EQ(ValidateStartChar(&label, 0), 2);  // a Windows font covers at most 254 codes
  EXPECT_EQ(ValidateStartChar(&label, 40), 40);
  label.SetStartChar(1);
  // The same limit from the other side: a start of 1 allows an end of 1 + 254 - 1 = 254.
  EXPECT_EQ(ValidateEndChar(&label, 255), 254);
  label.SetStartChar(100);
  EXPECT_EQ(ValidateEndChar(&label, 50), 255);  // below the start: the old end

  // The built-in "Nouveau IBM" of the FT8xx controllers: 0 or 128 .. 127 or 255.
  qb::designer::ImportedControllerType = 17;
  // An assertion, since the results below apply only if the number set above counts as an FT8xx
  // controller.
  ASSERT_TRUE(qb::designer::IsFT8xxController());
  label.SetSystemFont(true);
  label.SetFontName("Nouveau IBM");
  label.SetStartChar(0);
  label.SetEndChar(255);
  // Only 0 and 128 are possible starts, so 32 gives 0. In the same way an end of 200 gives 255
  // below.
  EXPECT_EQ(ValidateStartChar(&label, 32), 0);
  EXPECT_EQ(ValidateStartChar(&label, 128), 128);
  EXPECT_EQ(ValidateEndChar(&label, 200), 255);
  EXPECT_EQ(ValidateEndChar(&label, 127), 127);
  // The controller type is a global. Setting it back serves the last check here and keeps the
  // tests that follow from running as an FT8xx board.
  qb::designer::ImportedControllerType = 0;
  EXPECT_EQ(ValidateStartChar(&label, 32), 32);  // not an FT8xx board
}

// A block may not start nearer than 4 to the far edge: 480 gives 476 in landscape. In portrait the
// two sizes change places, so the horizontal limit is 272 and 300 gives 268. A negative position
// is kept.
TEST(InspectorChecks, PositionsOnTheScreen) {
  struct Case {
    int orientation;
    int64_t typed;
    double left;
  };
  // Screen sizes are the landscape ones: 480 x 272.
  for (const Case& c : {Case{1, 480, 476}, Case{0, 300, 268}, Case{1, 300, 300}, Case{0, -20, -20}}) {
    TDgrButton button;
    TFakeInspector rows;
    auto* left = rows.Add("Left", c.typed);
    ValidateHorizontalPosition(&button, left, 480, 272, c.orientation);
    EXPECT_EQ(button.Left, c.left) << c.typed;
    EXPECT_EQ(left->IntValue(), int64_t(c.left));
  }
  TDgrButton button;
  TFakeInspector rows;
  auto* top = rows.Add("Top", 480);
  ValidateVerticalPosition(&button, top, 480, 272, 0);  // portrait: the vertical limit is 480
  EXPECT_EQ(button.Top, 476);

  TDgrLine line;
  line.SetFirstLeft(10);
  line.SetSecondLeft(20);
  auto* second = rows.Add("SecondLeft", 50);
  // The caption of the row decides which end of the line moves, and the other end must stay where
  // it is.
  ValidateHorizontalPosition(&line, second, 480, 272, 1);
  EXPECT_EQ(line.GetSecondLeft(), 50);
  EXPECT_EQ(line.GetFirstLeft(), 10);
  // The lower-case caption shows that the name is compared without case.
  auto* first = rows.Add("firstleft", 30);
  ValidateHorizontalPosition(&line, first, 480, 272, 1);
  EXPECT_EQ(line.GetFirstLeft(), 30);
  EXPECT_EQ(line.GetSecondLeft(), 50);
}

// The circle has to fit the smaller screen side, so a radius of 200 becomes 272 / 2 = 136. The pen
// then has to stay below the diameter: 300 becomes 2 * 136 - 1 = 271.
TEST(InspectorChecks, CircleRadiusAndPen) {
  TDgrCircle circle;
  circle.SetRadius(20);
  circle.SetPenWidth(300);
  TFakeInspector rows;
  auto* pen = rows.Add("Pen");
  // Has to stand below "Pen". The check is handed only the radius row and the inspector, and finds
  // this row there to show the reduced pen.
  auto* penWidth = rows.Add("Width", 300, TInspectorRowKind::Text, pen);
  auto* radius = rows.Add("Radius", 200);
  ValidateCircleRadius(&circle, radius, 480, 272, &rows);
  EXPECT_EQ(circle.GetRadius(), 136);
  EXPECT_EQ(radius->IntValue(), 136);
  EXPECT_EQ(circle.GetPenWidth(), 271);
  EXPECT_EQ(penWidth->IntValue(), 271);
  radius->SetIntValue(0);  // nothing unless above 0
  ValidateCircleRadius(&circle, radius, 480, 272, &rows);
  EXPECT_EQ(circle.GetRadius(), 136);

  // The pen of a block stays below its width.
  TDgrBoxRound box;
  box.Width = 30;
  box.Height = 30;
  // This row needs no "Pen" above it, because ValidatePenWidth gets it directly. The limit is 30 -
  // 1 = 29.
  auto* boxPen = rows.Add("Width", 40);
  ValidatePenWidth(&box, boxPen);
  EXPECT_EQ(box.GetPenWidth(), 29);
  EXPECT_EQ(boxPen->IntValue(), 29);
}

// Each check takes the new state from the bool of the edited row, sets that property, and switches
// the opposite one off in the widget and in its row. The same is tried in both directions.
TEST(InspectorChecks, TransparentAndGradientExcludeEachOther) {
  TFakeInspector rows;
  auto* transparent = rows.Add("Transparent", 0, TInspectorRowKind::CheckBox);
  auto* gradient = rows.Add("Gradient");
  auto* enabled = rows.Add("Enabled", 0, TInspectorRowKind::CheckBox, gradient);
  TDgrButton button;
  button.SetGradient(true);
  button.SetTransparent(false);
  // Ticked beforehand, so that the check has a tick to remove.
  enabled->SetChecked(true);
  transparent->SetBoolValue(true);
  ApplyTransparentChange(&button, transparent, &rows);
  EXPECT_TRUE(button.GetTransparent());
  EXPECT_FALSE(button.GetGradient());
  EXPECT_FALSE(enabled->Checked());

  // Puts the transparent row into the ticked state it would have after the first change, ready for
  // the opposite direction.
  transparent->SetChecked(true);
  enabled->SetBoolValue(true);
  ApplyGradientChange(&button, enabled, &rows);
  EXPECT_TRUE(button.GetGradient());
  EXPECT_FALSE(button.GetTransparent());
  EXPECT_FALSE(transparent->Checked());
}

// The font functions get one row and reach its neighbours below "Font" by caption, so both the
// captions and the shared parent are needed here.
TEST(InspectorChecks, FontRows) {
  TFakeInspector rows;
  auto* font = rows.Add("Font");
  auto* type = rows.Add("Type", 0, TInspectorRowKind::Combo, font);
  auto* name = rows.Add("Name", 0, TInspectorRowKind::Combo, font);
  auto* size = rows.Add("Size", 0, TInspectorRowKind::Combo, font);
  auto* start = rows.Add("StartChar", 32, TInspectorRowKind::Spin, font);
  auto* end = rows.Add("EndChar", 127, TInspectorRowKind::Spin, font);
  type->SetText("SystemFont");
  name->SetText("Roboto");
  // A built-in font other than "Nouveau IBM" has a fixed range: the rows are locked and the start
  // of 32 is replaced by 0.
  UpdateFontRangeItems(type, false, &rows);
  EXPECT_FALSE(start->Enabled());
  EXPECT_EQ(start->Text(), "0");
  EXPECT_EQ(end->Text(), "127");
  name->SetText("Nouveau IBM");
  UpdateFontRangeItems(type, false, &rows);
  EXPECT_TRUE(start->Enabled());
  type->SetText("WindowsFont");
  // With a Windows font the second argument decides: true locks the range rows and false opens
  // them again.
  UpdateFontRangeItems(type, true, &rows);
  EXPECT_FALSE(end->Enabled());
  UpdateFontRangeItems(type, false, &rows);
  EXPECT_TRUE(end->Enabled());

  // A Windows font: the rows follow the widget, and a "Style" row with its
  // four choices is made and ticked.
  TDgrLabel label;
  label.SetSystemFont(false);
  label.SetFontName("Arial");
  label.SetFontSize(14);
  label.SetStartChar(40);
  label.SetEndChar(90);
  // The style is a set of bits, one for each enumerator, so the shifts build a set of two.
  label.SetFontStyle(TFontStyles(1 << fsBold | 1 << fsStrikeOut));
  // The list has to hold the label's font before the call, since the item index is found by name:
  // "Arial" is entry 1.
  name->SetChoices({"Tahoma", "Arial"});
  SyncFontItems(&label, name, false, &rows);
  EXPECT_EQ(name->ItemIndex(), 1);
  EXPECT_EQ(size->IntValue(), 14);
  EXPECT_EQ(size->ComboStyle(), TInspectorComboStyle::DropDown);
  EXPECT_EQ(start->IntValue(), 40);
  EXPECT_EQ(end->IntValue(), 90);
  // Found with a small "s" although the caption is "Style". The cast gives access to the ticks,
  // and the assertion below guards the uses of the pointer.
  auto* style = static_cast<TFakeRow*>(qb::designer::FindInspectorItem(font, "style", &rows));
  ASSERT_NE(style, nullptr);
  // Three choices came with the row from AddRow; SyncFontItems added the fourth.
  EXPECT_EQ(style->Choices(), (std::vector<std::string>{"bold", "italic", "underline", "strikeout"}));
  // The ticks follow the order of the choices, so bold and strikeout are the first and the last.
  EXPECT_EQ(style->FChoiceChecks, (std::vector<bool>{true, false, false, true}));
  // A built-in font has no style.
  SyncFontItems(&label, name, true, &rows);
  // The row is gone, so the style pointer from above must not be used any more.
  EXPECT_EQ(qb::designer::FindInspectorItem(font, "Style", &rows), nullptr);
  EXPECT_EQ(label.GetFontStyle(), 0);
  EXPECT_EQ(size->ComboStyle(), TInspectorComboStyle::DropDownList);
}

TEST(InspectorChecks, MaxLengthAndSizes) {
  TFakeInspector rows;
  auto* caption = rows.Add("Caption");
  caption->SetText("ab\r\ncd");
  // The line break does not count: "ab\r\ncd" has 4 characters to fit, so a limit of 2 is raised
  // to 4. A limit of 0 stays 0, and one that is large enough is kept.
  EXPECT_EQ(MaxLengthForText("2", caption), 4);
  EXPECT_EQ(MaxLengthForText("0", caption), 0);
  EXPECT_EQ(MaxLengthForText("9", caption), 9);
  EXPECT_THROW(MaxLengthForText("x", caption), std::invalid_argument);

  TDgrLabel label;
  label.SetMaxLength(3);
  auto* maxLength = rows.Add("MaxLength", 3);
  // Five characters without the line break do not fit into 3. Only the row is raised; the label
  // keeps its own limit until something else sets it.
  FitMaxLengthToCaption(&label, "hello\r\n", maxLength);
  EXPECT_EQ(maxLength->Text(), "5");
  EXPECT_EQ(label.GetMaxLength(), 3);

  TDgrButton button;
  button.MinWidth = 20;
  auto* width = rows.Add("Width", 10, TInspectorRowKind::Spin);
  // A width below the minimum is answered with the minimum, which also becomes the lower limit of
  // the row. Once the width is large enough, as with 50 below, that limit goes back to 0.
  EXPECT_EQ(LimitToMinWidth(&button, width), 20);
  EXPECT_EQ(width->Min(), 20);
  width->SetIntValue(50);
  EXPECT_EQ(LimitToMinWidth(&button, width), 50);
  EXPECT_EQ(width->Min(), 0);

  auto* fontSize = rows.Add("Size");
  label.SetFontSize(12);
  fontSize->SetText("abc");
  // Text that is not a number puts the label's own size back into the row. A valid one goes the
  // other way, from the row to the label.
  ApplyFontSize(&label, fontSize);
  EXPECT_EQ(fontSize->IntValue(), 12);
  fontSize->SetText("20");
  ApplyFontSize(&label, fontSize);
  EXPECT_EQ(label.GetFontSize(), 20);
}

TEST(InspectorChecks, RotationCentreAndColours) {
  qb::test::InstallSourceWidgetResources();
  TFakeInspector rows;
  auto* left = rows.Add("RotationCenterLeft", 7);
  auto* top = rows.Add("RotationCenterTop", 9);
  TDgrImage image;
  image.Left = 100;
  image.Top = 40;
  image.Width = 60;
  image.Height = 20;
  ResetRotationCenterLeft(&image, left, &rows);  // inside -1024 .. 1023: nothing
  EXPECT_EQ(left->IntValue(), 7);
  EXPECT_EQ(top->IntValue(), 9);
  // Only the position of the block changes between the two calls, so it is this and not the 7 in
  // the row that decides about the reset.
  image.Left = -2000;
  ResetRotationCenterLeft(&image, left, &rows);
  // -2000 + 60 / 2 = -1970, and for the top row 40 + 20 / 2 = 50. Both rows are reset although
  // only the left side is out of range.
  EXPECT_EQ(left->IntValue(), -1970);  // the middle of the block
  EXPECT_EQ(top->IntValue(), 50);
  EXPECT_EQ(image.Left, -2000);  // only the rows change

  auto* color = rows.Add("Color");
  color->SetText("clRed");
  // Red stands in the lowest byte, as in Windows colour values.
  EXPECT_EQ(InspectorItemColor(color), 0x0000FFu);
  color->SetText("$00123456");
  EXPECT_EQ(InspectorItemColor(color), 0x123456u);
  color->SetText("no colour");
  // Text that names no colour gives white instead of an exception.
  EXPECT_EQ(InspectorItemColor(color), 0xFFFFFFu);
}

// The settings hold two separate fonts, and the label's SystemFont flag chooses which one is
// applied. Their names, sizes and ranges differ here, so a mix-up would show.
TEST(InspectorChecks, DefaultFontFromTheSettings) {
  // The process id keeps test runs at the same time from sharing one file.
  const auto ini = std::filesystem::temp_directory_path() /
                   ("qb_checks_" + std::to_string(::getpid()) + "_settings.ini");
  std::ofstream(ini) << "[Settings]\n";  // the model keeps values in an existing file only
  qb::designer::TSettingsModel settings(ini.string());
  settings.SetFontName("Arial");
  settings.SetFontSize(14);
  settings.SetFontStyle(qb::designer::kFontStyleItalic);
  settings.SetFontStartChar(33);
  settings.SetFontEndChar(120);
  settings.SetSystemFontName("Roboto");
  settings.SetSystemFontSize(26);
  settings.SetSystemFontStartChar(32);
  settings.SetSystemFontEndChar(126);
  TFakeInspector rows;
  auto* font = rows.Add("Font");
  auto* name = rows.Add("Name", 0, TInspectorRowKind::Combo, font);
  auto* size = rows.Add("Size", 0, TInspectorRowKind::Combo, font);

  TDgrLabel label;
  label.SetSystemFont(false);
  // The size row is only the way in: the name row is found beside it and takes over the list of
  // fonts passed here.
  ApplyDefaultFont(&label, &settings, size, {"Arial", "Tahoma"});
  EXPECT_EQ(name->Choices(), (std::vector<std::string>{"Arial", "Tahoma"}));
  EXPECT_EQ(label.GetFontName(), "Arial");
  EXPECT_EQ(label.GetFontSize(), 14);
  // The settings constant has to arrive as the widget's own italic bit, which is built by a shift.
  EXPECT_EQ(label.GetFontStyle(), TFontStyles(1) << fsItalic);
  EXPECT_EQ(label.GetStartChar(), 33);
  EXPECT_EQ(label.GetEndChar(), 120);

  TDgrProgressBar bar;  // the percentage needs "%" to ":" only
  auto* text = query<IOvTextProperty>(&bar);
  ASSERT_NE(text, nullptr);
  {
    text->SetSystemFont(false);
    ApplyDefaultFont(&bar, &settings, size, {});
    // 37 is "%" and 58 is ":", with the digits 48 to 57 between them. The range of 33 to 120 from
    // the settings is not used for this widget.
    EXPECT_EQ(text->GetStartChar(), 37);
    EXPECT_EQ(text->GetEndChar(), 58);
  }

  label.SetSystemFont(true);
  ApplyDefaultFont(&label, &settings, size, {"Arial"});
  // For a built-in font the list passed in is ignored and the row offers these three names.
  EXPECT_EQ(name->Choices(), (std::vector<std::string>{"Nouveau IBM", "Roboto", "Helvetica"}));
  EXPECT_EQ(label.GetFontName(), "Roboto");
  EXPECT_EQ(label.GetFontSize(), 26);
  EXPECT_EQ(label.GetEndChar(), 126);
  std::filesystem::remove(ini);
}

}  // namespace
}  // namespace test_inspector_checks
