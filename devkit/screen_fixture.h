// The fixture builder of the screen code generator tests: a designer project
// on a board made by hand, active while the fixture lives, its screens and
// their widgets (one call each), a generation context whose dialogs are
// recorded, and a generator on it.
//
// Screens and widgets are the designer's own model. Two stand-ins fill the
// places of classes whose designer issues have not landed yet: a screen is a
// diagram of the class "TOvDiagram" publishing Static_, StartScreen and
// Orientation, and a widget of a class other than the two buttons is a block
// of the widget base that carries the class name and the object types it
// answers.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_base.h"
#include "designer/generators/font_engine.h"
#include "designer/generators/generation_context.h"
#include "designer/generators/resources.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/widget_base.h"

namespace qb::generators::test {

using namespace qb::diagram;
using qb::designer::TObjTypes;

// The dialogs a generation showed, in order.
class TRecordingDialogs : public IGeneratorDialogs {
 public:
  // The members are filled by position in the calls below, so their order must not change without
  // them.
  struct TShown {
    std::string Kind;  // "ShowError" or "ShowMessage"
    std::string Instruction, Content, Detail;
  };
  void ShowError(const std::string& instruction, const std::string& content, const std::string& detail) override {
    Shown.push_back({"ShowError", instruction, content, detail});
  }
  // The text goes to Content; Instruction and Detail stay empty, which keeps one list in the order
  // of both kinds of dialog.
  void ShowMessage(const std::string& text) override { Shown.push_back({"ShowMessage", {}, text, {}}); }
  std::vector<TShown> Shown;
};

// A designer screen: the screen settings the generators read, published.
class TFixtureScreen : public TatDiagram {
 public:
  // Built once, on the first call, and shared by all fixture screens. The class name is the
  // designer's "TOvDiagram", not the name of this C++ class, so code that looks at the class
  // information takes it for a designer screen.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      using C = TFixtureScreen;
      TClassInfo c{"TOvDiagram", &TatDiagram::StaticClassInfo(), {}};
      // Each entry ties a published name to a member, so a test can set the field directly and a
      // reader of the published properties sees the new value.
      c.Props.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
      c.Props.push_back(MakeProp<C, bool>("StartScreen", TPropKind::Boolean, &C::StartScreen));
      c.Props.push_back(MakeProp<C, int>("Orientation", TPropKind::Integer, &C::Orientation));
      return c;
    }();
    return info;
  }
  // Gives the published screen properties also to code that holds the screen only as a TatDiagram.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  bool Static_ = false;
  bool StartScreen = false;
  int Orientation = 1;  // landscape
};

// A widget of a class whose designer issue has not landed: the class name
// and the RAM and static object types it answers; static choice, events,
// bounds and visibility as every widget has them, and one text cell.
class TStandInWidget : public qb::widgets::TWidget<TCustomDiagramBlock>,
                       public qb::widgets::TWidgetEvents,
                       public IOvStaticProperty,
                       public IOvBoundsProperty,
                       public IOvVisibleProperty {
 public:
  using TComponent::Name;
  // The class name is kept in the shared class information, not in the widget. The text cell is
  // needed by TTextStandIn, whose caption and font accessors go to the first cell.
  TStandInWidget(const std::string& className, TObjTypes ram, TObjTypes constant)
      : FInfo(&InfoOf(className)), FRam(ram), FConstant(constant) {
    AddTextCell();
  }
  const TClassInfo& ClassInfo() const override { return *FInfo; }
  // The static type when static and the class has one, else the RAM type.
  TObjTypes ObjType() const override {
    // With the types _otBox and _otStaticBox a static widget answers _otStaticBox. With _otUnknown
    // as the second type it goes on answering _otBox, whatever Static says.
    return Static && FConstant != qb::designer::_otUnknown ? FConstant : FRam;
  }
  bool GetStatic() override { return Static; }
  void SetStatic(bool v) override { Static = v; }
  // The bounds are the block's own, so a value set through the capability and one set directly on
  // the block are the same.
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double v) override { Left = v; }
  void SetTop(double v) override { Top = v; }
  void SetWidth(double v) override { Width = v; }
  void SetHeight(double v) override { Height = v; }
  bool GetVisible() override { return Shown; }
  void SetVisible(bool v) override { Shown = v; }
  // Public, so a test can switch the widget to its static type after adding it; ObjType works out
  // its answer at each call.
  bool Static = false;
  bool Shown = true;

 private:
  // Widgets of one class name share one information object, made at the first request. It lives
  // until the program ends, so the FInfo pointers of widgets stay valid. TPieceWidget keeps maps
  // of its own, so the same name there leads to another object.
  static const TClassInfo& InfoOf(const std::string& className) {
    static std::map<std::string, std::unique_ptr<TClassInfo>> infos;
    auto& info = infos[className];
    // Looking up a new name has just inserted a null pointer, which is filled here. The class
    // information lists no properties of its own, only the block class as its parent.
    if (!info) info = std::make_unique<TClassInfo>(TClassInfo{className, &TCustomDiagramBlock::StaticClassInfo(), {}});
    return *info;
  }
  // Set from InfoOf in the constructor and not changed after, so ClassInfo can return it without a
  // test.
  const TClassInfo* FInfo;
  TObjTypes FRam, FConstant;
};

