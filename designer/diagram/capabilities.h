// The widget capability interfaces: through them the designer workspace, the
// property inspector, the screens and the code generators read and change a
// widget's settings without knowing its class. Each is an abstract class
// whose operations come in the fixed slot order below; a caller asks a block
// with query<T>(block) and treats null as the absence of the capability. No
// reference counting: an interface pointer never owns or frees the widget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/core/picture.h"
#include "designer/core/pnra_constants.h"
#include "designer/diagram/blocks.h"

namespace qb::diagram {

// Alignment of a widget's caption (ordinals 0 to 7) and its vertical
// alignment (0 to 3).
enum TTextAlignment : uint8_t { _taLeft, _taCenter, _taRight, _taNoAlignmentObject, _taCenterX, _taCenterY, _taRightX, _taNone };
// Used by IOvVerticalTextProperty; the horizontal alignment belongs to IOvTextProperty.
enum TTextAlignmentVertical : uint8_t { _tavTop, _tavMiddle, _tavBottom, _tavNone };
// Spinner style and scale: ordinals whose names come with the spinner widget.
enum TSpinnerStyle : uint8_t {};
// With a fixed underlying type and no enumerators, the enum can still hold any value from 0 to 255
// through a cast.
enum TSpinnerScale : uint8_t {};

using TFontStyles = int64_t;  // set of TFontStyle
using TImageMatrix = std::vector<std::vector<uint8_t>>;
// A widget's picture (the file's bytes with the bitmap decoded from them)
// and that bitmap.
using TPicture = qb::designer::TPicture;
using TBitmap = qb::designer::TBitmap;

// Common root of the capabilities. They inherit it without virtual, so a widget with several
// capabilities contains several IOvInterface parts, and query<IOvInterface> on it is ambiguous and
// gives null. Ask for a particular capability instead.
class IOvInterface {
 public:
  virtual ~IOvInterface() = default;
};

// TDgrEveGradient and TDgrEveSpinner have no row here, so code that fades any widget must be ready
// for null.
class IOvOpacityProperty : public IOvInterface {
 public:
  // Has to equal the Interface text of the matrix row, letter for letter. With a different
  // spelling, CheckCapabilityMatrix would report "extra" for each block that answers the
  // interface. A class with several capabilities inherits several such constants, so qualify the
  // name with its interface.
  static constexpr const char* Name = "IOvOpacityProperty";
  // The second key that FindCapability accepts. It is compared as text, so the braces and the
  // capital letters count.
  static constexpr const char* Guid = "{C1DC6A72-57F9-4D6C-B3D0-E5855085BA62}";
  virtual int GetOpacity() = 0;
  virtual void SetOpacity(int Value) = 0;
};

// Among the widgets with a brush, the interactive ones such as TDgrCheckBox, TDgrEveSlider and
// TDgrEveToggle have no row here, while the plain shapes do.
class IOvStaticProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvStaticProperty";
  static constexpr const char* Guid = "{6D5426AE-F438-438A-9258-B5923701BB7A}";
  virtual bool GetStatic() = 0;
  virtual void SetStatic(bool Value) = 0;
};

// The four classes with this row also answer IOvTextProperty, which holds the caption itself. A
// caller laying out the text needs both interfaces.
class IOvVerticalTextProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvVerticalTextProperty";
  static constexpr const char* Guid = "{C82B7A1E-BB59-47D4-8391-7DF3BA79B268}";
  virtual bool GetVerticalText() = 0;
  virtual TTextAlignmentVertical GetTextAlignVertical() = 0;
  virtual void SetVerticalText(bool Value) = 0;
  virtual void SetTextAlignVertical(TTextAlignmentVertical Value) = 0;
};

