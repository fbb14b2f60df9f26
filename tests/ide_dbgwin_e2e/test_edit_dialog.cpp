// The Edit Value dialog and the window's own controls offscreen, on
// hand-made symbols over a real simulator: the dialog driven through its
// buttons (never shown modally), the variable list's dropped-down texts,
// the clipboard rows and the write error of the watch file.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QFontMetrics>
#include <QTreeView>

#include "compiler/sim/sim_device.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/watch_window.h"

namespace qb::ide {
namespace test_edit_dialog {
namespace {

class EditDialog : public ::testing::Test {
 protected:
  EditDialog() : Sim(*FindBuiltinSimDevice("ATmega328P")), Window(nullptr, Dialogs) {
    Window.Bind(&Sim);
  }
  TWatchClass* Var(uint8_t tc, int32_t size, int32_t address, const std::string& name,
                   const std::string& asmName) {
    TSymbol* s = Sim.OwnedSymbols.NewSymbol();
    s->TypeCode = tc;
    s->Size = size;
    s->Address = address;
    s->Name = name;
    s->AsmName = asmName;
    s->Kind = skVariable;
    s->Space = spData;
    const int32_t i = Sim.GlobalWatches->Add(name, std::make_unique<TWatchClass>(s));
    TWatchClass* w = Sim.GlobalWatches->Objects(i);
    w->ListIndex = i;
    SetWatchDefaults(*w, true);
    Window.AddVariable(name, w);
    return w;
  }
  // Runs Properties on the row with the dialog driven by `drive`.
  void Properties(TWatchNode* node, std::function<void(TfrmEditWatch&)> drive) {
    Window.VirtualStringTree1->setCurrentIndex(Window.Model->IndexOf(node));
    Window.ExecEditDialog = [&](TfrmEditWatch& d) {
      drive(d);
      return 1;
    };
    Window.EditValue();
  }
  TAVRSimulator Sim;
  TScriptedDialogs Dialogs;
  TfrmWatchValues Window;
};

TEST_F(EditDialog, RepresentationsSignedFlagRecordsAndWideValues) {
  TWatchClass* b = Var(tcByte, 1, 0x100, "b", "_b");
  TWatchClass* rec = Var(tcRecord, 2, 0x110, "rec", "_rec");
  TWatchClass* three = Var(tcLongWord, 3, 0x120, "t", "_t");
  TWatchClass* wide = Var(tcLongWord, 8, 0x130, "q", "_q");
  wide->Signed = 0;
  Sim.WriteData(0x100, 0xFF);
  TWatchNode* bn = Window.AddWatch(-1, 0, b);

  // Choosing Float checks "Signed" and hands the flag back; NaN keeps the
  // value and takes the representation.
  Properties(bn, [](TfrmEditWatch& d) {
    EXPECT_EQ(d.JvEdit1->text(), "255");  // bytes show decimal
    d.RadioGroup1->button(wfFloat)->click();
    EXPECT_TRUE(d.JvXPCheckbox1->isChecked());
    d.JvEdit1->setText("NaN");
    d.AdvGlowButton1->click();
  });
  EXPECT_EQ(b->Format, wfFloat);
  EXPECT_EQ(b->Signed, 1);
  EXPECT_EQ(Sim.ReadData(0x100), 0xFF);

  // Hex "00 FF" over a changed value; Bin "102" is refused with the dialog's
  // texts and nothing is written.
  Sim.WriteData(0x100, 0x12);
  Properties(bn, [](TfrmEditWatch& d) {
    d.RadioGroup1->button(wfHex)->click();
    EXPECT_EQ(d.JvEdit1->text(), "0000 0012");
    d.JvEdit1->setText("00 FF");
    d.AdvGlowButton1->click();
  });
  EXPECT_EQ(Sim.ReadData(0x100), 0xFF);
  Properties(bn, [](TfrmEditWatch& d) {
    d.RadioGroup1->button(wfBinary)->click();
    d.JvEdit1->setText("102");
    d.AdvGlowButton1->click();
  });
  EXPECT_EQ(Sim.ReadData(0x100), 0xFF);
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Content, "Invalid binary number supplied");
  EXPECT_EQ(Dialogs.Shown()[0].ExpandedText, "102 is not a valid binary number. Use \"%\" as binary prefix");
  EXPECT_EQ(b->Format, wfHex);  // the refused text changed nothing

  // A record: "{...}" read-only, only the representation comes back.
  TWatchNode* rn = Window.AddWatch(-1, 0, rec);
  Sim.WriteData(0x110, 7);
  Properties(rn, [](TfrmEditWatch& d) {
    EXPECT_EQ(d.JvEdit1->text(), "{...}");
    EXPECT_TRUE(d.JvEdit1->isReadOnly());
    d.RadioGroup1->button(wfDecimal)->click();
    d.AdvGlowButton1->click();
  });
  EXPECT_EQ(rec->Format, wfDecimal);
  EXPECT_EQ(Sim.ReadData(0x110), 7);

