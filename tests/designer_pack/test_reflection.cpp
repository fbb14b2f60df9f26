// Reflection, registries, Assign, the layout step and the capability
// interfaces of the diagram pack model.
#include <gtest/gtest.h>

#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/object_text.h"

namespace qb::diagram {
namespace test_reflection {
namespace {

// The info is a function-local static, so its address stays valid for the whole run and a property
// description can keep a pointer to it. A value is the index into the names: Mode 0 is written as
// tmOff.
const TEnumInfo& ModeInfo() {
  static const TEnumInfo i{"TTestMode", {"tmOff", "tmOn", "tmAuto"}};
  return i;
}

// A label-like test class: its own properties follow the text block's; its
// layout sets the width from the measured caption.
class TTestLabel : public TTextBlock, public IOvOpacityProperty, public IOvVisibleProperty {
 public:
  // Built once, on the first call. The pointer to the text block's info is the link to the
  // inherited properties; only the class's own four are listed here, and their order in Props is
  // the order the tests expect at the end of the full list.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      TClassInfo c{"TTestLabel", &TTextBlock::StaticClassInfo(), {}};
      TPropInfo count = MakeProp("Count", TPropKind::Integer, &TTestLabel::Count);
      // The declared default must equal the initial value of the Count field. A label holding 5 is
      // written without a Count row, so a reader is left with whatever the constructor set; if the
      // two numbers differed, the value would change on the way through the text.
      count.HasDefault = true;
      count.Default = 5;
      TPropInfo mode = MakeProp("Mode", TPropKind::Enum, &TTestLabel::Mode);
      mode.Enum = &ModeInfo();
      TPropInfo hidden = MakeProp("Scratch", TPropKind::Integer, &TTestLabel::Scratch);
      hidden.Stored = false;
      // The descriptions are copied into the list here, so the changes to count, mode and hidden
      // have to come before this line.
      c.Props = {MakeProp("Caption", TPropKind::String, &TTestLabel::Caption), count, mode, hidden};
      return c;
    }();
    return info;
  }
  // Lets code that holds only a base reference reach this class's own property list.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Width is computed from the caption alone and never from its old value, so running the step
  // again gives the same result.
  void layout(TextMeasurer& m) override { Width = m.TextWidth(Font, Caption) + 4; }

  // Opacity has no field of its own. It is the complement of Transparency to 100, so setting 70
  // stores 30 and reading gives 70 again.
  int GetOpacity() override { return 100 - Transparency; }
  void SetOpacity(int v) override { Transparency = 100 - v; }
  bool GetVisible() override { return Visible; }
  void SetVisible(bool v) override { Visible = v; }

  std::string Caption;
  int Count = 5;
  int Mode = 0;
  int Scratch = 0;
};

TEST(PackReflection, PropertiesBaseFirstWithKindsAndDefaults) {
  const auto props = AllProperties(TTestLabel::StaticClassInfo());
  std::vector<std::string> names;
  for (const auto* p : props) names.push_back(p->Name);
  // The component's, then the block's, the text block's, the class's own.
  ASSERT_GE(names.size(), 10u);
  EXPECT_EQ(names.front(), "Tag");
  EXPECT_EQ(names[1], "Restrictions");
  // An absent name gives names.size(), which is not less than any position, so the left-hand name
  // in the order checks below must really be present.
  const auto pos = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(pos("LayerName"), pos("Strings"));
  EXPECT_LT(pos("ClipText"), pos("Caption"));
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"Caption", "Count", "Mode", "Scratch"}));
  // The def column is compared for every row, also where hasDefault is false, so a property
  // without a declared default must still carry 0 in Default.
  const struct {
    const char* name;
    TPropKind kind;
    bool stored, hasDefault;
    int64_t def;
  } table[] = {
      {"Tag", TPropKind::Integer, true, true, 0},       {"Left", TPropKind::Float, true, false, 0},
      {"Restrictions", TPropKind::Set, true, false, 0}, {"Pen", TPropKind::Object, true, false, 0},
      {"TextCells", TPropKind::Collection, true, false, 0}, {"Bitmap", TPropKind::Binary, true, false, 0},
      {"Strings", TPropKind::Object, true, false, 0},   {"Caption", TPropKind::String, true, false, 0},
      {"Count", TPropKind::Integer, true, true, 5},     {"Mode", TPropKind::Enum, true, false, 0},
      {"Scratch", TPropKind::Integer, false, false, 0},
  };
  for (const auto& row : table) {
    const TPropInfo* p = FindProperty(TTestLabel::StaticClassInfo(), row.name);
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE(p, nullptr) << row.name;
    EXPECT_EQ(p->Kind, row.kind) << row.name;
    EXPECT_EQ(p->Stored, row.stored) << row.name;
    EXPECT_EQ(p->HasDefault, row.hasDefault) << row.name;
    EXPECT_EQ(p->Default, row.def) << row.name;
  }
  // The declared default and "not stored" decide what is written.
  TTestLabel label;
  // The value 9 differs from the field's initial 0, so a missing Scratch row can only come from
  // Stored being false and not from an unchanged value.
  label.Scratch = 9;
  std::string text = ComponentToObjectText(label, "\n");
  EXPECT_EQ(text.find("Count"), std::string::npos);
  EXPECT_EQ(text.find("Scratch"), std::string::npos);
  // Mode still holds its initial 0 but is written, since no default was declared for it: zero is
  // not taken as an implied default.
  EXPECT_NE(text.find("  Mode = tmOff\n"), std::string::npos);
  // One step away from the declared 5 is enough to bring the Count row back.
  label.Count = 6;
  EXPECT_NE(ComponentToObjectText(label, "\n").find("  Count = 6\n"), std::string::npos);
}