// Ten getters followed by ten setters in the same order. Vertical placement is not here: a widget
// that lets it be chosen answers IOvVerticalTextProperty as well.
class IOvTextProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvTextProperty";
  static constexpr const char* Guid = "{81C70427-E52E-42FE-9B5E-8D12AD5F3834}";
  virtual std::string GetCaption() = 0;
  virtual int GetMaxLength() = 0;
  virtual TTextAlignment GetTextAlign() = 0;
  virtual std::string GetFontName() = 0;
  virtual TColor GetFontColor() = 0;
  virtual int GetFontSize() = 0;
  // First and last character are single bytes, so the pair can name only codes from 0 to 255.
  virtual uint8_t GetStartChar() = 0;
  virtual uint8_t GetEndChar() = 0;
  // The whole set travels in one integer. To change one style, read the set, alter it and write it
  // back, or the other styles are lost.
  virtual TFontStyles GetFontStyle() = 0;
  virtual bool GetSystemFont() = 0;
  virtual void SetCaption(const std::string& Value) = 0;
  virtual void SetMaxLength(int Value) = 0;
  virtual void SetTextAlign(TTextAlignment Value) = 0;
  virtual void SetFontName(const std::string& Value) = 0;
  virtual void SetFontColor(TColor Value) = 0;
  virtual void SetFontSize(int Value) = 0;
  virtual void SetStartChar(uint8_t Value) = 0;
  virtual void SetEndChar(uint8_t Value) = 0;
  virtual void SetFontStyle(TFontStyles Value) = 0;
  virtual void SetSystemFont(bool Value) = 0;
};

// Eleven getters followed by eleven setters in the same order. Plain, pressed and gradient colours
// are separate pairs, and the pressed pair and the gradient each have a switch of their own, so
// setting a colour and turning on its use are different calls.
class IOvBrushProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvBrushProperty";
  static constexpr const char* Guid = "{9B795545-A038-484F-9D87-C8446BB0231F}";
  virtual bool GetTransparent() = 0;
  virtual TColor GetColor() = 0;
  virtual TColor GetColorTo() = 0;
  virtual bool GetPressColorEnabled() = 0;
  virtual TColor GetPressColor() = 0;
  virtual TColor GetPressColorTo() = 0;
  virtual bool GetGradient() = 0;
  virtual TGradientDirection GetGradientDirection() = 0;
  virtual TColor GetGradientStartColor() = 0;
  virtual TColor GetGradientEndColor() = 0;
  virtual bool GetGradientBackup() = 0;
  virtual void SetTransparent(bool Value) = 0;
  virtual void SetColor(TColor Value) = 0;
  virtual void SetColorTo(TColor Value) = 0;
  virtual void SetPressColorEnabled(bool Value) = 0;
  virtual void SetPressColor(TColor Value) = 0;
  virtual void SetPressColorTo(TColor Value) = 0;
  virtual void SetGradient(bool Value) = 0;
  virtual void SetGradientDirection(TGradientDirection Value) = 0;
  virtual void SetGradientStartColor(TColor Value) = 0;
  virtual void SetGradientEndColor(TColor Value) = 0;
  virtual void SetGradientBackup(bool Value) = 0;
};

// Outline settings. TDgrLine answers this but not IOvBrushProperty, so a caller that colours
// widgets through the brush alone gets null for a line.
class IOvPenProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvPenProperty";
  static constexpr const char* Guid = "{E9850E07-3B46-45B3-A403-99050C682FB0}";
  virtual int GetPenWidth() = 0;
  virtual TColor GetPenColor() = 0;
  virtual void SetPenWidth(int Value) = 0;
  virtual void SetPenColor(TColor Value) = 0;
  // The style has no getter beside it, so a caller that has to restore it later must remember the
  // value itself.
  virtual void SetPenStyle(TPenStyle Value) = 0;
};