// A text widget of a class still to come: the text capability over the
// block's first text cell and fields of its own.
class TTextStandIn : public TStandInWidget, public IOvTextProperty {
 public:
  using TComponent::Name;
  TTextStandIn(const std::string& className, TObjTypes ram, TObjTypes constant)
      : TStandInWidget(className, ram, constant) {}
  // Caption and font live in the first text cell, which the base constructor has added; setting
  // them here is the same as editing the cell.
  std::string GetCaption() override { return FirstCell().Text; }
  // Fixed answers: length 0 and left alignment. The matching setters below drop their values, so a
  // test that needs either must use a widget with the XText piece.
  int GetMaxLength() override { return 0; }
  TTextAlignment GetTextAlign() override { return _taLeft; }
  std::string GetFontName() override { return FirstCell().Font.Name; }
  TColor GetFontColor() override { return FirstCell().Font.Color; }
  int GetFontSize() override { return FirstCell().Font.Size; }
  uint8_t GetStartChar() override { return StartChar; }
  uint8_t GetEndChar() override { return EndChar; }
  TFontStyles GetFontStyle() override { return FirstCell().Font.Style; }
  bool GetSystemFont() override { return SystemFont; }
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
  void SetMaxLength(int) override {}
  void SetTextAlign(TTextAlignment) override {}
  void SetFontName(const std::string& v) override { FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { StartChar = v; }
  void SetEndChar(uint8_t v) override { EndChar = v; }
  void SetFontStyle(TFontStyles v) override { FirstCell().Font.Style = v; }
  void SetSystemFont(bool v) override { SystemFont = v; }
  // The character range and the system font choice are not part of the cell, so they are kept
  // here. The range starts as 32 to 127, the same as the defaults of AddTextWidget.
  uint8_t StartChar = 32, EndChar = 127;
  bool SystemFont = false;
};

// A picture widget of a class still to come: the picture file and name it
// was given.
class TImageStandIn : public TStandInWidget, public IOvImageProperties {
 public:
  using TComponent::Name;
  TImageStandIn(const std::string& className, TObjTypes ram, TObjTypes constant)
      : TStandInWidget(className, ram, constant) {}
  // The name does not follow the path: a widget with a path set still answers "no image" until
  // SetPictureName is called.
  std::string Path, PictureName = "no image";
  std::string GetPicturePath() override { return Path; }
  std::string GetPictureName() override { return PictureName; }
  // Ratio and sizes are answered as 0 and their setters do nothing, so this widget cannot stand
  // for a scaled picture. XImage at least keeps the ratio.
  int GetPictureRatio() override { return 0; }
  int GetOriginalWidth() override { return 0; }
  int GetOriginalHeight() override { return 0; }
  int GetGraphicWidth() override { return 0; }
  int GetGraphicHeight() override { return 0; }
  TImageMatrix& GetImageMatrix() override { return Matrix; }
  // No picture is ever held, so code under test that asks for the bitmap or the picture gets null
  // and has to work from the path.
  TBitmap* GetBitmap() override { return nullptr; }
  TPicture* GetPicture() override { return nullptr; }
  void SetPicturePath(const std::string& v) override { Path = v; }
  void SetPictureName(const std::string& v) override { PictureName = v; }
  void SetPictureRatio(int) override {}
  // Opens no file; it stores the path just as SetPicturePath does, so a missing file is not
  // noticed here.
  void LoadPicture(const std::string& v) override { Path = v; }
  void SetOriginalWidth(int) override {}
  void SetOriginalHeight(int) override {}
  void SetPictureWidth(int) override {}
  void SetPictureHeight(int) override {}
  void StorePictureRatio(int) override {}
  // Does nothing, so whatever a test put into Matrix stays there; the XImage piece does empty its
  // matrix.
  void ClearImageMatrix() override {}
  void SetImageMatrixPixel(int, int, uint8_t) override {}
  void SetPicture(const TPicture&) override {}
  TImageMatrix Matrix;
};

// ---- widgets of the generic classes still to come ---------------------------------------
//
// A stand-in of such a class answers exactly the capability interfaces its
// class answers (the capability matrix of designer/diagram), each from one
// of the pieces below: bounds, pen, brush and the caption keep their values
// in the block as the real widgets do, the other pieces in fields of their
// own.

template <class D>
class XOpacity : public IOvOpacityProperty {
 public:
  int GetOpacity() override { return Opacity; }
  void SetOpacity(int v) override { Opacity = v; }
  // Starts at 100 and takes any value; no range is enforced here.
  int Opacity = 100;
};

// D is not used in this piece. It is a template all the same, because TPieceWidget accepts only
// class templates with one type parameter and passes itself to each.
template <class D>
class XStatic : public IOvStaticProperty {
 public:
  bool GetStatic() override { return Static; }
  void SetStatic(bool v) override { Static = v; }
  // TPieceWidget::ObjType finds this choice through the interface, so a piece list without XStatic
  // gives a widget that stays with its RAM type.
  bool Static = false;
};

template <class D>
class XVisible : public IOvVisibleProperty {
 public:
  bool GetVisible() override { return Shown; }
  void SetVisible(bool v) override { Shown = v; }
  bool Shown = true;
};

// The set is returned by value, so changing the result does not change the widget; a new set has
// to go through SetPropertySet or the field.
template <class D>
class XPropertySet : public IOvPropertySet {
 public:
  qb::designer::TObjectPropertySet GetPropertySet() override { return Set; }
  void SetPropertySet(const qb::designer::TObjectPropertySet& v) override { Set = v; }
  // Empty or not as its type's default makes it: no piece fills it from the widget's other
  // capabilities, so a test that depends on property ids sets them itself.
  qb::designer::TObjectPropertySet Set;
};

// Wraps the ordinary class in a template, so that events can be named in a piece list like the
// other capabilities.
template <class D>
class XEvents : public qb::widgets::TWidgetEvents {};

// Keeps no values: reads and writes go to the block that the piece is part of.
template <class D>
class XBounds : public IOvBoundsProperty {
 public:
  double GetLeft() override { return B().Left; }
  double GetTop() override { return B().Top; }
  double GetWidth() override { return B().Width; }
  double GetHeight() override { return B().Height; }
  void SetLeft(double v) override { B().Left = v; }
  void SetTop(double v) override { B().Top = v; }
  void SetWidth(double v) override { B().Width = v; }
  void SetHeight(double v) override { B().Height = v; }

