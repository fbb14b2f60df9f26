/*
 * Converts one number between integer notations and, separately, between float notations.
 * EditChanged stores the typed text and hands it to the group's handler, which parses it, checks
 * its range and rewrites the other fields of that group, never reformatting the source field. Each
 * group remembers its last edited field, so a change of size, sign or format can run the
 * conversion again from there. On input that cannot be read or is out of range, the other fields
 * keep their former texts.
 */
#include "ide/shell/convertor_model.h"

#include <cmath>
#include <cstring>

#include "platform/numparse.h"

namespace qb::ide {

using namespace qb::platform;

namespace {

const char* const kNames[cfFieldCount] = {"EditHex",   "EditDecimal", "EditBinary",    "EditCharacter",
                                          "EditFloat", "EditIEEE",    "EditMicrochip", "EditRadix"};

// Takes out the blanks that GroupDigits and FloatBytes put in, so a displayed text can be parsed
// again.
std::string RemoveBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

// "$" in front, read as a 64-bit hexadecimal integer.
bool ReadHex(std::string_view text, int64_t& value) { return TryStrToInt64("$" + std::string(text), value); }

// Copies the bit pattern through memcpy, since reading a float through an integer pointer is
// undefined in C++.
uint32_t SingleBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

float BitsSingle(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

}  // namespace

const char* ConvFieldName(TConvField f) { return kNames[f]; }

TConvertorModel::TConvertorModel() { FMark.fill(TConvMark::Black); }

std::string TConvertorModel::LastIntField() const { return FLastIntField < 0 ? "" : kNames[FLastIntField]; }
std::string TConvertorModel::LastFloatField() const {
  return FLastFloatField < 0 ? "" : kNames[FLastFloatField];
}

int TConvertorModel::IntBits() const { return FSizeIndex == 0 ? 8 : FSizeIndex == 1 ? 16 : 32; }

// For 8 bits this is -128 to 127 signed and 0 to 255 unsigned. The shifts are made in 64 bits
// because 1 << 32 does not fit an int.
bool TConvertorModel::IsInIntRange(int64_t v) const {
  const int n = IntBits();
  if (IsSigned()) return v >= -(int64_t(1) << (n - 1)) && v <= (int64_t(1) << (n - 1)) - 1;
  return v >= 0 && v <= (int64_t(1) << n) - 1;
}

// Groups are counted from the right, so a short one comes first: "ABC" with size 2 gives "A BC".
// Size 0 adds no blanks.
std::string TConvertorModel::GroupDigits(std::string_view text, size_t size) {
  std::string out;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && size > 0 && (n - i) % size == 0) out.push_back(' ');
    out.push_back(text[i]);
  }
  return out;
}

// `width` is a minimum: 5 with width 8 gives "00000101", and a longer number is not cut. Zero
// yields no digits in the loop and consists of padding alone.
std::string TConvertorModel::BinaryDigits(int width, uint64_t value) {
  std::string digits;
  for (; value != 0; value >>= 1) digits.insert(digits.begin(), char('0' + (value & 1)));
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return digits;
}

// Adds up weights from the last digit on: "101" gives 1 + 4 = 5. On a wrong character `value` is
// left untouched; an empty text reads as 0.
bool TConvertorModel::ParseBinary(std::string_view text, uint64_t& value) {
  uint64_t v = 0, weight = 1;
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '1')
      v += weight;
    else if (text[i] != '0')
      return false;  // "Invalid binar number : " + text
    weight <<= 1;
  }
  value = v;
  return true;
}

// Highest byte first: 0x3F800000 in 4 bytes gives "3F 80 00 00" in hex.
std::string TConvertorModel::FloatBytes(uint64_t bits, int bytes, bool hex) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) {
    unsigned b = unsigned((bits >> (8 * i)) & 0xFF);
    if (!out.empty()) out.push_back(' ');
    out += hex ? IntToHex(int32_t(b), 2) : BinaryDigits(8, b);
  }
  return out;
}