// Position and size as a rectangle. By the matrix no class answers both this and
// IOvCircleProperty, and TDgrLine answers neither, having IOvLinePointsProperty. Code that moves
// widgets of any class has to try all three.
class IOvBoundsProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvBoundsProperty";
  static constexpr const char* Guid = "{D2140E7C-3C1F-4A3E-A0D1-A19F45B8D098}";
  virtual double GetLeft() = 0;
  virtual double GetTop() = 0;
  virtual double GetWidth() = 0;
  virtual double GetHeight() = 0;
  virtual void SetLeft(double Value) = 0;
  virtual void SetTop(double Value) = 0;
  virtual void SetWidth(double Value) = 0;
  virtual void SetHeight(double Value) = 0;
};

// The broadest capability: by the matrix each widget class but TDgrAudio answers it, legacy twins
// included.
class IOvPropertySet : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvPropertySet";
  static constexpr const char* Guid = "{22FC2F18-F55E-45A3-9677-F363E7958226}";
  // Returned by value, so altering the result does nothing to the widget until the set is handed
  // back through SetPropertySet.
  virtual qb::designer::TObjectPropertySet GetPropertySet() = 0;
  virtual void SetPropertySet(const qb::designer::TObjectPropertySet& Value) = 0;
};

// TDgrEveScreenSaver and TDgrEveSpinner have no row here and answer IOvEnabledProperty instead;
// TDgrEveSketch answers both.
class IOvVisibleProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvVisibleProperty";
  static constexpr const char* Guid = "{6D40A642-91F1-4626-8D10-C921A56A7CA0}";
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool Value) = 0;
};

// Per-event settings for Up, Down, Click and Press, in that order within each group. Setters do
// not follow the order of the getters: SetActive and the SetOn group come last, though GetActive
// and the GetOn group come first. An implementation that relies on slot positions must keep this
// difference.
class IOvEventsProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvEventsProperty";
  static constexpr const char* Guid = "{60F1D729-FB0C-4C2F-9788-D340F49E45AB}";
  virtual bool GetActive() = 0;
  virtual std::string GetOnUp() = 0;
  virtual std::string GetOnDown() = 0;
  virtual std::string GetOnClick() = 0;
  virtual std::string GetOnPress() = 0;
  virtual std::string GetToneUp() = 0;
  virtual std::string GetToneDown() = 0;
  virtual std::string GetToneClick() = 0;
  virtual std::string GetTonePress() = 0;
  virtual std::string GetPitchUp() = 0;
  virtual std::string GetPitchDown() = 0;
  virtual std::string GetPitchClick() = 0;
  virtual std::string GetPitchPress() = 0;
  // Volumes are numbers, whereas tone, pitch and sound are passed as text.
  virtual int GetVolumeUp() = 0;
  virtual int GetVolumeDown() = 0;
  virtual int GetVolumeClick() = 0;
  virtual int GetVolumePress() = 0;
  virtual std::string GetSoundUp() = 0;
  virtual std::string GetSoundDown() = 0;
  virtual std::string GetSoundClick() = 0;
  virtual std::string GetSoundPress() = 0;
  virtual void SetToneUp(const std::string& Value) = 0;
  virtual void SetToneDown(const std::string& Value) = 0;
  virtual void SetToneClick(const std::string& Value) = 0;
  virtual void SetTonePress(const std::string& Value) = 0;
  virtual void SetPitchUp(const std::string& Value) = 0;
  virtual void SetPitchDown(const std::string& Value) = 0;
  virtual void SetPitchClick(const std::string& Value) = 0;
  virtual void SetPitchPress(const std::string& Value) = 0;
  virtual void SetVolumeUp(int Value) = 0;
  virtual void SetVolumeDown(int Value) = 0;
  virtual void SetVolumeClick(int Value) = 0;
  virtual void SetVolumePress(int Value) = 0;
  virtual void SetSoundUp(const std::string& Value) = 0;
  virtual void SetSoundDown(const std::string& Value) = 0;
  virtual void SetSoundClick(const std::string& Value) = 0;
  virtual void SetSoundPress(const std::string& Value) = 0;
  virtual void SetActive(bool Value) = 0;
  virtual void SetOnUp(const std::string& Value) = 0;
  virtual void SetOnDown(const std::string& Value) = 0;
  virtual void SetOnClick(const std::string& Value) = 0;
  virtual void SetOnPress(const std::string& Value) = 0;
};

