// The windows of the ATmega3290 to AT90S1200 forms on the offscreen
// platform: every control of the form is shown inside the window, the
// AT90PWM forms' lower-case PSC boxes work, and the AT90CAN boot lock lists
// leave the hint alone when they take the focus.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <cstdlib>

#include "programmer/ui/device_form_view.h"
#include "tests/programmer_core/prog_fixture.h"

namespace qb::programmer::test {
namespace test_forms_legacy_ui {
namespace {

using ui::TDeviceFormView;

// Opens the windows of the older device forms and checks that their controls are laid out inside
// the window and answer clicks and keys. Show replaces the form, its host widget and its window
// together, so references taken from an earlier call end with the next one. The tests then read
// the same control from two sides, as a Qt widget found by name in the window and as the form's
// own model object.
class LegacyFormView : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    Attach();
  }
  TDeviceFormView& Show(const char* device) {
    view.reset();
    host.reset();
    current.reset();
    settings = std::make_unique<TMcuSettings>(SettingsFolder());
    state = std::make_unique<TProgrammerState>(*link, *settings);
    state->DeviceListText = device;
    EXPECT_TRUE(ActivateDeviceForm(*state, current, device));
    host = std::make_unique<QWidget>();
    host->resize(582, 447);
    view = std::make_unique<TDeviceFormView>(Form(), host.get());
    view->move(TDeviceFormView::Placement(582, 447, 167, 19));
    host->show();
    QApplication::processEvents();
    return *view;
  }
  // The cast is unchecked, so this may be used only once Show has activated a device form.
  TDeviceForm& Form() { return *static_cast<TDeviceForm*>(current.get()); }
  void TearDown() override {
    view.reset();
    host.reset();
  }
  std::unique_ptr<QWidget> host;
  std::unique_ptr<TDeviceFormView> view;
};

TEST_F(LegacyFormView, EveryControlOfTheFormIsShownInsideTheWindow) {
  for (const char* device : {"AT90PWM3", "AT90CAN128", "ATmega103", "ATmega161", "ATmega323", "AT90S4433",
                             "AT90S2343", "AT90S1200", "AT90USB1287", "ATmega169"}) {
    SCOPED_TRACE(device);
    TDeviceFormView& v = Show(device);
    EXPECT_EQ(v.size(), QSize(372, 365));
    // Lists and check boxes are held under different types; borrowed base pointers let one loop
    // test them together, and they stay valid until the next Show.
    std::vector<TControl*> controls;
    for (auto* list : {&Form().LockLists, &Form().FuseLists})
      for (auto& c : *list) controls.push_back(c.get());
    for (auto& c : Form().FuseBoxes) controls.push_back(c.get());
    for (TControl* c : controls) {
      QWidget* w = v.Widget(c->Name);
      ASSERT_NE(w, nullptr) << c->Name;
      EXPECT_TRUE(w->isVisible()) << c->Name;
      // Both corners are taken in the window's own coordinates, so a control that starts outside
      // the left or top edge fails as well.
      const QRect r(w->mapTo(&v, QPoint(0, 0)), w->size());
      EXPECT_TRUE(v.rect().contains(r)) << c->Name;
    }
    const char* dir = std::getenv("QB_GRAB_DIR");
    host->grab().save(QString::fromStdString(
        ((dir ? std::filesystem::path(dir) : folder) / (std::string("branwick-") + device + ".png")).string()));
  }
}

TEST_F(LegacyFormView, PscBoxesAndBootLockFocusAsTheUserMeetsThem) {
  TDeviceFormView& pwm = Show("AT90PWM3");
  auto* psc = qobject_cast<QCheckBox*>(pwm.Widget("Checkbox_FusePSC2RB"));
  ASSERT_NE(psc, nullptr);
  EXPECT_EQ(psc->text(), "PSC2RB");
  EXPECT_FALSE(Form().CheckBox("Checkbox_FusePSC2RB")->Checked());
  QTest::mouseClick(psc, Qt::LeftButton);
  EXPECT_TRUE(Form().CheckBox("Checkbox_FusePSC2RB")->Checked());
  // The shift binds tighter than the mask, so this reads bit 23 alone. A checked box gives 0, as a
  // programmed fuse is a zero bit.
  EXPECT_EQ(Form().FuseBitsFromUI() >> 23 & 1, 0u);

  // This destroys the AT90PWM3 window, so pwm and psc must not be used from here on.
  TDeviceFormView& can = Show("AT90CAN128");
  auto* hint = qobject_cast<QLabel*>(can.Widget("Label_LockHint"));
  ASSERT_NE(hint, nullptr);
  const QString before = hint->text();
  auto* lb = qobject_cast<QComboBox*>(can.Widget("ComboBox_LB"));
  auto* blb0 = qobject_cast<QComboBox*>(can.Widget("ComboBox_BLB0"));
  ASSERT_NE(lb, nullptr);
  ASSERT_NE(blb0, nullptr);
  lb->setFocus();
  QApplication::processEvents();
  // Tab moves the focus as a user does; setFocus would not prove the point, since focus moved by
  // the program is not the case in question.
  QTest::keyClick(lb, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_TRUE(blb0->hasFocus());
  EXPECT_EQ(hint->text(), before);
  // Choosing "BLB0 Mode 2" with the keyboard shows its text.
  QTest::keyClick(blb0, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(Form().ComboBox("ComboBox_BLB0")->ItemIndex(), 1);
  // The hint does change on a choice, which shows that the unchanged text after Tab came from the
  // focus rule and not from a label that never updates.
  EXPECT_EQ(hint->text().toStdString(), " SPM is not allowed to write to the Application section.");
}

}  // namespace
}  // namespace test_forms_legacy_ui
}  // namespace qb::programmer::test
