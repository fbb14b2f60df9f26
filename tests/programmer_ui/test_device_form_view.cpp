// The device form's window on the offscreen platform: its place in the main
// window and its Escape hook.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <cstdlib>

#include "programmer/ui/device_form_view.h"
#include "tests/programmer_core/prog_fixture.h"

namespace qb::programmer::test {
namespace test_device_form_view {
namespace {

using ui::TDeviceFormView;

// Checks where the device form's window sits in the main window and how its Escape hook behaves
// for as long as the window lives. The fixture attaches a programmer link, and its Show builds
// settings, state, the form for the named device and then the window over that form, inside a bare
// host widget. Key presses sent to a control are then compared with the link's abort flag. With
// the form's width of 372, the first case leaves 582 - 167 - 372 = 43 pixels, and half of that
// gives the left edge 21.
TEST(DeviceFormView, PlacementCentresLeftOfThePanelAboveTheStatusBars) {
  EXPECT_EQ(TDeviceFormView::Placement(582, 447, 167, 19), QPoint(21, 12));
  // Too narrow a client area: a negative left edge, halved toward zero.
  EXPECT_EQ(TDeviceFormView::Placement(534, 447, 167, 19), QPoint(-2, 12));
  // The client area is 27 pixels lower and the status bars take one more, so 28 pixels are lost
  // and the top edge moves up by half, from 12 to -2.
  EXPECT_EQ(TDeviceFormView::Placement(582, 420, 167, 20), QPoint(21, -2));
}

// Counts the key presses a widget receives.
class TKeyCounter final : public QObject {
 public:
  int Presses = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++Presses;
    // False lets the event go on to the widget, so counting does not change what the control
    // receives.
    return false;
  }
};

class FormView : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    Attach();
  }
  TDeviceFormView& Show(const char* device) {
    // The window refers to the form and is a child of the host, so it goes first; a host deleted
    // before it would delete the window that view still owns.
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
  void TearDown() override {
    view.reset();
    host.reset();
  }
  std::unique_ptr<QWidget> host;
  std::unique_ptr<TDeviceFormView> view;
};

TEST_F(FormView, EscapeKeyDownSetsTheAbortFlagAndReachesTheFocusedControl) {
  TDeviceFormView& v = Show("ATmega328P");
  auto* list = qobject_cast<QComboBox*>(v.Widget("ComboBox_CKSEL"));
  ASSERT_NE(list, nullptr);
  list->setFocus();
  QApplication::processEvents();
  TKeyCounter counter;
  list->installEventFilter(&counter);
  QTest::keyRelease(list, Qt::Key_Escape);
  QTest::keyClick(list, Qt::Key_A);
  EXPECT_FALSE(link->AbortFlag);
  // The letter typed above has already been counted, so only the difference shows that the hook
  // passes Escape on.
  const int before = counter.Presses;
  QTest::keyPress(list, Qt::Key_Escape);
  EXPECT_TRUE(link->AbortFlag);
  EXPECT_EQ(counter.Presses, before + 1);
  list->removeEventFilter(&counter);
  // Gone with the form.
  link->AbortFlag = false;
  view.reset();
  // The list went with its window, so the key goes to the host that is left; the flag was cleared
  // first, so a hook still at work would show.
  QTest::keyPress(host.get(), Qt::Key_Escape);
  EXPECT_FALSE(link->AbortFlag);
}

TEST_F(FormView, FormsOfTheTableShowTheirSizes) {
  for (const char* device : {"ATtiny2313", "ATtiny12", "ATmega2560"}) {
    TDeviceFormView& v = Show(device);
    EXPECT_EQ(v.pos(), QPoint(21, 12));
    EXPECT_EQ(v.size(), QSize(372, 365));
    EXPECT_EQ(qobject_cast<QLabel*>(v.Widget("Label_CODEsize"))->text().toStdString(),
              static_cast<TDeviceForm*>(current.get())->Label_CODEsize.Caption());
    const char* dir = std::getenv("QB_GRAB_DIR");
    // The result of save is not checked, so a picture that cannot be written does not fail the
    // test.
    host->grab().save(QString::fromStdString(((dir ? std::filesystem::path(dir) : folder) /
                                              (std::string("branwick-") + device + ".png"))
                                                 .string()));
  }
}

}  // namespace
}  // namespace test_device_form_view
}  // namespace qb::programmer::test