// Getter and setter alternate here, unlike the interfaces that list their getters first. The
// radius and the rounded switch are separate values, so a caller that wants round corners has to
// look at both.
class IOvCornerRadiusProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvCornerRadiusProperty";
  static constexpr const char* Guid = "{B9146A6C-1270-46FF-A96E-9CBE4036AA4F}";
  virtual int GetCornerRadius() = 0;
  virtual void SetCornerRadius(int Value) = 0;
  virtual bool GetRounded() = 0;
  virtual void SetRounded(bool Value) = 0;
};

// A colour apart from the brush: each class with this row also answers IOvBrushProperty, so
// GetBackColor and GetColor are two settings of the same widget.
class IOvBackColorProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvBackColorProperty";
  static constexpr const char* Guid = "{D75EE9F6-8D77-4A82-8E19-5AB448AC9987}";
  virtual TColor GetBackColor() = 0;
  virtual void SetBackColor(TColor Value) = 0;
};

// Answered by TDgrCheckBox and TDgrRadioButton. The on/off state of TDgrEveToggle is reached
// through IOvToggleProperty, so query both to cover two-state widgets.
class IOvCheckedProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvCheckedProperty";
  static constexpr const char* Guid = "{143EF5A7-773E-4F55-AABD-D9EF9314BF1F}";
  virtual bool GetChecked() = 0;
  virtual void SetChecked(bool Value) = 0;
};

// Geometry of the round widgets, with one radius in place of width and height. Its four Left and
// Top operations have the same signatures as those of IOvBoundsProperty, so in a class deriving
// from both, one override would serve both interfaces.
class IOvCircleProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvCircleProperty";
  static constexpr const char* Guid = "{0266D773-DB56-447D-AF4B-8067CCE02767}";
  virtual double GetLeft() = 0;
  virtual double GetTop() = 0;
  virtual double GetRadius() = 0;
  // Comes before SetLeft and SetTop, although GetRadius comes after their getters.
  virtual void SetRadius(double Value) = 0;
  virtual void SetLeft(double Value) = 0;
  virtual void SetTop(double Value) = 0;
};

// The classes with this row all belong to the TDgrEve group; other widgets give null.
class IOvFlatProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvFlatProperty";
  static constexpr const char* Guid = "{EB726CFD-9123-4867-BFF1-FBC87F60F14D}";
  virtual bool GetFlat() = 0;
  virtual void SetFlat(bool Value) = 0;
};

// Split from IOvHourMinuteVisibleProperty so that the seconds can be shown or hidden apart from
// hours and minutes. In the matrix TDgrEveClock alone has either row.
class IOvSecondVisibleProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvSecondVisibleProperty";
  static constexpr const char* Guid = "{5771C662-BF0C-409B-83CF-B13D21D2D10A}";
  virtual bool GetSecondVisible() = 0;
  virtual void SetSecondVisible(bool Value) = 0;
};

class IOvHourMinuteVisibleProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvHourMinuteVisibleProperty";
  static constexpr const char* Guid = "{06BEF7DD-221F-4B8B-8D11-3932EDECC200}";
  virtual bool GetHourMinuteVisible() = 0;
  virtual void SetHourMinuteVisible(bool Value) = 0;
};

// The time is passed in four parts and no call sets it as a whole, so moving from 10:59 to 11:00
// takes a SetHour and a SetMinute.
class IOvClockTimeProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvClockTimeProperty";
  static constexpr const char* Guid = "{A8F9B452-2378-44C0-BB6F-8F204F70319E}";
  virtual int GetHour() = 0;
  virtual int GetMinute() = 0;
  virtual int GetSecond() = 0;
  virtual uint8_t GetMiliSecond() = 0;
  virtual void SetHour(int Value) = 0;
  virtual void SetMinute(int Value) = 0;
  virtual void SetSecond(int Value) = 0;
  virtual void SetMiliSecond(uint8_t Value) = 0;
};