// Relies on the four integer fields coming first in the enumeration, with cfCharacter as their
// last.
void TConvertorModel::EditChanged(TConvField field, std::string_view text) {
  FText[field] = std::string(text);
  if (field <= cfCharacter)
    IntEditChanged(field);
  else
    FloatEditChanged(field);
}

// Reads the last edited field again under the new size. Decimal "300" is out of range at 8 bits;
// at 16 bits it is accepted and the hex field gets "01 2C". Before the first integer edit there is
// nothing to redo.
void TConvertorModel::SetSizeIndex(int index) {
  FSizeIndex = index;
  if (FLastIntField >= 0) IntEditChanged(TConvField(FLastIntField));
}

void TConvertorModel::SetSignIndex(int index) {
  FSignIndex = index;
  if (FLastIntField >= 0) IntEditChanged(TConvField(FLastIntField));
}

// ---- integer group ----------------------------------------------------------

void TConvertorModel::ShowIntMessage(const char* key, TConvField f) {
  // The integer group has one message, and it moves to the field just edited. A key other than the
  // two tested below counts as a format error.
  FIntMessageField = f;
  if (std::strcmp(key, "Ok number") == 0) {
    FMark[f] = FIntMessageMark = TConvMark::Black;
    FIntMessage.clear();
  } else if (std::strcmp(key, "Out of Range") == 0) {
    FMark[f] = FIntMessageMark = TConvMark::Green;
    FIntMessage = "Out of Range";
  } else {
    FMark[f] = FIntMessageMark = TConvMark::Red;
    FIntMessage = "Invalid number format";
  }
}

void TConvertorModel::ShowInt(TConvField f, int64_t value) {
  const int n = IntBits();
  // Expects a value already checked against the size. A negative one becomes its two's complement
  // in n bits: -1 at 8 bits is -1 + 256 = 255, shown as "FF".
  const uint64_t u = value < 0 ? uint64_t(value) + (uint64_t(1) << n) : uint64_t(value);
  switch (f) {
    case cfDecimal: FText[f] = IntToStr(value); break;
    case cfHex: FText[f] = GroupDigits(IntToHex(int64_t(u), n / 4), 2); break;
    case cfBinary: FText[f] = GroupDigits(BinaryDigits(n, u), 8); break;
    // Only the low byte makes the character: 321 is 0x141 and shows as 0x41, "A".
    case cfCharacter: FText[f] = std::string(1, char(uint64_t(value) & 0xFF)); break;
    default: return;
  }
  FMark[f] = TConvMark::Black;
}

void TConvertorModel::IntEditChanged(TConvField f) {
  FLastIntField = f;
  std::string& text = FText[f];
  if (f == cfCharacter && text.size() >= 2) text = text.substr(text.size() - 1);  // the last one typed
  // An empty field or a lone minus is a number still being typed, so it is no error; the message
  // is cleared and the other fields stay as they are.
  if (text.empty() || (f == cfDecimal && text == "-")) {
    ShowIntMessage("Ok number", f);
    return;
  }
  int64_t value = 0;
  bool ok = false;
  switch (f) {
    case cfHex: ok = ReadHex(RemoveBlanks(text), value); break;
    case cfDecimal: ok = TryStrToInt64(text, value); break;
    case cfBinary: {
      uint64_t u = 0;
      ok = ParseBinary(RemoveBlanks(text), u);
      value = int64_t(u);
      break;
    }
    case cfCharacter:
      value = static_cast<unsigned char>(text[0]);
      ok = true;
      break;
    default: return;
  }
  if (!ok) {
    ShowIntMessage("Invalid number format", f);
    return;
  }
  const int n = IntBits();
  // Hex and binary texts are bit patterns, so with a sign the top bit counts as negative: at 8
  // bits "FF" is 255 - 256 = -1, while "7F" stays 127. "1FF" becomes 255, which the range check
  // below then refuses. Decimal input carries its own sign and is not folded.
  if ((f == cfHex || f == cfBinary) && IsSigned() && value >= (int64_t(1) << (n - 1))) value -= int64_t(1) << n;
  if (!IsInIntRange(value)) {
    ShowIntMessage("Out of Range", f);
    return;
  }
  ShowIntMessage("Ok number", f);
  for (TConvField other : {cfHex, cfDecimal, cfBinary, cfCharacter})
    if (other != f) ShowInt(other, value);
}