 private:
  // The cast from the piece to the whole widget is valid because D itself derives from this piece.
  // Passing any other class as D would break it without a run-time check.
  D& B() { return static_cast<D&>(*this); }
};

template <class D>
class XPen : public IOvPenProperty {
 public:
  int GetPenWidth() override { return B().Pen.Width; }
  TColor GetPenColor() override { return B().Pen.Color; }
  void SetPenWidth(int v) override { B().Pen.Width = v; }
  void SetPenColor(TColor v) override { B().Pen.Color = v; }
  // The style can be set through this piece but not read back; a test finds it in the block's Pen.
  void SetPenStyle(TPenStyle v) override { B().Pen.Style = v; }

 private:
  D& B() { return static_cast<D&>(*this); }
};

// The values are split: transparency, colour and gradient are the block's own, while the second
// colour, the press colours and the gradient backup are fields here. A test that changes the block
// directly therefore reaches only the first group.
template <class D>
class XBrush : public IOvBrushProperty {
 public:
  bool GetTransparent() override { return B().Transparent; }
  TColor GetColor() override { return B().Color; }
  TColor GetColorTo() override { return ColorTo; }
  bool GetPressColorEnabled() override { return PressColorEnabled; }
  TColor GetPressColor() override { return PressColor; }
  TColor GetPressColorTo() override { return PressColorTo; }
  // Having a gradient means that the block's Gradient is visible. Its direction and colours are
  // kept when it is switched off and return when it is switched on.
  bool GetGradient() override { return B().Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return B().Gradient.Direction; }
  TColor GetGradientStartColor() override { return B().Gradient.StartColor; }
  TColor GetGradientEndColor() override { return B().Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackup; }
  void SetTransparent(bool v) override { B().Transparent = v; }
  void SetColor(TColor v) override { B().Color = v; }
  // Goes to the field of this piece and leaves the gradient's end colour alone; the two are
  // separate values.
  void SetColorTo(TColor v) override { ColorTo = v; }
  void SetPressColorEnabled(bool v) override { PressColorEnabled = v; }
  void SetPressColor(TColor v) override { PressColor = v; }
  void SetPressColorTo(TColor v) override { PressColorTo = v; }
  void SetGradient(bool v) override { B().Gradient.Visible = v; }
  void SetGradientDirection(TGradientDirection v) override { B().Gradient.Direction = v; }
  void SetGradientStartColor(TColor v) override { B().Gradient.StartColor = v; }
  void SetGradientEndColor(TColor v) override { B().Gradient.EndColor = v; }
  void SetGradientBackup(bool v) override { GradientBackup = v; }
  // Press colours are enabled from the start, so a new widget already has a press colour that
  // differs from ColorTo and PressColorTo.
  TColor ColorTo = clWhite, PressColor = 0xE2E2E2, PressColorTo = clBlack;
  bool PressColorEnabled = true, GradientBackup = false;