// A negative flag: true stands for no background. Take care when copying it to or from a positive
// setting such as GetTicksVisible.
class IOvNoBackgroundProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvNoBackgroundProperty";
  static constexpr const char* Guid = "{15C93BFC-1EC5-4283-83C5-E9B41FCF2D99}";
  virtual bool GetNoBG() = 0;
  virtual void SetNoBG(bool Value) = 0;
};

// Answered by the same two classes as IOvNoBackgroundProperty, but with the opposite sense: true
// stands for shown.
class IOvTicksVisibleProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvTicksVisibleProperty";
  static constexpr const char* Guid = "{1E44E636-A695-49BD-A61E-5C3905467FCD}";
  virtual bool GetTicksVisible() = 0;
  virtual void SetTicksVisible(bool Value) = 0;
};

// A value does not imply a range: TDgrEveDial and TDgrEveNumber have this row but none for
// IOvRangeProperty. Query the range separately and allow for null.
class IOvValueProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvValueProperty";
  static constexpr const char* Guid = "{0FF28DD4-8BE4-457E-88D6-76340BD489CE}";
  virtual double GetValue() = 0;
  virtual void SetValue(double Value) = 0;
};

// Tick counts of TDgrEveGauge. TDgrEveClock can show or hide its ticks through
// IOvTicksVisibleProperty but has no row here.
class IOvTicksProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvTicksProperty";
  static constexpr const char* Guid = "{05532B36-9C8F-429B-B6E1-0C6C99F32CDE}";
  virtual uint16_t GetMinor() = 0;
  virtual uint16_t GetMajor() = 0;
  virtual void SetMinor(uint16_t Value) = 0;
  virtual void SetMajor(uint16_t Value) = 0;
};

// The classes with this row also answer IOvValueProperty. The range is an unsigned 16-bit number,
// 0 to 65535, while the value is a double, so a caller comparing them mixes the two types.
class IOvRangeProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvRangeProperty";
  static constexpr const char* Guid = "{26D07122-A653-4C12-8914-3EF3C91274E6}";
  virtual uint16_t GetRange() = 0;
  virtual void SetRange(uint16_t Value) = 0;
};

// A negative flag like GetNoBG, and in the matrix a row for TDgrEveGauge alone.
class IOvNoPointerProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvNoPointerProperty";
  static constexpr const char* Guid = "{F77B5999-2553-412C-BADC-5F8F2EA7FDF5}";
  virtual bool GetNoPTR() = 0;
  virtual void SetNoPTR(bool Value) = 0;
};

// Adds only the automatic sizing. The key widget's caption and font are reached through
// IOvTextProperty.
class IOvKeysProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvKeysProperty";
  static constexpr const char* Guid = "{F24DCCE8-3D28-4951-9A3D-86B3D559BF8F}";
  virtual bool GetAutoSize() = 0;
  virtual void SetAutoSize(bool Value) = 0;
};

// The number itself is read through IOvValueProperty. TDgrEveNumberOld answers that interface but
// not this one, so a caller handling both generations must accept null here.
class IOvNumberProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvNumberProperty";
  static constexpr const char* Guid = "{84467705-7C9E-4F63-A8AB-0A0FE1A33AF7}";
  virtual bool GetSigned() = 0;
  virtual uint8_t GetLength() = 0;
  virtual void SetSigned(bool Value) = 0;
  virtual void SetLength(uint8_t Value) = 0;
};

// Held by three classes: TDgrEveScreenSaver, TDgrEveSketch and TDgrEveSpinner. For other widgets a
// null result means there is no such switch, not that the widget is disabled.
class IOvEnabledProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvEnabledProperty";
  static constexpr const char* Guid = "{DFA35001-8D9C-43E5-8844-A6A5582C48B0}";
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool Value) = 0;
};

