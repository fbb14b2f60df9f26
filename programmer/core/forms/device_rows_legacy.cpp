// The rows of the older devices (ATmega3290 to AT90S1200): memories, write
// waits, signatures, default fuse words, SPI timing and mode bytes, and the
// lock, fuse and erase steps in which they differ from the newer devices.
#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/device_specs.h"

namespace qb::programmer {

std::uint8_t TLegacyForm::FuseInstructionByte(std::uint32_t fuses) const {
  switch (Fuse) {
    case TLegacyFuse::Combined: return static_cast<std::uint8_t>((fuses & 0xBF) | 0xBE);
    case TLegacyFuse::Clock4433: return static_cast<std::uint8_t>((fuses & 0x1F) | 0xA0);
    default: return static_cast<std::uint8_t>(fuses);
  }
}

// Bit 7 of the chip's byte is lock bit 1 and bit 6 lock bit 2 of the
// lock value; every other bit of it is a fixed one.
std::uint32_t TLegacyForm::CombinedLock(std::uint8_t chip) {
  return 0xFFF9u + ((chip & 0x80) ? 2u : 0u) + ((chip & 0x40) ? 4u : 0u);
}

namespace {

using enum TLegacyRead;

// The strategies, one per group of devices.
constexpr TLegacyForm kThreeBytes{};
constexpr TLegacyForm kTwoBytes{Standard, false, 0x14, 0, 4, TLegacyFuse::Bytes, 4, TLegacyLock::E0, 4};
constexpr TLegacyForm kMega161{LockAndFuse, false, 0x1E, 0, 9, TLegacyFuse::Bytes, 30, TLegacyLock::E0, 30};
// ATmega103: the instruction AC (B4 | fuse) 00 00 carries EESAVE (bit 3)
// and SUT1-0 (bits 1-0); its other bits are the instruction's own, and
// SPIEN (bit 5 of the byte read) cannot be written serially.
constexpr TLegacyForm kMega103{LockAndFuse, true, 0x14, 100, 50, TLegacyFuse::SecondByte, 50,
                               TLegacyLock::SecondByte, 50, "Reading LOCK & FUSE bits", false, 0x0B};
constexpr TLegacyForm kCombined{Combined, true, 0x14, 0, 44, TLegacyFuse::Combined, 16, TLegacyLock::SecondByteF9,
                                16, "Reading LOCK & FUSE bits"};
// AT90S2343 and AT90S2323 hold RCEN or FSTRT in bit 0 and SPIEN in bit 5,
// AT90S4433 CKSEL, BODEN, BODLEVEL and SPIEN in bits 0-5, as avr-libc names
// them; AT90S8535 (SPIEN and FSTRT in bits 1 and 2) and ATmega103 are named
// there otherwise than their instructions hold them.
constexpr TLegacyForm kCombinedShort{Combined, true, 0x14, 0, 44, TLegacyFuse::Combined, 16,
                                     TLegacyLock::SecondByteF9, 16, "Reading LOCK & FUSE", true};
constexpr TLegacyForm kS4433{SeparateMasked, true, 0x14, 0, 44, TLegacyFuse::Clock4433, 16,
                             TLegacyLock::SecondByteF9, 16, "Reading LOCK & FUSE bits", true};
constexpr TLegacyForm kNoFuses{None, true, 0x14, 0, 0, TLegacyFuse::None, 0, TLegacyLock::SecondByte, 16};

struct TLegacyRow {
  const char* Name;
  std::uint32_t Code;
  std::uint16_t PageWords;
  std::uint32_t Data;
  std::uint16_t CodeWait, DataWait;
  std::array<std::uint8_t, 3> Signature;
  std::uint32_t DefaultFuse;
  std::uint32_t SpiFactor;
  std::uint8_t ModeOld, ModeNew;
  std::vector<TPositionStep> Steps;
  int FuseBytes;
  const TLegacyForm* Form;
};

using enum TPositionStep::Kind;

const std::vector<TPositionStep> kNoSteps;
const std::vector<TPositionStep> kLcd = {{CkselAbove, 1, 4}, {CkselEquals, 1, 2}};
const std::vector<TPositionStep> kUsb = {{CkselAbove, 6, 4}, {CkselAbove, 3, 2}, {CkselEquals, 1, 2}};
const std::vector<TPositionStep> kPwm = {{CkselAbove, 0, 1}};

// AT90USB646 has the 2048 bytes of EEPROM of its twin AT90USB647: a larger
// size would wrap a write onto the first half of the chip's EEPROM.
std::vector<TLegacyRow> Rows() {
  return {
      {"ATmega3290", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x04}, 0xFF9962, 40, 0x08, 0x01, kLcd, 3, &kThreeBytes},
      {"ATmega329", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x03}, 0xFF9962, 40, 0x08, 0x02, kLcd, 3, &kThreeBytes},
      {"ATmega169P", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x05}, 0xFF9962, 40, 0x08, 0x02, kLcd, 3, &kThreeBytes},
      {"ATmega169", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x05}, 0xFF9962, 48, 0x08, 0x02, kLcd, 3, &kThreeBytes},
      {"ATmega323", 32768, 64, 1024, 15, 4, {0x1E, 0x95, 0x01}, 0x9FF2, 40, 0x08, 0x04, kNoSteps, 2, &kTwoBytes},
      {"ATmega163", 16384, 64, 512, 15, 4, {0x1E, 0x94, 0x02}, 0xFFC2, 40, 0x08, 0x04, kNoSteps, 2, &kTwoBytes},
      {"ATmega161", 16384, 64, 512, 14, 4, {0x1E, 0x94, 0x01}, 0xFFDA, 40, 0x08, 0x04, kNoSteps, 1, &kMega161},
      {"ATmega103", 131072, 128, 4096, 25, 5, {0x1E, 0x97, 0x01}, 0xBF, 40, 0x08, 0x05, kNoSteps, 1, &kMega103},
      {"AT90CAN128", 131072, 128, 4096, 5, 9, {0x1E, 0x97, 0x81}, 0xFF9962, 40, 0x08, 0x02, kNoSteps, 3,
       &kThreeBytes},
      {"AT90CAN64", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x81}, 0xFF9962, 40, 0x08, 0x02, kNoSteps, 3, &kThreeBytes},
      {"AT90CAN32", 32768, 128, 1024, 5, 9, {0x1E, 0x95, 0x81}, 0xFF9962, 40, 0x08, 0x02, kNoSteps, 3, &kThreeBytes},
      {"AT90USB1287", 131072, 128, 4096, 5, 9, {0x1E, 0x97, 0x82}, 0xF3995E, 40, 0x08, 0x01, kUsb, 3, &kThreeBytes},
      {"AT90USB1286", 131072, 128, 4096, 5, 9, {0x1E, 0x97, 0x82}, 0xF3995E, 40, 0x08, 0x02, kUsb, 3, &kThreeBytes},
      {"AT90USB647", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x82}, 0xF3995E, 40, 0x08, 0x01, kUsb, 3, &kThreeBytes},
      {"AT90USB646", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x82}, 0xF3995E, 40, 0x08, 0x01, kUsb, 3, &kThreeBytes},
      {"AT90PWM316", 16384, 64, 512, 5, 4, {0x1E, 0x94, 0x83}, 0xF9DF62, 40, 0x08, 0x04, kPwm, 3, &kThreeBytes},
      {"AT90PWM216", 16384, 64, 512, 5, 4, {0x1E, 0x94, 0x83}, 0xF9DF62, 40, 0x08, 0x04, kPwm, 3, &kThreeBytes},
      {"AT90PWM3B", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x83}, 0xF9DF62, 40, 0x08, 0x04, kPwm, 3, &kThreeBytes},
      {"AT90PWM3", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x81}, 0xF9DF62, 40, 0x08, 0x04, kPwm, 3, &kThreeBytes},
      {"AT90PWM2B", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x83}, 0xF9DF62, 40, 0x08, 0x04, kPwm, 3, &kThreeBytes},
      {"AT90PWM2", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x81}, 0xF9DF62, 40, 0x08, 0x04, kPwm, 3, &kThreeBytes},
      {"AT90S8535", 8192, 0, 512, 4, 4, {0x1E, 0x93, 0x03}, 0xDF, 8, 0x08, 0x04, kNoSteps, 1, &kCombined},
      {"AT90S8515", 8192, 0, 512, 4, 4, {0x1E, 0x93, 0x01}, 0xFF, 8, 0x08, 0x04, kNoSteps, 0, &kNoFuses},
      {"AT90S4433", 4096, 0, 256, 4, 4, {0x1E, 0x92, 0x03}, 0x9A, 8, 0x04, 0x03, kNoSteps, 1, &kS4433},
      {"AT90S2343", 2048, 0, 128, 4, 4, {0x1E, 0x91, 0x03}, 0xDF, 8, 0x01, 0x02, kNoSteps, 1, &kCombinedShort},
      {"AT90S2323", 2048, 0, 128, 4, 4, {0x1E, 0x91, 0x02}, 0xDF, 8, 0x01, 0x02, kNoSteps, 1, &kCombinedShort},
      {"AT90S2313", 2048, 0, 128, 4, 4, {0x1E, 0x91, 0x01}, 0xFF, 8, 0x08, 0x04, kNoSteps, 0, &kNoFuses},
      {"AT90S1200", 1024, 0, 64, 4, 4, {0x1E, 0x90, 0x01}, 0xFF, 8, 0x08, 0x04, kNoSteps, 0, &kNoFuses},
  };
}

}  // namespace