TEST(PackReflection, DottedPathsReachSubObjects) {
  TTestLabel label;
  label.Pen.Color = 0x123456;
  EXPECT_EQ(GetPropValue(label, "Pen.Color").Int, 0x123456);
  SetPropValue(label, "Pen.Color", TValue::OfInt(clNavy));
  EXPECT_EQ(label.Pen.Color, clNavy);
  // The first Strings is the object property of the block, the second the string list inside that
  // object. The lambda fills the value's list member in place.
  SetPropValue(label, "Strings.Strings", [] { TValue v; v.Strings = {"a", "b"}; return v; }());
  EXPECT_EQ(label.Strings.Strings.size(), 2u);
  SetPropValue(label, "Shadow.VOffset", TValue::OfFloat(3.5));
  EXPECT_EQ(label.Shadow.VOffset, 3.5);
  // Two ways for a path to fail: Pen is an object but has no such member, while Left is a plain
  // float, so nothing can follow its dot.
  EXPECT_THROW(GetPropValue(label, "Pen.Nothing"), EDiagramError);
  EXPECT_THROW(GetPropValue(label, "Left.Color"), EDiagramError);
}

TEST(PackReflection, EnumsAndSetsByName) {
  EXPECT_EQ(EnumToString(GradientDirectionInfo(), grRadial), "grRadial");
  // The fifteen pack directions and grNone, the FT8xx widgets' "no direction".
  EXPECT_EQ(GradientDirectionInfo().Names.size(), 16u);
  EXPECT_EQ(EnumToString(GradientDirectionInfo(), grNone), "grNone");
  EXPECT_EQ(StringToEnum(PenStyleInfo(), "psDot"), psDot);
  // An unknown name raises instead of quietly becoming the first enumerator.
  EXPECT_THROW(StringToEnum(PenStyleInfo(), "psWavy"), EDiagramError);
  // A set is a bit mask in which bit n stands for the enumerator with value n, so the constants
  // are shifted and not combined directly.
  const int64_t set = (1 << crNoResize) | (1 << crNoRotation);
  EXPECT_EQ(SetToString(RestrictionsInfo(), set), "[crNoResize, crNoRotation]");
  EXPECT_EQ(StringToSet(RestrictionsInfo(), "[crNoResize, crNoRotation]"), set);
  // The empty set has a text of its own, a pair of brackets, and must survive both directions.
  EXPECT_EQ(SetToString(RestrictionsInfo(), 0), "[]");
  EXPECT_EQ(StringToSet(RestrictionsInfo(), "[]"), 0);
  EXPECT_THROW(StringToSet(RestrictionsInfo(), "[crFly]"), EDiagramError);
}

TEST(PackRegistry, ClassesRegisterAndUnregister) {
  // A local registry keeps the test class out of the registry other tests may use.
  TClassRegistry registry;
  registry.Register("TTestLabel", [] { return std::make_unique<TTestLabel>(); });
  const std::string text = "object L: TTestLabel\n  Caption = 'Hi'\nend\n";
  auto obj = ObjectTextToComponent(text, registry);
  // The cast to a reference throws if the factory made another class, so a wrong type fails the
  // test before Caption is read.
  EXPECT_EQ(dynamic_cast<TTestLabel&>(*obj).Caption, "Hi");
  registry.Unregister("TTestLabel");
  EXPECT_FALSE(registry.Find("TTestLabel"));
  // Written as try and catch because the message matters as well as the type; ADD_FAILURE is
  // reached only when nothing was thrown. The reader adds the line of the object header to its
  // message, while the registry's own message further down has no position.
  try {
    ObjectTextToComponent(text, registry);
    ADD_FAILURE();
  } catch (const EParserError& e) {
    EXPECT_STREQ(e.what(), "Class TTestLabel not found on line 1");
  }
  try {
    registry.Create("TTestLabel");
    ADD_FAILURE();
  } catch (const EDiagramError& e) {
    EXPECT_STREQ(e.what(), "Class TTestLabel not found");
  }
}

