// The quick converter's behaviour without its window: two independent
// groups of fields. The integer group shows one value as hexadecimal,
// decimal, binary and a character for a chosen width (8, 16, 32 bits) and
// signedness; the float group shows one real value as decimal text, as an
// IEEE single, in the Microchip layout and as a 1.15 fraction, the bit
// patterns in binary or hexadecimal. The field the user edits is the
// source; the other fields of its group are rewritten from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::ide {

enum TConvField { cfHex, cfDecimal, cfBinary, cfCharacter, cfFloat, cfIEEE, cfMicrochip, cfRadix, cfFieldCount };

// Colour of an edit's font or a message label.
enum class TConvMark { Black, Green, Red };

class TConvertorModel {
 public:
  // The state at creation: 32 bits, Unsigned, Hex, every field empty.
  TConvertorModel();

  // The user changed the text of a field: its handler runs.
  void EditChanged(TConvField field, std::string_view text);
  // Radio groups: Size (0 8 bits, 1 16 bits, 2 32 bits), Sign (0 Unsigned,
  // 1 Signed), Format (0 Bin, 1 Hex).
  void SetSizeIndex(int index);
  void SetSignIndex(int index);
  void SetFormatIndex(int index);

  const std::string& Text(TConvField f) const { return FText[f]; }
  TConvMark Mark(TConvField f) const { return FMark[f]; }
  // The integer group's one message line; the field it stands under.
  const std::string& IntMessage() const { return FIntMessage; }
  TConvMark IntMessageMark() const { return FIntMessageMark; }
  int IntMessageField() const { return FIntMessageField; }
  // The message line under a float field (cfFloat .. cfRadix).
  const std::string& FloatMessage(TConvField f) const { return FFloatMessage[f - cfFloat]; }
  TConvMark FloatMessageMark(TConvField f) const { return FFloatMessageMark[f - cfFloat]; }
  int SizeIndex() const { return FSizeIndex; }
  int SignIndex() const { return FSignIndex; }
  int FormatIndex() const { return FFormatIndex; }
  // Component name of the last edited field of each group ("" for none).
  std::string LastIntField() const;
  std::string LastFloatField() const;

  int IntBits() const;
  bool IsSigned() const { return FSignIndex != 0; }
  bool IsInIntRange(int64_t value) const;

  // Shared text forms.
  static std::string GroupDigits(std::string_view text, size_t size);
  static std::string BinaryDigits(int width, uint64_t value);
  // Reads binary digits; false for any other character.
  static bool ParseBinary(std::string_view text, uint64_t& value);
  static std::string FloatBytes(uint64_t bits, int bytes, bool hex);

  static constexpr double kFloatDecimalLimit = 6.805646932770577e38;   // (2 - 2^-23) * 2^128
  static constexpr double kSmallestMagnitude = 1.401298464324817e-45;  // 2^-149
  static constexpr double kSingleLimit = 3.4028234663852886e38;        // (2 - 2^-23) * 2^127

 private:
  void IntEditChanged(TConvField f);
  void FloatEditChanged(TConvField f);
  void ShowIntMessage(const char* key, TConvField f);
  void ShowInt(TConvField f, int64_t value);
  void ShowFloatDecimal(double v);
  void ShowIEEE(double v);
  void ShowMicrochip(double v);
  void ShowRadix(double v);
  void FloatMessage(TConvField f, TConvMark mark, const char* text);
  bool ReadPattern(std::string_view text, uint64_t& value) const;

  std::array<std::string, cfFieldCount> FText;
  std::array<TConvMark, cfFieldCount> FMark{};
  std::string FIntMessage;
  TConvMark FIntMessageMark = TConvMark::Black;
  int FIntMessageField = -1;
  std::array<std::string, 4> FFloatMessage;
  std::array<TConvMark, 4> FFloatMessageMark{};
  int FSizeIndex = 2, FSignIndex = 0, FFormatIndex = 1, FPreviousFormat = 1;
  int FLastIntField = -1, FLastFloatField = -1;
};

// Component names of the fields ("EditHex", ...).
const char* ConvFieldName(TConvField f);

}  // namespace qb::ide