// Picture source, sizes and pixel data of a widget. Getters and setters do not pair up by name
// throughout: there is GetGraphicWidth but no SetGraphicWidth, and SetPictureWidth but no
// GetPictureWidth.
class IOvImageProperties : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvImageProperties";
  static constexpr const char* Guid = "{3837680C-163A-4E28-A113-F2156C0D25FE}";
  virtual std::string GetPicturePath() = 0;
  virtual std::string GetPictureName() = 0;
  virtual int GetPictureRatio() = 0;
  virtual int GetOriginalWidth() = 0;
  virtual int GetOriginalHeight() = 0;
  virtual int GetGraphicWidth() = 0;
  virtual int GetGraphicHeight() = 0;
  // A reference that can be written through, so changing the result changes the matrix it refers
  // to without any setter being called.
  virtual TImageMatrix& GetImageMatrix() = 0;
  virtual TBitmap* GetBitmap() = 0;
  // A bare pointer, as with GetBitmap: by the rule for these interfaces the caller must not free
  // it.
  virtual TPicture* GetPicture() = 0;
  virtual void SetPicturePath(const std::string& Value) = 0;
  virtual void SetPictureName(const std::string& Value) = 0;
  virtual void SetPictureRatio(int Value) = 0;
  virtual void LoadPicture(const std::string& FileName) = 0;
  virtual void SetOriginalWidth(int Value) = 0;
  virtual void SetOriginalHeight(int Value) = 0;
  virtual void SetPictureWidth(int Value) = 0;
  virtual void SetPictureHeight(int Value) = 0;
  // A second way to pass a ratio beside SetPictureRatio. They are separate operations, so do not
  // swap one for the other without looking at the widget's implementation.
  virtual void StorePictureRatio(int Value) = 0;
  virtual void ClearImageMatrix() = 0;
  // Column comes before row. Both are int, so swapped arguments compile without complaint.
  virtual void SetImageMatrixPixel(int Column, int Row, uint8_t Value) = 0;
  virtual void SetPicture(const TPicture& Value) = 0;
};

// Has the same two classes in its row as IOvImageProperties, TDgrEveScreenSaver and TDgrImage, yet
// must be queried on its own.
class IOvBlendColorProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvBlendColorProperty";
  static constexpr const char* Guid = "{AB986D81-E311-440B-B615-96C554E81AB2}";
  virtual TColor GetBlendColor() = 0;
  virtual void SetBlendColor(TColor Value) = 0;
};

// An unsigned 16-bit size for TDgrEveScrollBar, which also answers IOvValueProperty and
// IOvRangeProperty with the same width of number for the range.
class IOvScrollSizeProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvScrollSizeProperty";
  static constexpr const char* Guid = "{03CCBF48-466A-4A11-ACD3-8FFE83F11C54}";
  virtual uint16_t GetSize() = 0;
  virtual void SetSize(uint16_t Value) = 0;
};

// One of three small interfaces that the matrix gives to TDgrEveSketch alone, with
// IOvSketchFormatProperty and IOvSketchColorProperty; each is a separate query.
class IOvSketchClearProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvSketchClearProperty";
  static constexpr const char* Guid = "{3B93F66D-207E-43BA-91F6-99BD0A854E97}";
  virtual bool GetClear() = 0;
  virtual void SetClear(bool Value) = 0;
};

class IOvSketchFormatProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvSketchFormatProperty";
  static constexpr const char* Guid = "{E71356F1-8B04-4E41-9E1D-7610D474ACDD}";
  // A plain int and not an enum, so the compiler does not check which formats are passed.
  virtual int GetColorFormat() = 0;
  virtual void SetColorFormat(int Value) = 0;
};

class IOvSketchColorProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvSketchColorProperty";
  static constexpr const char* Guid = "{32A94327-BCF0-4786-A956-D1E1C1958D56}";
  virtual TColor GetDrawColor() = 0;
  virtual void SetDrawColor(TColor Value) = 0;
};