// ---- float group --------------------------------------------------------------

void TConvertorModel::FloatMessage(TConvField f, TConvMark mark, const char* text) {
  FMark[f] = mark;
  FFloatMessage[f - cfFloat] = text;
  FFloatMessageMark[f - cfFloat] = mark;
}

bool TConvertorModel::ReadPattern(std::string_view text, uint64_t& value) const {
  const std::string t = RemoveBlanks(text);
  if (FFormatIndex == 0) return ParseBinary(t, value);
  int64_t v = 0;
  if (!ReadHex(t, v)) return false;
  value = uint64_t(v);
  return true;
}

// Brings each notation to one double, then lets the show methods write the other fields from it.
// The format error is tested before the range, so the range result of an unread text does not
// matter.
void TConvertorModel::FloatEditChanged(TConvField f) {
  FLastFloatField = f;
  FloatMessage(f, TConvMark::Black, "");
  const std::string& text = FText[f];
  if (text.empty() || (f == cfFloat && text == "-")) return;
  double value = 0;
  bool parsed = true, inRange = true;
  if (f == cfFloat) {
    parsed = TryStrToFloat(text, value) && std::isfinite(value);
    const double m = std::fabs(value);
    // Zero is let through separately, as it lies below the smallest magnitude accepted.
    inRange = m <= kFloatDecimalLimit && (value == 0 || m >= kSmallestMagnitude);
  } else {
    uint64_t bits = 0;
    parsed = ReadPattern(text, bits);
    const uint64_t limit = f == cfRadix ? 0xFFFFu : 0xFFFFFFFFu;
    inRange = bits <= limit;
    if (parsed && inRange) {
      if (f == cfIEEE) {
        // An infinity or NaN pattern stands for no number the other fields
        // could show.
        if (((bits >> 23) & 0xFF) == 0xFF)
          inRange = false;
        else
          value = BitsSingle(uint32_t(bits));
      } else if (f == cfMicrochip) {
        // Here the exponent fills the top byte, with the sign bit below it, whereas IEEE puts the
        // sign first. So 1.0 is "7F 00 00 00" here and "3F 80 00 00" in IEEE; the lines below move
        // sign and exponent into IEEE order.
        const uint32_t e = uint32_t(bits >> 24) & 0xFF, sign = uint32_t(bits >> 23) & 1,
                       mantissa = uint32_t(bits) & 0x7FFFFF;
        const uint32_t single = (sign << 31) | ((e == 255 ? 127u : e) << 23) | mantissa;
        value = BitsSingle(single);
        // Exponent 255 would mean infinity or NaN in an IEEE single. It is therefore read with
        // exponent 127, as a number from 1 up to 2, and scaled by 2^128 afterwards: "FF 00 00 00"
        // gives exactly 2^128.
        if (e == 255) value = std::ldexp(value, 128);
      } else {
        // A 16-bit two's complement fraction: 0x4000 is 16384 / 32768 = 0.5, and 0xC000 is 49152 -
        // 65536 = -16384, thus -0.5.
        const int32_t w = bits > 0x7FFF ? int32_t(bits) - 0x10000 : int32_t(bits);
        value = w / 32768.0;
      }
    }
  }
  if (!parsed) {
    FloatMessage(f, TConvMark::Red, "Invalid number format");
    return;
  }
  if (!inRange) {
    FloatMessage(f, TConvMark::Green, "Out of Range");
    return;
  }
  // The source field is skipped so its text does not change under the user's cursor. Each show
  // method checks its own range, so one target may refuse a value that the others show.
  if (f != cfFloat) ShowFloatDecimal(value);
  if (f != cfIEEE) ShowIEEE(value);
  if (f != cfMicrochip) ShowMicrochip(value);
  if (f != cfRadix) ShowRadix(value);
}

void TConvertorModel::ShowFloatDecimal(double v) {
  FloatMessage(cfFloat, TConvMark::Black, "");
  FText[cfFloat] = FloatToStr(v);
}

