// The windows of the ATmega forms with CKOPT, JTAG and clock-divider,
// high-byte brown-out and LCD-controller fuse layouts on the offscreen
// platform: the controls the layouts add, driven as a user does.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <cstdlib>

#include "programmer/ui/device_form_view.h"
#include "tests/programmer_core/prog_fixture.h"

namespace qb::programmer::test {
namespace test_forms_atmega_ui {
namespace {

using ui::TDeviceFormView;

class AtmegaFormView : public ProgFixture {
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
    view = std::make_unique<TDeviceFormView>(*static_cast<TDeviceForm*>(current.get()), host.get());
    view->move(TDeviceFormView::Placement(582, 447, 167, 19));
    host->show();
    QApplication::processEvents();
    return *view;
  }
  void Grab(const std::string& device) {
    const char* dir = std::getenv("QB_GRAB_DIR");
    host->grab().save(QString::fromStdString(
        ((dir ? std::filesystem::path(dir) : folder) / ("branwick-" + device + ".png")).string()));
  }
  void TearDown() override {
    view.reset();
    host.reset();
  }
  std::unique_ptr<QWidget> host;
  std::unique_ptr<TDeviceFormView> view;
};

TEST_F(AtmegaFormView, CkoptBoxRenamesTheCrystalItemsAndTheClockSourceTurnsItOff) {
  TDeviceFormView& v = Show("ATmega128");
  auto* ckopt = qobject_cast<QCheckBox*>(v.Widget("CheckBox_FuseCKOPT"));
  auto* cksel = qobject_cast<QComboBox*>(v.Widget("ComboBox_CKSEL"));
  ASSERT_NE(ckopt, nullptr);
  ASSERT_NE(cksel, nullptr);
  // The default word's internal RC oscillator: CKOPT off and disabled.
  EXPECT_FALSE(ckopt->isEnabled());
  EXPECT_EQ(cksel->currentIndex(), 1);
  // The user picks a crystal and checks CKOPT.
  cksel->setFocus();
  for (int i = 1; i < 12; ++i) QTest::keyClick(cksel, Qt::Key_Down);
  EXPECT_EQ(cksel->currentIndex(), 12);
  EXPECT_TRUE(ckopt->isEnabled());
  EXPECT_EQ(ckopt->toolTip(), "Oscillator Amplitude\r\ncheck for High amplitude");
  QTest::mouseClick(ckopt, Qt::LeftButton);
  EXPECT_TRUE(ckopt->isChecked());
  EXPECT_EQ(cksel->currentText(), "Ext. XTAL >1.0MHz, Fast startup");
  EXPECT_EQ(cksel->currentIndex(), 12);
  Grab("ATmega128");
  // Back to an internal RC oscillator: CKOPT unchecked and disabled.
  for (int i = 12; i > 2; --i) QTest::keyClick(cksel, Qt::Key_Up);
  EXPECT_EQ(cksel->currentIndex(), 2);
  EXPECT_FALSE(ckopt->isChecked());
  EXPECT_FALSE(ckopt->isEnabled());
  auto* form = static_cast<TDeviceForm*>(current.get());
  EXPECT_EQ(form->FuseBitsFromUI() & 0x100F, 0x1002u);
}

// Every layout shows all of its controls in the form's fixed size.
TEST_F(AtmegaFormView, EachLayoutShowsItsControls) {
  for (const char* device : {"ATmega162", "ATmega324P", "ATmega48", "ATmega168", "ATmega8", "ATmega3290P"}) {
    SCOPED_TRACE(device);
    TDeviceFormView& v = Show(device);
    auto* form = static_cast<TDeviceForm*>(current.get());
    for (const auto& box : form->FuseBoxes) {
      QWidget* w = v.Widget(box->Name);
      ASSERT_NE(w, nullptr) << box->Name;
      EXPECT_TRUE(w->isVisible()) << box->Name;
      EXPECT_TRUE(v.rect().contains(w->mapTo(&v, w->rect().bottomRight()))) << box->Name;
    }
    for (const auto& list : form->FuseLists) {
      QWidget* w = v.Widget(list->Name);
      ASSERT_NE(w, nullptr) << list->Name;
      EXPECT_TRUE(v.rect().contains(w->mapTo(&v, w->rect().bottomRight()))) << list->Name;
    }
    Grab(device);
  }
}

}  // namespace
}  // namespace test_forms_atmega_ui
}  // namespace qb::programmer::test