 private:
  D& B() { return static_cast<D&>(*this); }
};

// The caption and its font live in the block's first text cell.
template <class D>
class XText : public IOvTextProperty {
 public:
  std::string GetCaption() override { return B().FirstCell().Text; }
  // Length and alignment are really stored here, unlike in TTextStandIn, and the alignment starts
  // centred rather than left.
  int GetMaxLength() override { return MaxLength; }
  TTextAlignment GetTextAlign() override { return Align; }
  std::string GetFontName() override { return B().FirstCell().Font.Name; }
  TColor GetFontColor() override { return B().FirstCell().Font.Color; }
  int GetFontSize() override { return B().FirstCell().Font.Size; }
  uint8_t GetStartChar() override { return StartChar; }
  uint8_t GetEndChar() override { return EndChar; }
  TFontStyles GetFontStyle() override { return B().FirstCell().Font.Style; }
  bool GetSystemFont() override { return SystemFont; }
  // Needs the first text cell, which the constructor of TPieceWidget adds for every piece widget,
  // also for those without a text piece.
  void SetCaption(const std::string& v) override { B().FirstCell().Text = v; }
  void SetMaxLength(int v) override { MaxLength = v; }
  void SetTextAlign(TTextAlignment v) override { Align = v; }
  void SetFontName(const std::string& v) override { B().FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { B().FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { B().FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { StartChar = v; }
  void SetEndChar(uint8_t v) override { EndChar = v; }
  void SetFontStyle(TFontStyles v) override { B().FirstCell().Font.Style = v; }
  void SetSystemFont(bool v) override { SystemFont = v; }
  int MaxLength = 0;
  TTextAlignment Align = _taCenter;
  // The range is not checked against the caption, nor the first character against the last.
  uint8_t StartChar = 32, EndChar = 127;
  bool SystemFont = false;

 private:
  D& B() { return static_cast<D&>(*this); }
};

// The vertical alignment is independent of the horizontal one in XText; setting VerticalText
// changes neither.
template <class D>
class XVerticalText : public IOvVerticalTextProperty {
 public:
  bool GetVerticalText() override { return VerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return AlignVertical; }
  void SetVerticalText(bool v) override { VerticalText = v; }
  void SetTextAlignVertical(TTextAlignmentVertical v) override { AlignVertical = v; }
  bool VerticalText = false;
  TTextAlignmentVertical AlignVertical = _tavMiddle;
};

// Radius and rounding do not affect each other: a new widget has radius 5 but is not rounded, and
// SetCornerRadius(0) does not clear Rounded.
template <class D>
class XCornerRadius : public IOvCornerRadiusProperty {
 public:
  int GetCornerRadius() override { return CornerRadius; }
  void SetCornerRadius(int v) override { CornerRadius = v; }
  bool GetRounded() override { return Rounded; }
  void SetRounded(bool v) override { Rounded = v; }
  int CornerRadius = 5;
  bool Rounded = false;
};

template <class D>
class XBackColor : public IOvBackColorProperty {
 public:
  TColor GetBackColor() override { return BackColor; }
  void SetBackColor(TColor v) override { BackColor = v; }
  TColor BackColor = clWhite;
};

// Each widget keeps its own state. Checking one does not uncheck others, so a test of a radio
// group sets every button itself.
template <class D>
class XChecked : public IOvCheckedProperty {
 public:
  bool GetChecked() override { return Checked; }
  void SetChecked(bool v) override { Checked = v; }
  bool Checked = false;
};

// Centre-free circle bounds: the block's left, top and half its width.
template <class D>
class XCircle : public IOvCircleProperty {
 public:
  double GetLeft() override { return B().Left; }
  double GetTop() override { return B().Top; }
  // Only the width counts. If a test sets the block's Width to 40 and leaves Height at 10, the
  // radius is still 20.
  double GetRadius() override { return B().Width / 2; }
  // Sets both sides, so radius 15 makes a block of 30 by 30. Left and top stay, so the circle
  // grows to the right and downwards and its centre moves.
  void SetRadius(double v) override { B().Width = B().Height = 2 * v; }
  void SetLeft(double v) override { B().Left = v; }
  void SetTop(double v) override { B().Top = v; }

 private:
  D& B() { return static_cast<D&>(*this); }
};

// The end points are fields of their own. Setting them does not move or resize the block, whose
// own bounds stay as they were.
template <class D>
class XLinePoints : public IOvLinePointsProperty {
 public:
  double GetFirstLeft() override { return X1; }
  double GetFirstTop() override { return Y1; }
  double GetSecondLeft() override { return X2; }
  double GetSecondTop() override { return Y2; }
  void SetFirstLeft(double v) override { X1 = v; }
  void SetFirstTop(double v) override { Y1 = v; }
  void SetSecondLeft(double v) override { X2 = v; }
  void SetSecondTop(double v) override { Y2 = v; }
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The values are stored without checks: the position may lie outside the minimum and maximum, and
// changing the limits does not pull it back.
template <class D>
class XProgress : public IOvProgressProperty {
 public:
  bool GetSmooth() override { return Smooth; }
  bool GetShowPercentage() override { return ShowPercentage; }
  bool GetShowPosition() override { return ShowPosition; }
  int GetMinPos() override { return MinPos; }
  int GetMaxPos() override { return MaxPos; }
  int GetPosition() override { return Position; }
  void SetSmooth(bool v) override { Smooth = v; }
  void SetShowPercentage(bool v) override { ShowPercentage = v; }
  void SetShowPosition(bool v) override { ShowPosition = v; }
  void SetMinPos(int v) override { MinPos = v; }
  void SetMaxPos(int v) override { MaxPos = v; }
  void SetPosition(int v) override { Position = v; }
  bool Smooth = true, ShowPercentage = true, ShowPosition = true;
  // A new bar stands in the middle of its range, 50 between 0 and 100.
  int MinPos = 0, MaxPos = 100, Position = 50;
};

// Holds the path, the name and the ratio but no picture data. Sizes are answered as 0 and the
// pictures as null, so only code that works from the path can be tested with it.
template <class D>
class XImage : public IOvImageProperties {
 public:
  std::string GetPicturePath() override { return Path; }
  std::string GetPictureName() override { return PictureName; }
  int GetPictureRatio() override { return PictureRatio; }
  int GetOriginalWidth() override { return 0; }
  int GetOriginalHeight() override { return 0; }
  int GetGraphicWidth() override { return 0; }
  int GetGraphicHeight() override { return 0; }
  TImageMatrix& GetImageMatrix() override { return Matrix; }
  TBitmap* GetBitmap() override { return nullptr; }
  TPicture* GetPicture() override { return nullptr; }
  void SetPicturePath(const std::string& v) override { Path = v; }
  void SetPictureName(const std::string& v) override { PictureName = v; }
  void SetPictureRatio(int v) override { PictureRatio = v; }
  void LoadPicture(const std::string& v) override { Path = v; }
  void SetOriginalWidth(int) override {}
  void SetOriginalHeight(int) override {}
  void SetPictureWidth(int) override {}
  void SetPictureHeight(int) override {}
  // The same as SetPictureRatio here: one field holds both, so a test cannot tell which of the two
  // was called.
  void StorePictureRatio(int v) override { PictureRatio = v; }
  void ClearImageMatrix() override { Matrix.clear(); }
  // The pixel is dropped and the matrix does not grow. A test that needs pixels fills Matrix
  // directly.
  void SetImageMatrixPixel(int, int, uint8_t) override {}
  void SetPicture(const TPicture&) override {}
  std::string Path, PictureName = "no image";
  // Starts at 1, where TImageStandIn answers 0, so the two do not behave alike for code that reads
  // the ratio.
  int PictureRatio = 1;
  TImageMatrix Matrix;
};

template <class D>
class XBlendColor : public IOvBlendColorProperty {
 public:
  TColor GetBlendColor() override { return BlendColor; }
  void SetBlendColor(TColor v) override { BlendColor = v; }
  TColor BlendColor = clWhite;
};

// The defaults leave a picture as it is, with angle 0 and both scales 1. The centre is a plain
// pair of numbers and does not follow the widget's size.
template <class D>
class XRotation : public IOvRotationProperty {
 public:
  int GetAngle() override { return Angle; }
  double GetScaleX() override { return ScaleX; }
  double GetScaleY() override { return ScaleY; }
  int GetRotationCenterLeft() override { return CenterLeft; }
  int GetRotationCenterTop() override { return CenterTop; }
  void SetAngle(int v) override { Angle = v; }
  void SetScaleX(double v) override { ScaleX = v; }
  void SetScaleY(double v) override { ScaleY = v; }
  void SetRotationCenterLeft(int v) override { CenterLeft = v; }
  void SetRotationCenterTop(int v) override { CenterTop = v; }
  int Angle = 0, CenterLeft = 50, CenterTop = 50;
  double ScaleX = 1, ScaleY = 1;
};

// A widget of a generic class still to come, made of the pieces of its
// capability rows: the class name, and the RAM and static object types.
template <template <class> class... Pieces>
class TPieceWidget : public qb::widgets::TWidget<TCustomDiagramBlock>, public Pieces<TPieceWidget<Pieces...>>... {
 public:
  using TComponent::Name;
  // The pieces receive this template as their D, not the named class made from it below, so they
  // can reach the block's members but nothing that a named class would add.
  TPieceWidget(const std::string& className, TObjTypes ram, TObjTypes constant)
      : FInfo(&InfoOf(className)), FRam(ram), FConstant(constant) {
    AddTextCell();
  }
  const TClassInfo& ClassInfo() const override { return *FInfo; }
  TObjTypes ObjType() const override {
    // GetStatic is not const, while ObjType has to be; the call only reads the choice.
    auto* self = const_cast<TPieceWidget*>(this);
    // Asked at run time because not every piece list has the static choice. A TCheckBoxStandIn has
    // none, so the cast gives null and the RAM type is answered.
    auto* choice = dynamic_cast<IOvStaticProperty*>(self);
    // All three conditions must hold for the static type: the capability is there, it is switched
    // on, and the class has a static type.
    return choice != nullptr && choice->GetStatic() && FConstant != qb::designer::_otUnknown ? FConstant : FRam;
  }

 private:
  // There is one map per piece list, not per named class. TBoxStandIn and TPolygonStandIn have the
  // same list and so share a map, which is why the entries are keyed by class name: "TDgrBox" and
  // "TDgrPolygon" still get separate information.
  static const TClassInfo& InfoOf(const std::string& className) {
    static std::map<std::string, std::unique_ptr<TClassInfo>> infos;
    auto& info = infos[className];
    if (!info) info = std::make_unique<TClassInfo>(TClassInfo{className, &TCustomDiagramBlock::StaticClassInfo(), {}});
    return *info;
  }
  const TClassInfo* FInfo;
  TObjTypes FRam, FConstant;
};

// Makes a named class with a default constructor, which Add and Put need to create it. The piece
// list comes last because it contains commas, and the two object types are written without their
// namespace, which the macro adds.
#define QB_PIECE_WIDGET(Type, ClassName, Ram, Constant, ...)                                      \
  class Type : public TPieceWidget<__VA_ARGS__> {                                                  \
   public:                                                                                        \
    Type() : TPieceWidget(ClassName, qb::designer::Ram, qb::designer::Constant) {}                \
  };
// The classes with _otUnknown as the second type are those without XStatic; keep the two in step
// when adding a class. The circles have XCircle in place of XBounds, and the line has XLinePoints,
// so a search for IOvBoundsProperty does not find these.
QB_PIECE_WIDGET(TBoxStandIn, "TDgrBox", _otBox, _otStaticBox, XOpacity, XStatic, XBrush, XPen, XBounds,
                XPropertySet, XVisible, XEvents)
QB_PIECE_WIDGET(TRoundBoxStandIn, "TDgrBoxRound", _otBox_Round, _otStaticBox_Round, XOpacity, XStatic, XBrush, XPen,
                XBounds, XPropertySet, XVisible, XEvents, XCornerRadius)
QB_PIECE_WIDGET(TRoundButtonStandIn, "TDgrButtonRound", _otButton_Round, _otStaticButton_Round, XOpacity, XStatic,
                XBrush, XPen, XBounds, XPropertySet, XVisible, XEvents, XCornerRadius, XVerticalText, XText)
QB_PIECE_WIDGET(TCheckBoxStandIn, "TDgrCheckBox", _otCheckBox, _otUnknown, XOpacity, XBrush, XPen, XBounds,
                XPropertySet, XVisible, XEvents, XCornerRadius, XText, XBackColor, XChecked)
QB_PIECE_WIDGET(TCircleStandIn, "TDgrCircle", _otCircle, _otStaticCircle, XOpacity, XStatic, XBrush, XPen,
                XPropertySet, XVisible, XEvents, XCircle)
QB_PIECE_WIDGET(TCircleButtonStandIn, "TDgrCircleButton", _otCircleButton, _otStaticCircleButton, XOpacity, XStatic,
                XBrush, XPen, XPropertySet, XVisible, XEvents, XVerticalText, XText, XCircle)
QB_PIECE_WIDGET(TPictureStandIn, "TDgrImage", _otImage, _otStaticImage, XOpacity, XStatic, XBounds, XPropertySet,
                XVisible, XEvents, XImage, XBlendColor, XRotation)
QB_PIECE_WIDGET(TLabelStandIn, "TDgrLabel", _otLabel, _otStaticLabel, XOpacity, XStatic, XBounds, XPropertySet,
                XVisible, XEvents, XVerticalText, XText)
QB_PIECE_WIDGET(TLineStandIn, "TDgrLine", _otLine, _otStaticLine, XOpacity, XStatic, XPen, XPropertySet, XVisible,
                XLinePoints)
QB_PIECE_WIDGET(TPolygonStandIn, "TDgrPolygon", _otPolygon, _otStaticPolygon, XOpacity, XStatic, XBrush, XPen,
                XBounds, XPropertySet, XVisible, XEvents)
QB_PIECE_WIDGET(TProgressBarStandIn, "TDgrProgressBar", _otProgressBar, _otUnknown, XOpacity, XBrush, XPen, XBounds,
                XPropertySet, XVisible, XCornerRadius, XText, XBackColor, XProgress)
QB_PIECE_WIDGET(TRadioButtonStandIn, "TDgrRadioButton", _otRadioButton, _otUnknown, XOpacity, XBrush, XPen, XBounds,
                XPropertySet, XVisible, XEvents, XText, XBackColor, XChecked)
#undef QB_PIECE_WIDGET

// The font library in tests: every call is recorded and answered with a
// fixed nine-line table (eight header lines naming the font <Name><Size>
// and its declaration), or with the failure or the short text asked for.
class TStubFontEngine : public IFontEngine {
 public:
  // FT8xx tells which of the two imports was called. The plain import has no mode, so its Mode is
  // recorded as 0.
  struct TCall {
    bool FT8xx;
    int32_t Language;
    std::string Name;
    int32_t Size, Style, First, Last, Trim, Option, Mode;
  };
  // The call is recorded before it is answered, so a test also finds the calls that failed.
  int32_t FontEngineImport2(std::string& text, int32_t language, const std::string& name, int32_t size,
                            int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                            std::string& message) override {
    Calls.push_back({false, language, name, size, style, first, last, trim, option, 0});
    return Answer(text, name, size, message);
  }
  // The same answer as the plain import gives; the mode is recorded but does not alter the table.
  int32_t FontEngineImport_FT800_2(std::string& text, int32_t language, const std::string& name, int32_t size,
                                   int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                                   int32_t mode, std::string& message) override {
    Calls.push_back({true, language, name, size, style, first, last, trim, option, mode});
    return Answer(text, name, size, message);
  }
  std::vector<TCall> Calls;
  // Stays in force until a test sets it back to 0. It applies to both imports and takes precedence
  // over ShortText.
  int32_t Result = 0;       // what the next calls return
  std::string Message;      // the library's message with a nonzero result
  bool ShortText = false;   // answer with a text of three lines

 private:
  // On failure only the message is written and the text stays as the caller had it; on success
  // only the text is written and the message stays.
  int32_t Answer(std::string& text, const std::string& name, int32_t size, std::string& message) {
    if (Result != 0) {
      message = Message;
      return Result;
    }
    // Name and size are joined without a separator: "Tahoma" and 10 give "Tahoma10", which appears
    // in the header and as the name of the constant.
    const std::string source = name + std::to_string(size);
    // The declaration stands on the ninth line, as the blank lines count among the eight before
    // it. The short text ends long before that, which tests a reader that expects the full header.
    text = ShortText ? "\r\n'Font\r\n'cut\r\n"
                     : "\r\n'Font Generated by \r\n'Orventa 2012 \r\n'http://www.orventa.example/ \r\n\r\n"
                       "'GLCD FontName : " + source + "\r\n'GLCD FontSize : 8 x 8\r\n\r\n"
                       "const " + source + " as byte[3] = (\r\n   $00,$01,\r\n   $02\r\n) code far\r\n";
    return 0;
  }
};

// The builder of the binary resource file in tests: records what it was
// given and answers with one module line per font and picture, or fails.
class TFakeResourceBuilder : public IResourceBuilder {
 public:
  // Kept apart from the builder, because the fixture's context is given a function that makes a
  // new builder at each call; the log gathers the results of all of them and is still there when a
  // builder is gone.
  struct TLog {
    int Builds = 0;
    std::vector<std::string> Fonts, Images;
    std::string Failure;  // what Generate answers
  };
  // Holds a reference, so the log must outlive the builder. In the fixture both belong to the same
  // object's life.
  explicit TFakeResourceBuilder(TLog& log) : Log(log) {}
  // The returned text is the outcome: empty for success, otherwise the failure. A failed build
  // leaves the module, header and stream untouched and records no fonts or pictures.
  std::string Generate(const TFontList& fonts, const TMyImageList& images, TStringList& module, TStringList& header,
                       std::string& stream) override {
    // Counted before the failure is looked at, so failed builds are included in the number.
    ++Log.Builds;
    if (!Log.Failure.empty()) return Log.Failure;
    module.push_back("module P_resources");
    for (const auto& f : fonts.Entries) {
      Log.Fonts.push_back(f.Text);
      // GetFontName wants an index, which is worked out from the address of the entry. This needs
      // the loop variable to be a reference into Entries; with a copy the subtraction would be
      // meaningless.
      module.push_back("const " + fonts.GetFontName(size_t(&f - fonts.Entries.data())) + " as longword = 0");
    }
    // Pictures are recorded by their identifier and add no line to the module here, so their names
    // are checked in the log.
    for (const auto& i : images.Items()) Log.Images.push_back(i.Identifier);
    header.push_back("// header");
    // The length is given because the bytes include zeros; without it the text would end at the
    // first zero and have 4 bytes instead of 7.
    stream = std::string("RSC\x01\x00\x00\x00", 7);
    return {};
  }
  TLog& Log;
};

// A generator whose module operations are not part of the tests: they
// throw, so a test that reaches one fails.
class TTestGenerator : public TCodeGeneratorBase {
 public:
  using TCodeGeneratorBase::TCodeGeneratorBase;
  void AddObjectInitializer(TStringList&, const std::string&, bool, int, TCustomDiagramBlock&) override { Fail(); }
  // No return statement is needed, because Fail is declared as not returning.
  std::unique_ptr<TStringList> GenerateTypes() override { Fail(); }
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList&, const TStringList&) override { Fail(); }
  std::unique_ptr<TStringList> GenerateObjects() override { Fail(); }
  std::unique_ptr<TStringList> GenerateDriver() override { Fail(); }
  std::unique_ptr<TStringList> GenerateEvents(const TStringList&) override { Fail(); }
  std::unique_ptr<TStringList> GenerateMain() override { Fail(); }

 private:
  // Throws rather than returning an empty result, so a test cannot go on with a module that was
  // never built.
  [[noreturn]] static void Fail() { throw std::logic_error("a module operation the tests do not build"); }
};

// A picture of 2 x 1 pixels as a 24-bit BMP file: a red and a white pixel.
inline std::string TestBitmapBytes() {
  // Appends the lowest byte first, whatever the machine's own order: 62 becomes 3E 00 00 00.
  std::string bmp = "BM";
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp += char((v >> (8 * i)) & 0xFF); };
  auto put16 = [&](uint16_t v) { bmp += char(v & 0xFF), bmp += char(v >> 8); };
  // The size of the whole file, 14 + 40 + 8 = 62 bytes, and the place where the pixels begin,
  // after the two headers at 54. Both must change if the picture does.
  put32(14 + 40 + 8), put32(0), put32(14 + 40);
  // The pixel size of 8 is one row: 2 pixels of 3 bytes make 6, filled up to a multiple of 4.
  put32(40), put32(2), put32(1), put16(1), put16(24), put32(0), put32(8), put32(0), put32(0), put32(0), put32(0);
  // A pixel is stored as blue, green, red. The length must be given, since the data begins with a
  // zero byte and would otherwise be taken as empty.
  bmp += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);  // red, white, row padding
  return bmp;
}

// The board of a fixture.
struct TBoardSpec {
  std::string Name = "Generic_Resistive_320x240";
  std::string Controller = "ILI9341_8bit";
  std::string TouchController = "Default";
  // Only this text is passed to SetSize. The size within Name is not read here, so a test with
  // another size sets both for a consistent board.
  std::string Size = "320x240";
  qb::designer::TArhitecture Architecture = qb::designer::_arAVR;
  std::string Device = "ATmega2560";
  int32_t Clock = 8000000;
};

// Makes the fixture's project the active designer project for its life.
struct TActiveProject {
  // Fills the project from the specification and then makes it the active one. The project must
  // outlive this object, as only its address is stored.
  TActiveProject(qb::designer::TProjectPNRA& project, const TBoardSpec& spec) {
    project.SetFileName("/work/demo/Demo.qbpav");
    project.DeviceName = spec.Device;
    project.Clock = spec.Clock;
    qb::designer::TBoard& board = *project.Board();
    board.Name = spec.Name;
    board.Controller = spec.Controller;
    board.TPController = spec.TouchController;
    board.SetSize(spec.Size);
    board.Architecture = spec.Architecture;
    // Done last, so code that reads the active project finds the device and board already set.
    qb::designer::ActiveDesignerProject = &project;
  }
  // Sets null, not the project that was active before. Two fixtures must therefore not overlap:
  // when one ends, the other has no active project any more.
  ~TActiveProject() { qb::designer::ActiveDesignerProject = nullptr; }
  // A copy would clear the active project when it is destroyed, while the first object still needs
  // it.
  TActiveProject(const TActiveProject&) = delete;
  TActiveProject& operator=(const TActiveProject&) = delete;
};

// Ties a project, its screens and a generator together for one test. The order of the members
// matters, since they are built in it: Project before Active, the dialogs, fonts and log before
// the context that refers to them, and the context before the generator. A test first adds
// screens, then widgets on them, and then calls the generator.
class TScreenFixture {
 public:
  // engine: the font library the generation calls; the stub when none is
  // given. compilerFolder: the folder whose Defs/ holds the device's
  // definition unit (none: its names are not checked).
  explicit TScreenFixture(const TBoardSpec& spec = {}, uint8_t language = olBasic, IFontEngine* engine = nullptr,
                          const std::string& compilerFolder = {})
      : Active(Project, spec),
        Context(language, Dialogs,
                {[] { return std::string("01.02.2024 03:04:05"); }, engine != nullptr ? engine : &Fonts,
                 [this] { return std::make_unique<TFakeResourceBuilder>(Resources); }, compilerFolder}),
        Generator(Context) {
    // The list is still empty and is passed by address; AddScreen fills it later.
    Generator.SetScreens(&Screens);
  }
  // Copying is ruled out because the resource function captures this fixture and the context
  // refers to its members.
  TScreenFixture(const TScreenFixture&) = delete;
  TScreenFixture& operator=(const TScreenFixture&) = delete;