// The legacy slider has no such colour: "TDgrEveSliderOld" keeps the other rows of TDgrEveSlider,
// such as IOvFlatProperty and IOvRangeProperty, and loses this one.
class IOvThumbColorProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvThumbColorProperty";
  static constexpr const char* Guid = "{6F995728-4BB4-4496-ABA2-CB0B8315B05B}";
  virtual TColor GetThumbColor() = 0;
  virtual void SetThumbColor(TColor Value) = 0;
};

// Both settings use enums without named values, so callers pass ordinals through a cast. The
// legacy twin of the spinner does not answer this interface.
class IOvSpinnerProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvSpinnerProperty";
  static constexpr const char* Guid = "{D000DABB-26B1-4A63-BFAA-30EAB93677B5}";
  virtual TSpinnerStyle GetStyle() = 0;
  virtual TSpinnerScale GetScale() = 0;
  virtual void SetStyle(TSpinnerStyle Value) = 0;
  virtual void SetScale(TSpinnerScale Value) = 0;
};

// The two state captions are separate from GetCaption of IOvTextProperty, which TDgrEveToggle
// answers too. Its legacy twin has the text interface but not this one.
class IOvToggleProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvToggleProperty";
  static constexpr const char* Guid = "{648CFF19-5ED4-4FCB-9AE1-2E552DF90236}";
  virtual bool GetState() = 0;
  virtual std::string GetStateOffCaption() = 0;
  virtual std::string GetStateOnCaption() = 0;
  virtual void SetState(bool Value) = 0;
  virtual void SetStateOffCaption(const std::string& Value) = 0;
  virtual void SetStateOnCaption(const std::string& Value) = 0;
};

// One whole-number angle, a separate scale for each axis and a centre in whole units. The only row
// is TDgrImage, whose legacy twin answers it as well.
class IOvRotationProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvRotationProperty";
  static constexpr const char* Guid = "{340342C1-BA7E-4C24-BF63-4281D56287AB}";
  virtual int GetAngle() = 0;
  virtual double GetScaleX() = 0;
  virtual double GetScaleY() = 0;
  virtual int GetRotationCenterLeft() = 0;
  virtual int GetRotationCenterTop() = 0;
  virtual void SetAngle(int Value) = 0;
  virtual void SetScaleX(double Value) = 0;
  virtual void SetScaleY(double Value) = 0;
  virtual void SetRotationCenterLeft(int Value) = 0;
  virtual void SetRotationCenterTop(int Value) = 0;
};

// Two end points in place of a rectangle. The legacy twin of TDgrLine has no row here, nor for
// IOvBoundsProperty or IOvCircleProperty, so all three queries are expected to give null for it.
class IOvLinePointsProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvLinePointsProperty";
  static constexpr const char* Guid = "{7E44AF86-26FB-431A-A1ED-B988188D142D}";
  virtual double GetFirstLeft() = 0;
  virtual double GetFirstTop() = 0;
  virtual double GetSecondLeft() = 0;
  virtual double GetSecondTop() = 0;
  virtual void SetFirstLeft(double Value) = 0;
  virtual void SetFirstTop(double Value) = 0;
  virtual void SetSecondLeft(double Value) = 0;
  virtual void SetSecondTop(double Value) = 0;
};

// Position between two whole-number limits, for TDgrProgressBar. TDgrEveProgressBar has no row
// here and works through IOvValueProperty and IOvRangeProperty, so the two kinds of progress bar
// need different code.
class IOvProgressProperty : public IOvInterface {
 public:
  static constexpr const char* Name = "IOvProgressProperty";
  static constexpr const char* Guid = "{B0E7E970-607B-4556-9F8A-8CCEED9074DD}";
  virtual bool GetSmooth() = 0;
  virtual bool GetShowPercentage() = 0;
  virtual bool GetShowPosition() = 0;
  virtual int GetMinPos() = 0;
  virtual int GetMaxPos() = 0;
  virtual int GetPosition() = 0;
  virtual void SetSmooth(bool Value) = 0;
  virtual void SetShowPercentage(bool Value) = 0;
  virtual void SetShowPosition(bool Value) = 0;
  virtual void SetMinPos(int Value) = 0;
  virtual void SetMaxPos(int Value) = 0;
  virtual void SetPosition(int Value) = 0;
};

