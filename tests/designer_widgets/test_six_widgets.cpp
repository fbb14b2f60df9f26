// A screen holding one image, check box, radio button, progress bar, circle
// button and rounded button: written as a screen text and read back equal
// (the 18-digit floats included), and painted by the Qt drawer with the
// compiled-in placeholder picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_button_round.h"
#include "designer/widgets/dgr_check_radio.h"
#include "designer/widgets/dgr_circle_button.h"
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/dgr_progress_bar.h"
#include "tests/designer_widgets/widget_test_util.h"

#ifdef QB_DESIGNER_QT
#include <QImage>

#include "designer/diagram/qt/render.h"
#include "designer/widgets/qt/widget_resources.h"

namespace qb::widgets {
namespace test_six_widgets {
namespace {

template <class W>
W& Place(TatDiagram& d, const char* name, double left, double top) {
  auto& w = static_cast<W&>(d.AddControl(std::make_unique<W>()));
  w.Name = name;
  w.Left = left, w.Top = top;
  return w;
}

TEST(WidgetSixOnAScreen, SavedReadBackAndPainted) {
  test::EnsureRegistered();
  InstallWidgetResources();
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    test::TBoardGuard board(ft8xx);
    TatDiagram d;
    auto& image = Place<TDgrImage>(d, "Image1", 10.125, 10);
    image.SetAngle(ft8xx ? 33 : 0);
    image.SetScaleX(0.7);  // a width that is no short decimal
    image.SetRotationCenterLeft(40);
    auto& check = Place<TDgrCheckBox>(d, "CheckBox1", 120, 10);
    check.SetCaption("Check");
    auto& radio = Place<TDgrRadioButton>(d, "RadioButton1", 120, 40);
    radio.SetChecked(false);
    auto& bar = Place<TDgrProgressBar>(d, "ProgressBar1", 10, 120);
    bar.SetPosition(33);
    auto& circle = Place<TDgrCircleButton>(d, "CircleButton1", 200, 100);
    circle.SetRadius(1.0 / 3 * 100);
    auto& round = Place<TDgrButtonRound>(d, "ButtonRound1", 120, 70);
    round.SetCaption("Round");
    // Painting lays every widget out first.
    QImage shot(320, 240, QImage::Format_RGB32);
    RenderDiagram(d, shot);
    EXPECT_EQ(bar.GetCaption(), "33%");
    // The placeholder's grey frame at the image's top-left corner, unturned.
    if (!ft8xx) {
      const QRgb corner = shot.pixel(int(image.Left) + 1, int(image.Top) + 1);
      EXPECT_LE(std::abs(qRed(corner) - qGreen(corner)), 2);
      EXPECT_LT(qRed(corner), 200) << "the placeholder is drawn";
    }
    const std::string text = ComponentToObjectText(d, "\n");
    auto back = ObjectTextToComponent(text, ClassRegistry());
    EXPECT_EQ(ComponentToObjectText(*back, "\n"), text);
    auto& read = dynamic_cast<TatDiagram&>(*back);
    ASSERT_EQ(read.ControlCount(), 6u);
    auto& readImage = dynamic_cast<TDgrImage&>(*read.Controls(0));
    EXPECT_EQ(readImage.Width, image.Width);
    EXPECT_EQ(readImage.GetScaleX(), image.GetScaleX());
    EXPECT_EQ(readImage.GetRotationCenterLeft(), image.GetRotationCenterLeft());
    EXPECT_EQ(dynamic_cast<TDgrCircleButton&>(*read.Controls(4)).GetRadius(), circle.GetRadius());
  }
  SetProgramResourceReader(nullptr);
}

}  // namespace
}  // namespace test_six_widgets
}  // namespace qb::widgets
#endif