  qb::designer::TBoard& Board() { return *Project.Board(); }

  // The generator sees the screens in the order of these calls. Names are not checked for
  // duplicates, and several screens may be marked as the start screen. The returned reference
  // stays valid as more screens are added, because each screen has its own allocation.
  TFixtureScreen& AddScreen(const std::string& name, bool isStatic = false, bool start = false, int orientation = 1) {
    auto screen = std::make_unique<TFixtureScreen>();
    screen->Name = name;
    screen->Static_ = isStatic;
    screen->StartScreen = start;
    screen->Orientation = orientation;
    // The plain pointer must be taken before the next line moves the screen away, or the list
    // would receive null.
    Screens.push_back(screen.get());
    Owned.push_back(std::move(screen));
    // The list of owners knows the screen only as a TatDiagram; the cast is valid because the last
    // entry is the one just made.
    return *static_cast<TFixtureScreen*>(Owned.back().get());
  }

  qb::widgets::TDgrButton& AddButton(TatDiagram& screen, const std::string& name, bool isStatic = false) {
    auto& button = Put<qb::widgets::TDgrButton>(screen, name);
    button.SetStatic(isStatic);
    return button;
  }

  qb::widgets::TDgrEveButton& AddEveButton(TatDiagram& screen, const std::string& name, bool isStatic = false) {
    auto& button = Put<qb::widgets::TDgrEveButton>(screen, name);
    button.SetStatic(isStatic);
    return button;
  }

