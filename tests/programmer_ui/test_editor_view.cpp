// The lock, fuse and clock editors in the device form's window, driven by
// mouse and keyboard on the offscreen platform: only the user's own
// actions run the handlers.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "programmer/ui/device_form_view.h"
#include "tests/programmer_core/editor_fixture.h"

namespace qb::programmer::test {
namespace test_editor_view {
namespace {

using ui::TDeviceFormView;

class EditorView : public EditorFixture {
 protected:
  void TearDown() override {
    view.reset();
    EditorFixture::TearDown();
  }
  TDeviceFormView& Open(const char* device) {
    view.reset();
    TDeviceForm& f = Make(device);
    view = std::make_unique<TDeviceFormView>(f, nullptr);
    view->show();
    QApplication::setActiveWindow(view.get());
    QCoreApplication::processEvents();
    return *view;
  }
  template <class T>
  T* Widget(const char* name) {
    return qobject_cast<T*>(view->Widget(name));
  }
  QStringList Texts(const char* list) {
    QStringList t;
    auto* box = Widget<QComboBox>(list);
    for (int i = 0; i < box->count(); ++i) t << box->itemText(i);
    return t;
  }
  // Picks an entry the way the mouse does: open the list, click the row.
  void Choose(const char* list, int row) {
    auto* box = Widget<QComboBox>(list);
    box->showPopup();
    QAbstractItemView* rows = box->view();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
    QCoreApplication::processEvents();
  }
  std::unique_ptr<TDeviceFormView> view;
};

TEST_F(EditorView, OnlyTheUsersChoiceRewritesTheStartupTexts) {
  Open("ATtiny2313");
  TDeviceForm& f = view->Form();
  const QStringList s1 = {"Startup: 6 CK", "Startup: 6 CK + 4.1ms", "Startup: 6 CK + 65ms", "- reserved -"};
  ASSERT_EQ(Texts("ComboBox_SUT"), s1);
  // The same index set by program, in the model or in the widget: the
  // start-up texts stay.
  f.ComboBox("ComboBox_CKSEL")->SetItemIndex(6);
  EXPECT_EQ(Widget<QComboBox>("ComboBox_CKSEL")->currentIndex(), 6);
  EXPECT_EQ(Texts("ComboBox_SUT"), s1);
  Widget<QComboBox>("ComboBox_CKSEL")->setCurrentIndex(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(Texts("ComboBox_SUT"), s1);
  // Chosen with the mouse: the texts of the source, the start-up entry kept.
  Choose("ComboBox_CKSEL", 6);
  EXPECT_EQ(f.ComboBox("ComboBox_CKSEL")->ItemIndex(), 6);
  EXPECT_EQ(Texts("ComboBox_SUT"),
            (QStringList{"Startup: 6 CK", "Startup: 6 CK + 4ms", "Startup: 6 CK + 64ms", "- reserved -"}));
  EXPECT_EQ(Widget<QComboBox>("ComboBox_SUT")->currentIndex(), 2);
  Choose("ComboBox_CKSEL", 1);
  EXPECT_EQ(Texts("ComboBox_SUT"), QStringList(4, "?"));
  EXPECT_EQ(Widget<QComboBox>("ComboBox_SUT")->currentIndex(), 2);
}

TEST_F(EditorView, KeyboardFocusIntoALockListShowsItsHint) {
  Open("ATmega644");
  TDeviceForm& f = view->Form();
  f.ComboBox("ComboBox_BLB1")->SetItemIndex(3);
  f.Label_LockHint.SetCaption("");
  QCoreApplication::processEvents();
  auto* blb0 = Widget<QComboBox>("ComboBox_BLB0");
  auto* blb1 = Widget<QComboBox>("ComboBox_BLB1");
  blb0->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  QTest::keyClick(blb0, Qt::Key_Tab);
  ASSERT_TRUE(blb1->hasFocus());
  EXPECT_EQ(Widget<QLabel>("Label_LockHint")->text().left(50),
            " (E)LPM executing from the Application section is ");
  EXPECT_EQ(blb1->currentIndex(), 3);
  EXPECT_EQ(f.ComboBox("ComboBox_BLB1")->ItemIndex(), 3);
  EXPECT_EQ(f.ComboBox("ComboBox_BLB0")->ItemIndex(), 0);
}

// Focus the program moves runs no enter handler; text typed into a list
// that takes it selects the item it names, or none, and stays in the box.
TEST_F(EditorView, ProgramFocusAndTypedText) {
  Open("ATmega644");
  TDeviceForm& f = view->Form();
  f.Label_LockHint.SetCaption("");
  Widget<QComboBox>("ComboBox_BLB1")->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(Widget<QLabel>("Label_LockHint")->text(), "");

  Open("ATtiny441");
  auto* list = Widget<QComboBox>("ComboBox_BODACT");
  ASSERT_TRUE(list->isEditable());
  ASSERT_GE(list->count(), 2);
  const QString second = list->itemText(1);
  list->lineEdit()->clear();
  QTest::keyClicks(list->lineEdit(), second);
  EXPECT_EQ(view->Form().ComboBox("ComboBox_BODACT")->ItemIndex(), 1);
  QTest::keyClicks(list->lineEdit(), "x");
  EXPECT_EQ(view->Form().ComboBox("ComboBox_BODACT")->ItemIndex(), -1);
  EXPECT_EQ(list->currentText(), second + "x");
}

TEST_F(EditorView, CkoptAndBrownOutBoxesFollowTheUser) {
  Open("ATmega8515");
  TDeviceForm& f = view->Form();
  Choose("ComboBox_CKSEL", 12);
  auto* ckopt = Widget<QCheckBox>("CheckBox_FuseCKOPT");
  ASSERT_TRUE(ckopt->isEnabled());
  EXPECT_EQ(ckopt->toolTip(), "Oscillator Amplitude\r\ncheck for High amplitude");
  QTest::mouseClick(ckopt, Qt::LeftButton, {}, QPoint(8, ckopt->height() / 2));
  EXPECT_TRUE(f.CheckBox("CheckBox_FuseCKOPT")->Checked());
  EXPECT_EQ(Widget<QComboBox>("ComboBox_CKSEL")->itemText(12), "Ext. XTAL >1.0MHz, Fast startup");
  EXPECT_EQ(Widget<QComboBox>("ComboBox_CKSEL")->currentIndex(), 12);
  Choose("ComboBox_CKSEL", 3);
  EXPECT_FALSE(ckopt->isEnabled());
  EXPECT_FALSE(ckopt->isChecked());

  Open("ATtiny15");
  Choose("ComboBox_BOD", 2);
  EXPECT_EQ(Widget<QComboBox>("ComboBox_CKSEL")->itemText(3), "Startup: 18 CK + 32us");
  EXPECT_EQ(Widget<QComboBox>("ComboBox_CKSEL")->currentIndex(), 0);
}

// Each kind of form draws its editors; the grabs are kept for a look.
TEST_F(EditorView, FormsDrawTheirEditors) {
  for (const char* device : {"ATtiny2313", "ATtiny441", "ATtiny828", "ATtiny12", "ATmega8515", "ATmega32U4"}) {
    SCOPED_TRACE(device);
    Open(device);
    for (auto& list : view->Form().FuseLists) EXPECT_NE(view->Widget(list->Name), nullptr) << list->Name;
    for (auto& box : view->Form().FuseBoxes) EXPECT_NE(view->Widget(box->Name), nullptr) << box->Name;
    const QImage image = view->grab().toImage();
    EXPECT_EQ(image.size(), QSize(TDeviceFormView::kWidth, TDeviceFormView::kHeight));
    const char* dir = std::getenv("QB_GRAB_DIR");
    image.save(QString::fromStdString(((dir ? std::filesystem::path(dir) : folder) / device).string() + ".png"));
  }
}

}  // namespace
}  // namespace test_editor_view
}  // namespace qb::programmer::test
