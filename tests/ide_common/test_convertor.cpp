// The quick converter: its model against cases worked out by hand from the
// bit layouts, and the window driven by keys and clicks.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "ide/shell/convertor.h"
#include "ide/shell/convertor_model.h"

namespace qb::ide {
namespace test_convertor {
namespace {

using M = TConvMark;

TEST(ConvertorModel, StartsEmptyWith32BitsUnsignedHex) {
  TConvertorModel m;
  EXPECT_EQ(m.SizeIndex(), 2);
  EXPECT_EQ(m.SignIndex(), 0);
  EXPECT_EQ(m.FormatIndex(), 1);
  // The loop relies on the fields being numbered from 0 up to cfFieldCount without gaps.
  for (int f = 0; f < cfFieldCount; ++f) EXPECT_EQ(m.Text(TConvField(f)), "");
  EXPECT_EQ(m.LastIntField(), "");
  EXPECT_EQ(m.LastFloatField(), "");
  // A size change reruns the field edited last. With no such field it must neither convert
  // anything nor leave a message.
  m.SetSizeIndex(0);  // nothing edited yet: nothing happens
  EXPECT_EQ(m.IntMessage(), "");
}

TEST(ConvertorModel, IntegerCases) {
  // Before each case the value 7 is typed into another field, so a field
  // the case leaves alone still shows 7.
  struct Case {
    // Size 0, 1 and 2 stand for 8, 16 and 32 bits; Sign 1 means signed. Thus FF at size 0 is -1
    // when signed and 255 when unsigned.
    int Size, Sign;
    TConvField Field;
    const char* Input;
    const char *Hex, *Dec, *Bin;  // expected texts; nullptr: kept
    int Char;                     // expected character code; -1: kept
    const char* Message;
    M Mark;
  } cases[] = {
      {0, 1, cfHex, "FF", nullptr, "-1", "11111111", 255, "", M::Black},
      {0, 0, cfHex, "FF", nullptr, "255", "11111111", 255, "", M::Black},
      {0, 1, cfDecimal, "128", nullptr, nullptr, nullptr, -1, "Out of Range", M::Green},
      {2, 1, cfDecimal, "-1", "FF FF FF FF", nullptr, "11111111 11111111 11111111 11111111", 255, "", M::Black},
      {2, 0, cfDecimal, "-1", nullptr, nullptr, nullptr, -1, "Out of Range", M::Green},
      {1, 0, cfDecimal, "1", "00 01", nullptr, "00000000 00000001", 1, "", M::Black},
      {2, 0, cfDecimal, "0", "00 00 00 00", nullptr, "00000000 00000000 00000000 00000000", 0, "", M::Black},
      {2, 0, cfBinary, "10 2", nullptr, nullptr, nullptr, -1, "Invalid number format", M::Red},
      {0, 0, cfBinary, "1 0000 0000", nullptr, nullptr, nullptr, -1, "Out of Range", M::Green},
      {2, 0, cfCharacter, "B", "00 00 00 42", "66", "00000000 00000000 00000000 01000010", -1, "", M::Black},
      {2, 0, cfCharacter, "AB", "00 00 00 42", "66", "00000000 00000000 00000000 01000010", -1, "", M::Black},
      {0, 1, cfCharacter, "\xE9", nullptr, nullptr, nullptr, -1, "Out of Range", M::Green},
      {2, 0, cfHex, "12 34 56 78", nullptr, "305419896", "00010010 00110100 01010110 01111000", 0x78, "", M::Black},
      {1, 1, cfBinary, "1000000000000000", "80 00", "-32768", nullptr, 0, "", M::Black},
      {2, 0, cfHex, "xyz", nullptr, nullptr, nullptr, -1, "Invalid number format", M::Red},
      {2, 0, cfDecimal, "1.5", nullptr, nullptr, nullptr, -1, "Invalid number format", M::Red},
      {2, 0, cfDecimal, "4294967296", nullptr, nullptr, nullptr, -1, "Out of Range", M::Green},
      {2, 0, cfDecimal, "-", nullptr, nullptr, nullptr, -1, "", M::Black},
      {2, 0, cfHex, "", nullptr, nullptr, nullptr, -1, "", M::Black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ConvFieldName(c.Field)) + " '" + c.Input + "'");
    // A fresh model for each case, with size and sign set before the first edit, so those two
    // calls have nothing to rerun.
    TConvertorModel m;
    m.SetSizeIndex(c.Size);
    m.SetSignIndex(c.Sign);
    // The seed goes into the decimal field, or into the hex field when the case itself edits
    // decimal. It is valid at every size and fills the other fields, so a rejected input can be
    // told from one that clears them.
    m.EditChanged(c.Field == cfDecimal ? cfHex : cfDecimal, c.Field == cfDecimal ? "7" : "7");
    // The copy is the reference for each text the case expects to be kept.
    const TConvertorModel before = m;
    m.EditChanged(c.Field, c.Input);
    EXPECT_EQ(m.IntMessage(), c.Message);
    EXPECT_EQ(m.IntMessageMark(), c.Mark);
    // The same mark belongs to the message and to the edited field, since the window colours both.
    EXPECT_EQ(m.Mark(c.Field), c.Mark);
    EXPECT_EQ(m.IntMessageField(), c.Field);
    EXPECT_EQ(m.LastIntField(), ConvFieldName(c.Field));
    // The edited field is left out because it holds what was typed, not a converted text. For the
    // others a null expectation means the text from before the edit.
    auto expect = [&](TConvField f, const char* want) {
      if (f == c.Field) return;
      EXPECT_EQ(m.Text(f), want ? want : before.Text(f)) << ConvFieldName(f);
    };
    expect(cfHex, c.Hex);
    expect(cfDecimal, c.Dec);
    expect(cfBinary, c.Bin);
    if (c.Field != cfCharacter) {
      // The character is the lowest byte of the value: 12 34 56 78 gives code 0x78. Code 0 is
      // expected as a string of one zero character, which is not the same as an empty string.
      EXPECT_EQ(m.Text(cfCharacter), c.Char >= 0 ? std::string(1, char(c.Char)) : before.Text(cfCharacter));
    }
  }
  // Only the last character typed stays in the character field.
  TConvertorModel m;
  m.EditChanged(cfCharacter, "AB");
  EXPECT_EQ(m.Text(cfCharacter), "B");
}

TEST(ConvertorModel, SizeAndSignRerunTheLastField) {
  TConvertorModel m;
  // 300 is 0x12C and needs nine bits, which makes it too big for size 0 but fine for size 1.
  m.EditChanged(cfDecimal, "300");
  EXPECT_EQ(m.Text(cfHex), "00 00 01 2C");
  m.SetSizeIndex(0);
  EXPECT_EQ(m.IntMessage(), "Out of Range");
  EXPECT_EQ(m.IntMessageField(), cfDecimal);
  // The rerun failed, so the hex field keeps its 32-bit text although the size is now 8 bits.
  EXPECT_EQ(m.Text(cfHex), "00 00 01 2C");
  m.SetSizeIndex(1);
  EXPECT_EQ(m.IntMessage(), "");
  EXPECT_EQ(m.Text(cfHex), "01 2C");
  // The size is still 16 bits, so FFFF has its top bit set. The switch to signed reads the same
  // pattern again and turns 65535 into -1.
  m.EditChanged(cfHex, "FFFF");
  m.SetSignIndex(1);
  EXPECT_EQ(m.Text(cfDecimal), "-1");
}

TEST(ConvertorModel, FloatCases) {
  struct Case {
    TConvField Field;
    // Radix is a signed 16-bit fraction of 32768: -0.5 is -16384, or C0 00, while 1 would need
    // 32768 and is out of range. Microchip puts the exponent byte before the sign bit, so BF 00 00
    // 00 becomes 7E 80 00 00. Its exponent FF is an ordinary one, which is why 5E38 fits there but
    // not in IEEE.
    const char* Input;
    // Expected texts of the four float fields (the edited one included);
    // "OOR" means "Out of Range" on that field with its text kept, "INV"
    // "Invalid number format".
    const char *Float, *IEEE, *Mchip, *Radix;
  } cases[] = {
      {cfFloat, "1", "1", "3F 80 00 00", "7F 00 00 00", "OOR"},
      {cfFloat, "-0.5", "-0.5", "BF 00 00 00", "7E 80 00 00", "C0 00"},
      {cfFloat, "-1", "-1", "BF 80 00 00", "7F 80 00 00", "80 00"},
      {cfFloat, "0", "0", "00 00 00 00", "00 00 00 00", "00 00"},
      {cfFloat, "5E38", "5E38", "OOR", "FF 3C 14 40", "OOR"},
      {cfFloat, "1E-46", "OOR", "", "", ""},
      {cfFloat, "7E38", "OOR", "", "", ""},
      {cfFloat, "abc", "INV", "", "", ""},
      {cfIEEE, "40 49 0F DB", "3.14159274101257", "40 49 0F DB", "80 49 0F DB", "OOR"},
      {cfIEEE, "1 00 00 00 00", "", "OOR", "", ""},
      {cfIEEE, "GG", "", "INV", "", ""},
      {cfIEEE, "7F 80 00 00", "", "OOR", "", ""},  // infinity: no number to show
      {cfMicrochip, "80 00 00 00", "2", "40 00 00 00", "80 00 00 00", "OOR"},
      {cfMicrochip, "FF 00 00 00", "3.40282366920938E38", "OOR", "FF 00 00 00", "OOR"},
      {cfRadix, "7F FF", "0.999969482421875", "3F 7F FE 00", "7E 7F FE 00", "7F FF"},
      {cfRadix, "1 00 00", "", "", "", "OOR"},
      // Just above the largest single, the value rounds to just below 2^128
      // in the Microchip layout: exponent byte 254, not 255.
      {cfFloat, "3.4028235E38", "3.4028235E38", "OOR", "FE 7F FF FF", "OOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ConvFieldName(c.Field)) + " '" + c.Input + "'");
    // With an empty model, an empty expected text means that the field was never written.
    TConvertorModel m;
    m.EditChanged(c.Field, c.Input);
    const char* want[4] = {c.Float, c.IEEE, c.Mchip, c.Radix};
    for (int i = 0; i < 4; ++i) {
      // This needs the four float fields to follow each other in the enumeration in the order of
      // the want array.
      const TConvField f = TConvField(cfFloat + i);
      const std::string w = want[i];
      if (w == "OOR" || w == "INV") {
        EXPECT_EQ(m.FloatMessage(f), w == "OOR" ? "Out of Range" : "Invalid number format") << ConvFieldName(f);
        EXPECT_EQ(m.FloatMessageMark(f), w == "OOR" ? M::Green : M::Red);
        EXPECT_EQ(m.Mark(f), w == "OOR" ? M::Green : M::Red);
        // A field that cannot show the value stays empty here, whereas the edited field keeps the
        // typed text even when it is refused.
        EXPECT_EQ(m.Text(f), f == c.Field ? c.Input : "") << ConvFieldName(f);
      } else {
        EXPECT_EQ(m.Text(f), w) << ConvFieldName(f);
        EXPECT_EQ(m.FloatMessage(f), "") << ConvFieldName(f);
      }
    }
  }
}

TEST(ConvertorModel, FormatSwitchRewritesThePatterns) {
  TConvertorModel m;
  m.EditChanged(cfIEEE, "3F 00 00 00");
  EXPECT_EQ(m.Text(cfFloat), "0.5");
  // Format 0 is binary. For 0.5 the IEEE byte 3F becomes 00111111, the Microchip byte 7E becomes
  // 01111110, and the radix value 16384 becomes 01000000 00000000.
  m.SetFormatIndex(0);
  EXPECT_EQ(m.Text(cfIEEE), "00111111 00000000 00000000 00000000");
  EXPECT_EQ(m.Text(cfMicrochip), "01111110 00000000 00000000 00000000");
  EXPECT_EQ(m.Text(cfRadix), "01000000 00000000");
  // The decimal text does not depend on the format and must come through the switch unchanged.
  EXPECT_EQ(m.Text(cfFloat), "0.5");
  m.SetFormatIndex(1);
  EXPECT_EQ(m.Text(cfIEEE), "3F 00 00 00");
  EXPECT_EQ(m.Text(cfMicrochip), "7E 00 00 00");
  EXPECT_EQ(m.Text(cfRadix), "40 00");
  m.SetFormatIndex(1);  // the same index again: nothing to do
  EXPECT_EQ(m.Text(cfIEEE), "3F 00 00 00");
  // A text that cannot be read stays; its handler then reports it.
  m.EditChanged(cfRadix, "ZZ");
  m.SetFormatIndex(0);
  EXPECT_EQ(m.Text(cfRadix), "ZZ");
  EXPECT_EQ(m.FloatMessage(cfRadix), "Invalid number format");
  // Binary input is read in Bin mode.
  m.EditChanged(cfRadix, "1100000000000000");
  // The sixteen digits are the pattern C0 00, so the value is -16384 / 32768.
  EXPECT_EQ(m.Text(cfFloat), "-0.5");
}

// ---- the window -----------------------------------------------------------

QColor TextColor(QWidget* w) { return w->palette().color(QPalette::Text); }

// The buttons are found by object name, which is the name of the group followed by the index.
void ClickRadio(QGroupBox* group, int index) {
  auto* b = group->findChild<QRadioButton*>(group->objectName() + QString::number(index));
  // A failed assertion leaves only this helper, not the calling test, and it needs a function that
  // returns void.
  ASSERT_NE(b, nullptr);
  // The click lands near the left edge, on the indicator. The middle of a wide button can lie
  // beyond its text, where a radio button does not react.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
}

TEST(ConvertorWindow, UserDrivenCases) {
  TfrmConvertor form;
  form.resize(760, 330);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Convertor");

  // Size and sign are clicked before any typing, so that FF is read as a signed byte.
  ClickRadio(form.IntSizeRadioGroup, 0);
  ClickRadio(form.IntSignRadioGroup, 1);
  EXPECT_EQ(form.Model().SizeIndex(), 0);
  EXPECT_EQ(form.Model().SignIndex(), 1);
  // The keys arrive one by one and each runs a conversion, so the fields pass through the value of
  // "F" before they show that of "FF".
  QTest::keyClicks(form.EditHex, "FF");
  EXPECT_EQ(form.EditDecimal->text(), "-1");
  EXPECT_EQ(form.EditBinary->text(), "11111111");
  EXPECT_EQ(form.EditCharacter->text(), QString(QChar(0xFF)));

  // Text that is no number: the message line under the field, nothing else changes.
  QTest::keyClicks(form.EditDecimal, "x");
  EXPECT_EQ(form.EditDecimal->text(), "-1x");
  EXPECT_EQ(form.IntMessageLabel->text(), "Invalid number format");
  EXPECT_EQ(TextColor(form.EditDecimal), QColor(255, 0, 0));
  EXPECT_EQ(form.EditHex->text(), "FF");
  EXPECT_EQ(form.EditBinary->text(), "11111111");
  auto* decimalBox = form.findChild<QGroupBox*>("EditDecimalBox");
  // Both positions are mapped to the form so that they can be compared: the message starts 6
  // pixels right of the left edge of the box around its field.
  EXPECT_EQ(form.IntMessageLabel->mapTo(&form, QPoint(0, 0)).x(), decimalBox->mapTo(&form, QPoint(0, 0)).x() + 6);
  QTest::keyClick(form.EditDecimal, Qt::Key_Backspace);
  // Removing the "x" leaves "-1", which is valid again, so message and colour must both go back.
  EXPECT_EQ(form.IntMessageLabel->text(), "");
  EXPECT_EQ(TextColor(form.EditDecimal), QColor(0, 0, 0));

  // The character field keeps only the last character typed.
  ClickRadio(form.IntSizeRadioGroup, 2);
  form.EditCharacter->clear();
  QTest::keyClicks(form.EditCharacter, "AB");
  EXPECT_EQ(form.EditCharacter->text(), "B");
  EXPECT_EQ(form.EditDecimal->text(), "66");
  EXPECT_EQ(form.EditHex->text(), "00 00 00 42");

  QTest::keyClicks(form.EditFloat, "5E38");
  EXPECT_EQ(form.IEEELabel->text(), "Out of Range");
  // Green marks a value out of range, red a text that is no number, on the message as well as in
  // the field.
  EXPECT_EQ(form.IEEELabel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_EQ(TextColor(form.EditIEEE), QColor(0, 128, 0));
  EXPECT_EQ(form.EditMicrochip->text(), "FF 3C 14 40");
  EXPECT_EQ(form.RadixLabel->text(), "Out of Range");

  // Typing "5E3" on the way wrote 5000 into the IEEE field, which stays.
  EXPECT_EQ(form.EditIEEE->text(), "45 9C 40 00");
  form.EditFloat->clear();
  // The field still holds the pattern from the typing above; without this the new digits would be
  // added to it.
  form.EditIEEE->clear();
  QTest::keyClicks(form.EditIEEE, "3F000000");
  // The typed text is not regrouped under the user's cursor. Only the format switch further down
  // rewrites it with spaces.
  EXPECT_EQ(form.EditIEEE->text(), "3F000000");
  EXPECT_EQ(form.Model().Text(cfFloat), "0.5");
  EXPECT_EQ(form.EditFloat->text(), "0.5");
  ClickRadio(form.FloatFormatRG, 0);
  EXPECT_EQ(form.EditIEEE->text(), "00111111 00000000 00000000 00000000");
  EXPECT_EQ(form.EditRadix->text(), "01000000 00000000");

  // The picture is saved only when the variable names a folder; otherwise the test leaves no file.
  const char* png = std::getenv("QB_GRAB_DIR");
  if (png) form.grab().save(QString(png) + "/convertor.png");
}

}  // namespace
}  // namespace test_convertor
}  // namespace qb::ide