  // A widget of another class (see TStandInWidget); constant
  // _otUnknown for a class without a static variant.
  TStandInWidget& AddWidget(TatDiagram& screen, const std::string& className, const std::string& name, TObjTypes ram,
                            TObjTypes constant = qb::designer::_otUnknown, bool isStatic = false) {
    // The screen takes the widget over and hands back a reference to its base class. The cast fits
    // because the control just added is of this type.
    auto& widget = static_cast<TStandInWidget&>(
        screen.AddControl(std::make_unique<TStandInWidget>(className, ram, constant)));
    widget.Name = name;
    widget.Static = isStatic;
    return widget;
  }

  // A block that is no widget (a group block, a framework block).
  TCustomDiagramBlock& AddBlock(TatDiagram& screen, const std::string& name) {
    // The block gets no text cell and no object type here, which is what sets it apart from the
    // widgets made by the other methods.
    TCustomDiagramBlock& block = screen.AddControl(std::make_unique<TCustomDiagramBlock>());
    block.Name = name;
    return block;
  }

  // A text widget of another class (the font of its first text cell).
  TTextStandIn& AddTextWidget(TatDiagram& screen, const std::string& className, const std::string& name,
                              TObjTypes ram, const std::string& font = "Tahoma", int size = 10,
                              uint8_t first = 32, uint8_t last = 127) {
    // The class is given no static type, so the widget keeps answering its RAM type even when a
    // test sets Static.
    auto& widget = static_cast<TTextStandIn&>(
        screen.AddControl(std::make_unique<TTextStandIn>(className, ram, qb::designer::_otUnknown)));
    widget.Name = name;
    // Goes to the font of the first text cell, so it can be called only once that cell exists; the
    // constructor has added it.
    widget.SetFontName(font);
    widget.SetFontSize(size);
    widget.StartChar = first;
    widget.EndChar = last;
    return widget;
  }