// Applies X to each interface, and its order becomes the order of Capabilities(). A new interface
// needs an entry here, or FindCapability and the matrix check never see it, and a matrix row, or
// blocks that answer it are reported as "extra". The last entry ends in a backslash, so the empty
// line below belongs to the macro and must stay.
#define QB_DIAGRAM_CAPABILITIES(X) \
  X(IOvOpacityProperty) \
  X(IOvStaticProperty) \
  X(IOvVerticalTextProperty) \
  X(IOvTextProperty) \
  X(IOvBrushProperty) \
  X(IOvPenProperty) \
  X(IOvBoundsProperty) \
  X(IOvPropertySet) \
  X(IOvVisibleProperty) \
  X(IOvEventsProperty) \
  X(IOvCornerRadiusProperty) \
  X(IOvBackColorProperty) \
  X(IOvCheckedProperty) \
  X(IOvCircleProperty) \
  X(IOvFlatProperty) \
  X(IOvSecondVisibleProperty) \
  X(IOvHourMinuteVisibleProperty) \
  X(IOvClockTimeProperty) \
  X(IOvNoBackgroundProperty) \
  X(IOvTicksVisibleProperty) \
  X(IOvValueProperty) \
  X(IOvTicksProperty) \
  X(IOvRangeProperty) \
  X(IOvNoPointerProperty) \
  X(IOvKeysProperty) \
  X(IOvNumberProperty) \
  X(IOvEnabledProperty) \
  X(IOvImageProperties) \
  X(IOvBlendColorProperty) \
  X(IOvScrollSizeProperty) \
  X(IOvSketchClearProperty) \
  X(IOvSketchFormatProperty) \
  X(IOvSketchColorProperty) \
  X(IOvThumbColorProperty) \
  X(IOvSpinnerProperty) \
  X(IOvToggleProperty) \
  X(IOvRotationProperty) \
  X(IOvLinePointsProperty) \
  X(IOvProgressProperty) \

// The interface T of a block, or null when the block does not offer it.
template <class T>
T* query(TPersistent* block) {
  // A cast sideways at run time: T need not be related to TPersistent, only be a public,
  // unambiguous base of the block's real class. A null block gives null.
  return dynamic_cast<T*>(block);
}
template <class T>
const T* query(const TPersistent* block) {
  // Keeps the block const. As the capability getters are not const members, the result serves to
  // test for T, not to call them.
  return dynamic_cast<const T*>(block);
}

// One interface as data, so that code can list, look up and test capabilities in a loop. The field
// order is the one the entry macro in Capabilities() relies on.
struct TCapabilityInfo {
  const char* Name;
  const char* Guid;
  // Tells whether the block offers the interface. It takes a reference, so the caller must have a
  // block at hand.
  bool (*Answers)(const TPersistent&);
};

// The 39 interfaces in declaration order.
const std::vector<TCapabilityInfo>& Capabilities();
// Accepts either key of an interface and gives null when neither matches. The entry belongs to the
// static list and must not be freed.
const TCapabilityInfo* FindCapability(const std::string& nameOrGuid);

// The interfaces a widget class must answer: its rows of the matrix (a
// legacy twin, named like its class with Old appended, answers its class's
// rows except the rows of its class alone).
std::vector<std::string> ExpectedCapabilities(const std::string& className);

// Compares what a block answers with its class's rows: one line per
// interface missing ("missing IOvX") or extra ("extra IOvY"); empty when the
// block answers exactly its rows.
std::vector<std::string> CheckCapabilityMatrix(const std::string& className, const TPersistent& block);

}  // namespace qb::diagram