TEST(PackRegistry, BlockRegistryKeepsOrderAndClears) {
  TBlockRegistry palette;
  // The ids are registered out of alphabetical order, so finding b2 first shows that Items keeps
  // the order of registration and does not sort.
  palette.Register({"b2", "TTextBlock", "Text", "Basic"});
  palette.Register({"b1", "TDiagramLine", "Line", "Basic"});
  palette.Register({"b3", "TFlowchartBlock", "Polygon", "Shapes"});
  ASSERT_EQ(palette.Items().size(), 3u);
  EXPECT_EQ(palette.Items()[0].Id, "b2");
  EXPECT_EQ(palette.Items()[2].Caption, "Polygon");
  EXPECT_EQ(palette.FindId("b1")->ClassName, "TDiagramLine");
  palette.Clear();
  EXPECT_TRUE(palette.Items().empty());
  EXPECT_EQ(palette.FindId("b1"), nullptr);
}

TEST(PackAssign, SameKindCopiesUnrelatedRaises) {
  TDiagramPen a, b;
  a.Color = clNavy;
  a.Width = 3;
  b.Assign(a);
  EXPECT_EQ(b.Color, clNavy);
  EXPECT_EQ(b.Width, 3);
  TTextBlock block;
  // Source and target are unrelated classes. The message names the source first and the target
  // second.
  try {
    block.Assign(a);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDiagramPen to a TTextBlock");
  }
  TDiagramBrush brush;
  EXPECT_THROW(brush.Assign(a), EConvertError);
}

TEST(PackLayout, LayoutStepMeasuresAndBaseChangesNothing) {
  FixedWidthMeasurer measurer(7, 12);
  TTestLabel label;
  label.Caption = "Hello";
  label.layout(measurer);
  // Five characters at 7 each plus the margin of 4 give 39.
  EXPECT_EQ(label.Width, 5 * 7 + 4);
  TTextBlock plain;
  plain.Width = 33;
  // The whole object text serves as a snapshot, so a change to any written property is caught, not
  // just one to Width. Width is set to 33 first so that a recalculated width would show up.
  const std::string before = ComponentToObjectText(plain);
  plain.layout(measurer);
  EXPECT_EQ(ComponentToObjectText(plain), before);
}

TEST(PackLayout, RedrawWhilePaintingOnlyStores) {
  TCustomDiagramBlock block;
  int repaints = 0;
  // Counts the repaints that really reach the owner, which is how the test tells a stored request
  // from one carried out.
  block.OnRedraw = [&](TCustomDiagramBlock&) { ++repaints; };
  block.Redraw();
  EXPECT_EQ(repaints, 1);
  // Between BeginPaint and EndPaint a request is only remembered. The two calls below leave the
  // count at 1, and EndPaint turns them into a single repaint, giving 2 and not 3.
  block.BeginPaint();
  block.Redraw();
  block.Redraw();
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(block.RedrawPending());
  block.EndPaint();
  EXPECT_EQ(repaints, 2);
  EXPECT_FALSE(block.RedrawPending());
}

TEST(PackCapabilities, QueryGivesNullWithoutTheInterface) {
  TTestLabel label;
  TCustomDiagramBlock plain;
  // The query starts from the common base pointer, which says nothing about the interfaces; they
  // are separate bases of the label and must be found from the object's run-time type.
  TPersistent* p = &label;
  ASSERT_NE(query<IOvOpacityProperty>(p), nullptr);
  query<IOvOpacityProperty>(p)->SetOpacity(70);
  EXPECT_EQ(label.Transparency, 30);
  EXPECT_EQ(query<IOvTextProperty>(p), nullptr);
  EXPECT_EQ(query<IOvOpacityProperty>(static_cast<TPersistent*>(&plain)), nullptr);
  // The total is fixed here, so adding or removing a capability means changing this number too.
  EXPECT_EQ(Capabilities().size(), 39u);
  EXPECT_STREQ(FindCapability("{22FC2F18-F55E-45A3-9677-F363E7958226}")->Name, "IOvPropertySet");
}

// A stand-in for the FT8xx screen saver: it answers exactly its rows.
class TFakeScreenSaver : public TCustomDiagramBlock,
                         public IOvOpacityProperty,
                         public IOvBoundsProperty,
                         public IOvPropertySet,
                         public IOvEnabledProperty,
                         public IOvBlendColorProperty {
 public:
  // The setters do nothing and most getters return constants, because the matrix test asks which
  // interfaces the object offers and not what they do.
  int GetOpacity() override { return 0; }
  void SetOpacity(int) override {}
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double) override {}
  void SetTop(double) override {}
  void SetWidth(double) override {}
  void SetHeight(double) override {}
  designer::TObjectPropertySet GetPropertySet() override { return {}; }
  void SetPropertySet(const designer::TObjectPropertySet&) override {}
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  TColor GetBlendColor() override { return 0; }
  void SetBlendColor(TColor) override {}
};

