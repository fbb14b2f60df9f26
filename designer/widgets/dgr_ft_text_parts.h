// What the FT8xx text and number widgets share with their legacy twins: the
// anchor point of a text placed as the coprocessor places it, the shown
// text of a number, and the text and bounds capabilities over the anchor.
//
// The anchor is the point the generated program hands the coprocessor: the
// left, top, centre or right of the text, chosen by TextAlign. The bounds
// capability reads and writes that point, so the inspector shows it; the
// block itself keeps its left and top edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/widgets/older_block_rows.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// ---- the anchor point ----------------------------------------------------------

// x of the anchor: Left + Width / 2 for _taCenter and _taCenterX, Left +
// Width for _taRightX, else Left. y: Top + Height / 2 for _taCenter and
// _taCenterY, else Top.
double AnchorX(uint8_t align, double left, double width);
double AnchorY(uint8_t align, double top, double height);
// The inverse: the block edge that puts the anchor on x (y).
double LeftForAnchor(uint8_t align, double x, double width);
double TopForAnchor(uint8_t align, double y, double height);

// ---- the number's text -----------------------------------------------------------

// The text the coprocessor shows for a number: the absolute value rounded to
// an integer (halves to even), padded with "0" to `length` digits or cut to
// its last `length` digits (0 leaves it), and "-" in front of a negative
// value (not counted in the length). A value beyond the 64-bit integers
// shows the nearest end of them; a value that is no number shows "0".
std::string EveNumberText(double value, int length);

// ---- the inspector rows ----------------------------------------------------------

// The inspector rows of the FT8xx text, number, keys, toggle, progress bar,
// spinner and screen saver: the same on every controller (their legacy
// twins keep the part of them the older numbering holds).
TObjectPropertySet EveTextPropertySet();
TObjectPropertySet EveNumberPropertySet();
TObjectPropertySet EveKeysPropertySet();
TObjectPropertySet EveTogglePropertySet();
TObjectPropertySet EveProgressBarPropertySet();
TObjectPropertySet EveSpinnerPropertySet();
TObjectPropertySet EveScreenSaverPropertySet();

// ---- the capabilities ------------------------------------------------------------

// The text and bounds capabilities of a text or number widget W. W provides
// the pack's block values and first cell, the fields FTextAlign, FStartChar,
// FEndChar, and:
//   bool SystemFontValue(); void StoreSystemFont(bool);
//   int MaxLengthValue() const; void StoreMaxLength(int);
//   static constexpr bool NumberRange: StartChar reads 0 and EndChar 57
//     whatever is stored, and their setters store exactly that;
//   void Changed(): a redraw (current classes) or nothing (legacy twins).
template <class W>
class TEveTextParts : public IOvTextProperty, public IOvBoundsProperty {
 public:
  // ---- bounds: left and top are the anchor ----
  double GetLeft() override { return AnchorX(Self().FTextAlign, Self().Left, Self().Width); }
  double GetTop() override { return AnchorY(Self().FTextAlign, Self().Top, Self().Height); }
  double GetWidth() override { return Self().Width; }
  double GetHeight() override { return Self().Height; }
  void SetLeft(double x) override {
    Self().Left = LeftForAnchor(Self().FTextAlign, x, Self().Width);
    Self().Changed();
  }
  void SetTop(double y) override {
    Self().Top = TopForAnchor(Self().FTextAlign, y, Self().Height);
    Self().Changed();
  }
  // The next layout replaces them.
  void SetWidth(double v) override {
    Self().Width = v;
    Self().Changed();
  }
  void SetHeight(double v) override {
    Self().Height = v;
    Self().Changed();
  }

