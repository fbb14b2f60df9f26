// The Watch window's search box as a user meets it, offscreen: typing an
// assembler name opens the completion list, and the first click on "+"
// (sent through the window, where the open list would take it) adds the
// variable at once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "compiler/sim/sim_device.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/watch_window.h"

namespace qb::ide {
namespace test_watch_search_click {
namespace {

class WatchSearchClick : public ::testing::Test {
 protected:
  WatchSearchClick() : Sim(*FindBuiltinSimDevice("ATmega328P")), Window(nullptr, Dialogs) { Window.Bind(&Sim); }
  void Var(int32_t address, const std::string& name, const std::string& asmName) {
    TSymbol* s = Sim.OwnedSymbols.NewSymbol();
    s->TypeCode = tcByte;
    s->Size = 1;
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
  }
  // A left click where the window system puts it: on the widget under the
  // point, or on the open popup that has the mouse.
  void ClickThroughWindow(QWidget* target) {
    QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&Window, target->rect().center()));
  }
  TAVRSimulator Sim;
  TScriptedDialogs Dialogs;
  TfrmWatchValues Window;
};

TEST_F(WatchSearchClick, TheFirstClickOnPlusAfterTypingANameAddsIt) {
  Var(0x100, "toggles", "_toggles");
  Var(0x101, "total", "_total");
  Window.resize(400, 300);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  Window.activateWindow();
  Window.SearchBox->setFocus();
  QTest::keyClicks(Window.SearchBox, "_tog");
  QAbstractItemView* list = Window.SearchBox->completer()->popup();
  ASSERT_TRUE(list->isVisible());  // the completion list is open
  QTest::keyClicks(Window.SearchBox, "gles");
  ASSERT_TRUE(list->isVisible());
  ASSERT_TRUE(Window.SearchButton->isEnabled());

  ClickThroughWindow(Window.SearchButton);
  EXPECT_FALSE(list->isVisible());
  ASSERT_EQ(Window.Tree().Roots.size(), 1u);
  EXPECT_EQ(Window.Tree().Roots[0]->Entry->Symbol->Name, "toggles");

  // A click beside the list on what is no button (the variable list above
  // the box) only closes the list.
  Window.SearchBox->clear();
  QTest::keyClicks(Window.SearchBox, "_to");
  ASSERT_TRUE(list->isVisible());
  ClickThroughWindow(Window.ComboBox1);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(Window.Tree().Roots.size(), 1u);
  EXPECT_EQ(Window.SearchBox->text(), "_to");
}

}  // namespace
}  // namespace test_watch_search_click
}  // namespace qb::ide