// Missing one row (image properties) compared with the class's rows, and
// with one extra when it also offers visibility.
class TFakeWithExtra : public TFakeScreenSaver, public IOvVisibleProperty {
 public:
  // Inherits the saver's five interfaces and adds one, so a check against the saver's rows must
  // report both a surplus and a gap.
  bool GetVisible() override { return true; }
  void SetVisible(bool) override {}
};

// A stand-in for the legacy line: its rows are those of the line less the
// line points (the twin does not offer them).
class TFakeLineOld : public TDiagramLine,
                     public IOvOpacityProperty,
                     public IOvStaticProperty,
                     public IOvPenProperty,
                     public IOvPropertySet,
                     public IOvVisibleProperty {
 public:
  int GetOpacity() override { return 0; }
  void SetOpacity(int) override {}
  bool GetStatic() override { return false; }
  void SetStatic(bool) override {}
  // The pen accessors work directly on the line's own Pen, so there is no second copy to keep in
  // step.
  int GetPenWidth() override { return Pen.Width; }
  TColor GetPenColor() override { return Pen.Color; }
  void SetPenWidth(int v) override { Pen.Width = v; }
  void SetPenColor(TColor v) override { Pen.Color = v; }
  void SetPenStyle(TPenStyle v) override { Pen.Style = v; }
  designer::TObjectPropertySet GetPropertySet() override { return {}; }
  void SetPropertySet(const designer::TObjectPropertySet&) override {}
  bool GetVisible() override { return true; }
  void SetVisible(bool) override {}
};

TEST(PackCapabilities, MatrixHelperJudgesRows) {
  TFakeLineOld line;
  // The same object is judged under two class names. The name selects the expected rows, so the
  // fake fits TDgrLineOld and lacks exactly one row for TDgrLine.
  EXPECT_TRUE(CheckCapabilityMatrix("TDgrLineOld", line).empty());
  EXPECT_EQ(CheckCapabilityMatrix("TDgrLine", line), std::vector<std::string>{"missing IOvLinePointsProperty"});
  EXPECT_EQ(ExpectedCapabilities("TDgrEveScreenSaver"),
            (std::vector<std::string>{"IOvOpacityProperty", "IOvBoundsProperty", "IOvPropertySet", "IOvEnabledProperty",
                                      "IOvImageProperties", "IOvBlendColorProperty"}));
  TFakeScreenSaver saver;
  // Six rows are expected and the fake offers five of them, which leaves one message.
  EXPECT_EQ(CheckCapabilityMatrix("TDgrEveScreenSaver", saver), std::vector<std::string>{"missing IOvImageProperties"});
  TFakeWithExtra extra;
  // The vectors are compared element by element, so the order of the messages counts: the extra
  // one comes before the missing one.
  EXPECT_EQ(CheckCapabilityMatrix("TDgrEveScreenSaver", extra),
            (std::vector<std::string>{"extra IOvVisibleProperty", "missing IOvImageProperties"}));
  // Without the image row the fake answers exactly what a class with these
  // rows needs: the spinner's twin has no spinner row, the line's twin no
  // line points, the polygon no twin at all, the audio block no interface.
  const auto spinner = ExpectedCapabilities("TDgrEveSpinner");
  const auto spinnerOld = ExpectedCapabilities("TDgrEveSpinnerOld");
  EXPECT_NE(std::find(spinner.begin(), spinner.end(), "IOvSpinnerProperty"), spinner.end());
  EXPECT_EQ(std::find(spinnerOld.begin(), spinnerOld.end(), "IOvSpinnerProperty"), spinnerOld.end());
  // Together with the two searches above, this pins the difference in length to one row.
  EXPECT_EQ(spinner.size(), spinnerOld.size() + 1);
  EXPECT_TRUE(ExpectedCapabilities("TDgrPolygonOld").empty());
  EXPECT_TRUE(ExpectedCapabilities("TDgrAudio").empty());
  const auto gradient = ExpectedCapabilities("TDgrEveGradient");
  // The gradient's rows include visibility but not opacity, so having one must not be taken to
  // imply the other.
  EXPECT_NE(std::find(gradient.begin(), gradient.end(), "IOvVisibleProperty"), gradient.end());
  EXPECT_EQ(std::find(gradient.begin(), gradient.end(), "IOvOpacityProperty"), gradient.end());
  const auto audioFree = ExpectedCapabilities("TDgrEveScreenSaver");
  EXPECT_EQ(std::find(audioFree.begin(), audioFree.end(), "IOvVisibleProperty"), audioFree.end());
}

}  // namespace
}  // namespace test_reflection
}  // namespace qb::diagram