  // ---- text: the caption and its font are the first text cell's ----
  std::string GetCaption() override {
    const TTextCell* cell = Self().FirstCellOrNull();
    return cell != nullptr ? cell->Text : std::string();
  }
  int GetMaxLength() override { return Self().MaxLengthValue(); }
  TTextAlignment GetTextAlign() override { return TTextAlignment(Self().FTextAlign); }
  std::string GetFontName() override { return Self().CaptionFont().Name; }
  TColor GetFontColor() override { return Self().CaptionFont().Color; }
  int GetFontSize() override { return Self().CaptionFont().Size; }
  uint8_t GetStartChar() override { return W::NumberRange ? 0 : Self().FStartChar; }
  uint8_t GetEndChar() override { return W::NumberRange ? 57 : Self().FEndChar; }
  TFontStyles GetFontStyle() override { return TFontStyles(Self().CaptionFont().Style); }
  bool GetSystemFont() override { return Self().SystemFontValue(); }
  // Stored unchanged (no vertical text, line breaks kept).
  void SetCaption(const std::string& v) override {
    Self().FirstCell().Text = v;
    Self().Changed();
  }
  void SetMaxLength(int v) override { Self().StoreMaxLength(v); }
  // The anchor stays where it is: the block moves under the new alignment.
  void SetTextAlign(TTextAlignment v) override {
    const double x = GetLeft(), y = GetTop();
    Self().FTextAlign = uint8_t(v);
    SetLeft(x);
    SetTop(y);
  }
  void SetFontName(const std::string& v) override { Self().FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { Self().FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { Self().FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { Self().FStartChar = W::NumberRange ? 0 : v; }
  void SetEndChar(uint8_t v) override { Self().FEndChar = W::NumberRange ? 57 : v; }
  // The style goes to the cell and to the block's font.
  void SetFontStyle(TFontStyles v) override {
    Self().FirstCell().Font.Style = v;
    Self().Font.Style = v;
    Self().Changed();
  }
  void SetSystemFont(bool v) override { Self().StoreSystemFont(v); }

 private:
  W& Self() { return static_cast<W&>(*this); }
};

// The caption cell both widgets start with: the text given, no word wrap,
// no style, colour 0x472901, size 10, "Roboto", centred both ways; the
// block's font a copy of it.
void ConstructEveTextCell(TWidget<TCustomDiagramBlock>& block, const std::string& text);

// ---- the rows ----------------------------------------------------------------

// The rows every FT8xx text block starts with, after the component's: Tag,
// Left, Top, Width, Height, Strings, Alignment, VertAlign (these three
// mirror the first cell and are never written), ClipText, WordWrap (never
// written), TextCells, Restrictions, Font, DiagramFont, MinWidth, MinHeight,
// Layer, LayerName, Shadow. C derives from TOlderBlockRows.
template <class C>
void AppendEveTextHeadRows(std::vector<TPropInfo>& r) {
  const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
  for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) r.push_back(PackProp(block, name));
  r.push_back(NotStored(MakeObjectProp<C, TDiagramStrings>("Strings", &C::Strings)));
  r.push_back(NotStored(EnumProp(MakeProp<C, TAlignment>("Alignment", TPropKind::Enum, &C::Alignment), AlignmentInfo())));
  r.push_back(
      NotStored(EnumProp(MakeProp<C, TVertAlignment>("VertAlign", TPropKind::Enum, &C::VertAlign), VertAlignmentInfo())));
  r.push_back(MakeProp<C, bool>("ClipText", TPropKind::Boolean, &C::ClipText));
  r.push_back(NotStored(MakeProp<C, bool>("WordWrap", TPropKind::Boolean, &C::WordWrap)));
  for (const char* name : {"TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth", "MinHeight", "Layer",
                           "LayerName", "Shadow"})
    r.push_back(PackProp(block, name));
}

// StartChar, EndChar, TextAlign, SystemFont (through the text capability
// where it has rules of its own).
template <class C>
void AppendEveTextFontRows(std::vector<TPropInfo>& r) {
  r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::FStartChar));
  r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::FEndChar));
  r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::FTextAlign), TextAlignmentInfo()));
  r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::FSystemFont));
}

}  // namespace qb::widgets