void TConvertorModel::ShowIEEE(double v) {
  // The old text stays in the field; the green mark and the message tell that it does not belong
  // to the new value.
  if (std::fabs(v) > kSingleLimit) {
    FloatMessage(cfIEEE, TConvMark::Green, "Out of Range");
    return;
  }
  FText[cfIEEE] = FloatBytes(SingleBits(float(v)), 4, FFormatIndex == 1);
  FloatMessage(cfIEEE, TConvMark::Black, "");
}

void TConvertorModel::ShowMicrochip(double v) {
  uint32_t bits, exponent;
  if (std::fabs(v) > kSingleLimit) {
    // Above the single range: the exponent byte counts from 2^128 down.
    // The single of v / 2^128 may round to just below 1, so its own
    // exponent field is carried over (255 for 1 and up).
    bits = SingleBits(float(std::ldexp(v, -128)));
    // For 2^128 the scaled value is 1, whose exponent field is 127, and 127 + 128 = 255, the case
    // FloatEditChanged reads back with its own scaling.
    exponent = ((bits >> 23) & 0xFF) + 128;
  } else {
    bits = SingleBits(float(v));
    exponent = (bits >> 23) & 0xFF;
  }
  const uint32_t sign = bits >> 31, mantissa = bits & 0x7FFFFF;
  // -2.0 has sign 1, exponent 128 and mantissa 0, which gives "80 80 00 00".
  const uint32_t mchip = (exponent << 24) | (sign << 23) | mantissa;
  FText[cfMicrochip] = FloatBytes(mchip, 4, FFormatIndex == 1);
  FloatMessage(cfMicrochip, TConvMark::Black, "");
}

void TConvertorModel::ShowRadix(double v) {
  const double tiny = 1.0 / 32768.0;
  // The largest value is 32767 / 32768, so the rounding below cannot reach 32768 and turn into the
  // pattern for -1. A nonzero value smaller than one step is refused and not shown as 0.
  if (v < -1 || v > 1 - tiny || (v != 0 && std::fabs(v) < tiny)) {
    FloatMessage(cfRadix, TConvMark::Green, "Out of Range");
    return;
  }
  int32_t w = int32_t(std::nearbyint(v * 32768.0));
  if (w < 0) w += 0x10000;
  FText[cfRadix] = FloatBytes(uint32_t(w), 2, FFormatIndex == 1);
  FloatMessage(cfRadix, TConvMark::Black, "");
}

void TConvertorModel::SetFormatIndex(int index) {
  if (index == FPreviousFormat) {
    FFormatIndex = index;
    return;
  }
  FFormatIndex = index;
  // If a pattern field is the source, its text is still in the old notation and must be rewritten
  // before FloatEditChanged reads it by the new format. A decimal source needs no rewriting.
  if (FLastFloatField == cfIEEE || FLastFloatField == cfMicrochip || FLastFloatField == cfRadix) {
    const TConvField f = TConvField(FLastFloatField);
    const std::string t = RemoveBlanks(FText[f]);
    const int bytes = f == cfRadix ? 2 : 4;
    const uint64_t mask = f == cfRadix ? 0xFFFFu : 0xFFFFFFFFu;
    // An empty field stays empty; a text that cannot be read stays as it is.
    if (!t.empty()) {
      if (FPreviousFormat == 0 && index == 1) {
        uint64_t v = 0;
        if (ParseBinary(t, v)) FText[f] = FloatBytes(v & mask, bytes, true);
      } else if (FPreviousFormat == 1 && index == 0) {
        int64_t v = 0;
        if (ReadHex(t, v)) FText[f] = FloatBytes(uint64_t(v) & mask, bytes, false);
      }
    }
  }
  // Runs after FFormatIndex is set, since both reading and showing patterns depend on it.
  if (FLastFloatField >= 0) FloatEditChanged(TConvField(FLastFloatField));
  // Updated last, because the branches above need the former format to know how to read the old
  // text.
  FPreviousFormat = index;
}

}  // namespace qb::ide