std::vector<TDeviceFormSpec> LegacyDeviceRows() {
  std::vector<TDeviceFormSpec> specs;
  for (const TLegacyRow& r : Rows()) {
    TDeviceFormSpec s;
    s.Name = r.Name;
    s.CodeSize = r.Code;
    s.PageWords = r.PageWords;
    s.DataSize = r.Data;
    s.CodeWriteWait = r.CodeWait;
    s.DataWriteWait = r.DataWait;
    s.Signature = r.Signature;
    s.DefaultFuse = r.DefaultFuse;
    s.SpiFactor = r.SpiFactor;
    s.ModeByteOld = r.ModeOld;
    s.ModeByteNew = r.ModeNew;
    const bool at90s = s.Name.starts_with("AT90S");
    // The AT90S forms show their connection messages as boxes.
    s.Route = at90s ? TMessageRoute::Box : TMessageRoute::BoxOrLog;
    s.PositionSteps = r.Steps;
    s.Enable = at90s ? TEnableVariant::B : TEnableVariant::A;
    s.Erase = r.Form->Reentry ? TEraseForm::Reentry : TEraseForm::Standard;
    s.FuseBytes = r.FuseBytes;
    s.Lock = r.Form->Lock == TLegacyLock::E0 ? TLockStep::Standard : TLockStep::LockInSecondByte;
    s.LongWriteTexts = s.Name.starts_with("AT90PWM");
    s.RecreatedAfterTheme = true;
    if (const TEditorSpec* editor = FindEditorSpec(s.Name)) s.StoredProps = editor->StoredProperties;
    s.Legacy = r.Form;
    specs.push_back(std::move(s));
  }
  return specs;
}

}  // namespace qb::programmer