  // A picture widget of another class showing the file.
  TImageStandIn& AddImageWidget(TatDiagram& screen, const std::string& name, const std::string& path,
                                const std::string& className = "TDgrImage", TObjTypes ram = qb::designer::_otImage) {
    // The widget has a static picture type but starts as a RAM widget; a test sets Static to
    // change that. The static type is _otStaticImage whatever class name and RAM type are given.
    auto& widget = static_cast<TImageStandIn&>(
        screen.AddControl(std::make_unique<TImageStandIn>(className, ram, qb::designer::_otStaticImage)));
    widget.Name = name;
    // Only the path is set and the file is not looked at, so a test can name one that does not
    // exist. The picture's name stays "no image".
    widget.Path = path;
    return widget;
  }

  // A widget of a generic class still to come (TBoxStandIn ...), static
  // when asked and its class has a static variant.
  template <class W>
  W& Add(TatDiagram& screen, const std::string& name, bool isStatic = false) {
    W& widget = Put<W>(screen, name);
    // For a class without the static choice, such as TCheckBoxStandIn, the cast gives null and
    // isStatic is ignored without an error.
    if (auto* choice = dynamic_cast<IOvStaticProperty*>(&widget)) choice->SetStatic(isStatic);
    return widget;
  }

  qb::designer::TProjectPNRA Project;
  TActiveProject Active;
  TRecordingDialogs Dialogs;
  // Used when the constructor was given no engine. With another engine its Calls stay empty.
  TStubFontEngine Fonts;
  TFakeResourceBuilder::TLog Resources;
  // Gets a clock that answers one fixed text, so generated output that contains the time is the
  // same in each run.
  TGenerationContext Context;
  // Holds plain pointers in the order of AddScreen; the screens themselves belong to Owned.
  TScreenList Screens;
  TTestGenerator Generator;

 private:
  template <class W>
  W& Put(TatDiagram& screen, const std::string& name) {
    W& widget = static_cast<W&>(screen.AddControl(std::make_unique<W>()));
    widget.Name = name;
    return widget;
  }
  // Keeps the screens alive for the fixture's life, and with them the widgets handed to them. As
  // the last member it is destroyed first, so references obtained from the Add methods end with
  // the fixture.
  std::vector<std::unique_ptr<TatDiagram>> Owned;
};

}  // namespace qb::generators::test