  // Three bytes written by the dialog.
  TWatchNode* tn = Window.AddWatch(-1, 0, three);
  Properties(tn, [](TfrmEditWatch& d) {
    d.RadioGroup1->button(wfHex)->click();
    d.JvEdit1->setText("$ABCDEF");
    d.AdvGlowButton1->click();
  });
  EXPECT_EQ(Sim.ReadData(0x120), 0xEF);
  EXPECT_EQ(Sim.ReadData(0x121), 0xCD);
  EXPECT_EQ(Sim.ReadData(0x122), 0xAB);

  // 8 bytes: 16 hex digits in groups, a limit that fits 64 binary digits,
  // and 2^64 refused in Dec.
  TWatchNode* qn = Window.AddWatch(-1, 0, wide);
  Dialogs.Clear();
  Properties(qn, [](TfrmEditWatch& d) {
    d.RadioGroup1->button(wfHex)->click();
    EXPECT_EQ(d.JvEdit1->text(), "0000 0000 0000 0000");
    d.RadioGroup1->button(wfBinary)->click();
    EXPECT_GE(d.JvEdit1->maxLength(), d.JvEdit1->text().size());
    EXPECT_EQ(d.JvEdit1->text().count('0'), 64);
    d.RadioGroup1->button(wfDecimal)->click();
    d.JvEdit1->setText("18446744073709551616");
    d.AdvGlowButton1->click();
  });
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Content, "Invalid decimal number supplied");
  // Cancel keeps everything.
  Properties(qn, [](TfrmEditWatch& d) {
    d.JvEdit1->setText("5");
    d.AdvGlowButton2->click();
  });
  EXPECT_EQ(Sim.ReadData(0x130), 0);
}

TEST_F(EditDialog, VariableListClipboardAndTheWriteError) {
  Var(tcByte, 1, 0x100, "same", "same");
  Var(tcWord, 2, 0x102, "count", "_count");
  Window.SetSorted(true);
  // Sorted by name: count, same. Dropped down: the address, the name and
  // the assembler name when it differs; equal names in purple.
  const QFont font = Window.ComboBox1->font();
  const QString count = Window.VariableItemText(0, font), same = Window.VariableItemText(1, font);
  EXPECT_TRUE(count.startsWith("[0x0102]  count")) << count.toStdString();
  EXPECT_TRUE(count.endsWith(" (_count)")) << count.toStdString();
  EXPECT_GE(QFontMetrics(font).horizontalAdvance(count.left(count.indexOf('('))), 120);
  EXPECT_EQ(same, "[0x0100]  same");
  const QColor black(Qt::black);
  EXPECT_EQ(Window.VariableItemColour(0, false, black), black);
  EXPECT_EQ(Window.VariableItemColour(1, false, black), QColor(128, 0, 128));
  EXPECT_EQ(Window.VariableItemColour(1, true, black), QColor(Qt::white));
  Sim.PreviousMemory.CopyValuesFrom(Sim.Memory);
  Sim.Memory.Write(0x102, 9);
  EXPECT_EQ(Window.VariableItemColour(0, false, black), QColor(Qt::red));
  // The search box: an assembler name selects its variable and adds it.
  Window.ComboBox1->setCurrentIndex(0);
  Window.actAdd->trigger();  // Add: the list's choice
  ASSERT_EQ(Window.Tree().Roots.size(), 1u);
  Window.SearchBox->setFocus();
  Window.SearchBox->setText("nothing");
  EXPECT_FALSE(Window.SearchButton->isEnabled());
  Window.SearchBox->setText("same");
  EXPECT_TRUE(Window.SearchButton->isEnabled());
  Window.SearchButton->click();
  ASSERT_EQ(Window.Tree().Roots.size(), 2u);
  EXPECT_EQ(Window.Tree().Roots[1]->Entry->Symbol->Name, "same");
  // Copy All: name, value and address by TAB, a row per line.
  Window.actCopyAll->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "count\t9\t0x0102\r\nsame\t0\t0x0100");
  // A watch file that cannot be written: the error, the mark kept.
  Window.SaveWatchFile("/nonexistent-folder/x.wch");
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "File not accessible for writing.");
  EXPECT_EQ(Dialogs.Shown()[0].Content, "\"/nonexistent-folder/x.wch\" is not accessible for writing");
  EXPECT_EQ(Dialogs.Shown()[0].ExpandedText, "Check the file name and path.");
  EXPECT_TRUE(Window.Tree().Changed);
}

}  // namespace
}  // namespace test_edit_dialog
}  // namespace qb::ide
