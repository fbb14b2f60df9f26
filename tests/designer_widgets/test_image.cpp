// The image: construction on both kinds of display controller, its scale and
// rotation arithmetic (the numbers the generators place a rotated bitmap
// by), the picture file it loads, its FT8xx tint, saving and reading, and
// the conversion of the older image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "designer/core/picture.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/legacy/dgr_image_old.h"
#include "tests/designer_widgets/widget_test_util.h"

#ifdef QB_DESIGNER_QT
#include <QImage>

#include "designer/widgets/qt/widget_resources.h"
#endif

namespace qb::widgets {
namespace test_image {
namespace {

using test::TBoardGuard;

// A 24-bit BMP of w by h pixels, all one colour (blue, green, red).
std::string SmallBmp(int w, int h) {
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += std::string("\x10\x20\xF0", 3);
    row.resize(size_t(rowBytes), '\0');
    pixels += row;
  }
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  return "BM" + le(54 + uint32_t(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
         le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(pixels.size()), 4) + std::string(16, '\0') + pixels;
}

// The placeholder a test program hands out: a 3 by 2 BMP.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureRegistered();
    SetProgramResourceReader([](const std::string& name, std::string& bytes) {
      bytes = SmallBmp(3, 2);
      return name == "NO_IMAGE";
    });
  }
  void TearDown() override { SetProgramResourceReader(nullptr); }
};

// The ids of a set, as numbers.
std::vector<int> Ids(const TObjectPropertySet& set) {
  std::vector<int> ids;
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) ids.push_back(int(i));
  return ids;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

TEST_F(ImageTest, NewImageOnBothControllers) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TBoardGuard board(ft8xx);
    TDgrImage image;
    EXPECT_EQ(image.Width, 89);
    EXPECT_EQ(image.Height, 89);
    EXPECT_EQ(image.GetOriginalWidth(), 89);
    EXPECT_EQ(image.GetOriginalHeight(), 89);
    EXPECT_EQ(image.GetPicturePath(), "NO_IMAGE.BMP");
    EXPECT_EQ(image.GetPictureName(), "no image");
    EXPECT_EQ(image.GetPictureRatio(), 1);
    EXPECT_EQ(image.Picture, SmallBmp(3, 2));
    EXPECT_EQ(image.GetGraphicWidth(), 3);
    EXPECT_EQ(image.GetGraphicHeight(), 2);
    EXPECT_EQ(image.Tag, 255);
    EXPECT_EQ(image.Color, clSilver);
    EXPECT_TRUE(image.Transparent);
    EXPECT_EQ(image.Pen.Style, psClear);
    EXPECT_EQ(image.FPressColor, TColor(0xE2E2E2));
    EXPECT_TRUE(image.GetImageMatrix().empty());
    EXPECT_EQ(image.GetBlendColor(), ft8xx ? clWhite : clBlack);
    EXPECT_EQ(image.GetToneUp(), ft8xx ? "XYLOPHONE" : "");
    EXPECT_EQ(image.GetSoundPress(), ft8xx ? "None" : "");
    EXPECT_EQ(image.GetVolumeClick(), ft8xx ? 100 : 0);
    for (const auto& handle : image.Handles) EXPECT_EQ(handle.Visible, ft8xx);
    EXPECT_EQ(image.Restrictions, ft8xx ? 0 : (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation));
    // The centre sits in the middle on FT8xx, at the top-left corner else.
    EXPECT_EQ(image.GetRotationCenterLeft(), ft8xx ? 44 : 0);  // 44.5, halves to even
    EXPECT_EQ(ObjTypeOfControl(&image), qb::designer::_otImage);
    image.SetStatic(true);
    EXPECT_EQ(ObjTypeOfControl(&image), qb::designer::_otStaticImage);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrImage", image).empty());
  }
}

// The rows the inspector shows, by the numbers of its identifiers: name 0,
// left 1, top 2, visible 32, active 33, opacity 34, the handlers 54..57,
// picture path 62, static 65, tag 91, the sounds 98..113; on FT8xx the
// angle, scales, centre and blend colour 35..40, else the ratio 64.
TEST_F(ImageTest, InspectorRows) {
  const std::vector<int> always = Join(Join({0, 1, 2, 32, 33, 34, 62, 65, 91}, Range(54, 57)), Range(98, 113));
  TBoardGuard board(false);
  TDgrImage other;
  EXPECT_EQ(Ids(other.GetPropertySet()), Join(always, {64}));
  EXPECT_EQ(Ids(other.GetPropertySet()).size(), 30u);
  board.SetFT8xx(true);
  TDgrImage ft8xx;
  EXPECT_EQ(Ids(ft8xx.GetPropertySet()), Join(always, Range(35, 40)));
  EXPECT_EQ(qb::designer::_opPictureRatio, 64);
  EXPECT_EQ(qb::designer::_opBlendColor, 40);
}

TEST_F(ImageTest, ScaleFollowsTheOriginalSize) {
  TDgrImage image;
  image.SetOriginalWidth(40);
  image.SetOriginalHeight(30);
  EXPECT_EQ(image.Width, 89);  // storing the original size resizes nothing
  image.SetPictureRatio(2);
  EXPECT_EQ(image.GetPictureRatio(), 2);
  EXPECT_EQ(image.Width, 80);
  EXPECT_EQ(image.Height, 60);
  EXPECT_EQ(image.GetScaleX(), 2);
  image.SetScaleY(0.5);
  EXPECT_EQ(image.Height, 15);
  image.StorePictureRatio(5);
  EXPECT_EQ(image.Width, 80);
  // Without an original size the scale reads 1 and setting it keeps the size.
  image.SetOriginalWidth(0);
  EXPECT_EQ(image.GetScaleX(), 1);
  image.SetScaleX(3);
  EXPECT_EQ(image.Width, 80);
  image.SetPictureRatio(4);
  EXPECT_EQ(image.Width, 80);
  EXPECT_EQ(image.Height, 120);
}

// GetRotatedLeft/Top and the absolute rotation centre for blocks given by
// their rectangle, relative centre and angle.
TEST_F(ImageTest, RotatedPositionAndRotationCentre) {
  struct Case {
    double left, top, w, h, px, py, angle;
    double rotatedLeft, rotatedTop;
    int centreLeft, centreTop;
  } cases[] = {
      {0, 0, 100, 100, 0, 0, 90, 100, 0, 100, 0},     // centre (0, 0) turns to (100, 0)
      {0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0},          // no angle: Left and Top
      {20, 30, 60, 40, 50, 50, 37, 20, 30, 50, 50},   // centre in the middle: Left and Top
      {20, 30, 60, 40, 50, 50, -123, 20, 30, 50, 50},
      {0, 0, 100, 50, 100, 0, 180, -100, 50, 0, 50},  // top-right corner turned half round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TDgrImage image;
    image.Left = c.left, image.Top = c.top, image.Width = c.w, image.Height = c.h;
    image.RotationCenterLeft = c.px, image.RotationCenterTop = c.py;
    image.Angle = c.angle;
    EXPECT_NEAR(image.GetRotatedLeft(), c.rotatedLeft, 1e-9);
    EXPECT_NEAR(image.GetRotatedTop(), c.rotatedTop, 1e-9);
    EXPECT_EQ(image.GetRotationCenterLeft(), c.centreLeft);
    EXPECT_EQ(image.GetRotationCenterTop(), c.centreTop);
  }
  // Angle 0 gives Left and Top exactly, whatever the centre.
  TDgrImage image;
  image.Left = 0.1, image.Top = 0.7;
  image.RotationCenterLeft = 33;
  EXPECT_EQ(image.GetRotatedLeft(), 0.1);
  EXPECT_EQ(image.GetRotatedTop(), 0.7);
  double x = 0, y = 0;
  image.GetCenter(x, y);
  EXPECT_DOUBLE_EQ(x, 44.6);
  EXPECT_DOUBLE_EQ(y, 45.2);
}

// Setting the absolute centre moves it by whole pixels, on a turned block
// too, and the angle reads rounded.
TEST_F(ImageTest, SettingTheRotationCentre) {
  TDgrImage image;
  image.Left = 0, image.Top = 0, image.Width = 100, image.Height = 100;
  image.RotationCenterLeft = image.RotationCenterTop = 0;
  image.SetAngle(90);
  ASSERT_EQ(image.GetRotationCenterLeft(), 100);
  image.SetRotationCenterLeft(60);
  EXPECT_EQ(image.GetRotationCenterLeft(), 60);
  EXPECT_EQ(image.GetRotationCenterTop(), 0);
  image.SetRotationCenterTop(25);
  EXPECT_EQ(image.GetRotationCenterLeft(), 60);
  EXPECT_EQ(image.GetRotationCenterTop(), 25);
  // (60, 25) turned back by 90 degrees about the middle is (25, 40).
  EXPECT_NEAR(image.RotationCenterLeft, 25, 1e-9);
  EXPECT_NEAR(image.RotationCenterTop, 40, 1e-9);
  image.Angle = 12.5;
  EXPECT_EQ(image.GetAngle(), 12);
}

// A picture file: a BMP loads (the block shows its bytes, the capability
// gives its size); a missing or damaged one fails naming the file, with the
// path stored and the picture kept.
TEST_F(ImageTest, LoadsPictureFiles) {
  const auto dir = std::filesystem::temp_directory_path() / ("qb_image_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "face.bmp").string(), damaged = (dir / "broken.bmp").string();
  std::ofstream(good, std::ios::binary) << SmallBmp(7, 5);
  std::ofstream(damaged, std::ios::binary) << SmallBmp(7, 5).substr(0, 40);
  TDgrImage image;
  image.SetPicturePath(good);
  EXPECT_EQ(image.GetPicturePath(), good);
  EXPECT_EQ(image.Picture, SmallBmp(7, 5));
  EXPECT_EQ(image.GetGraphicWidth(), 7);
  EXPECT_EQ(image.GetGraphicHeight(), 5);
  EXPECT_EQ(image.Width, 89);  // the block keeps its size
  for (const std::string& bad : {damaged, (dir / "missing.bmp").string()}) {
    SCOPED_TRACE(bad);
    try {
      image.SetPicturePath(bad);
      FAIL() << "no error";
    } catch (const EPictureError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(image.GetPicturePath(), bad);
    EXPECT_EQ(image.Picture, SmallBmp(7, 5));
    EXPECT_EQ(image.GetGraphicWidth(), 7);
  }
  image.SetPictureName(std::string(300, 'n'));
  EXPECT_EQ(image.GetPictureName().size(), 255u);
  std::filesystem::remove_all(dir);
}

// The FT8xx tint: a white blend colour draws nothing over the picture; any
// other lies over it at transparency 50 (Transparency 0) to 100.
TEST_F(ImageTest, BlendColourTintOnFT8xx) {
  struct Case {
    bool ft8xx;
    TColor blend;
    int transparency;
    bool tinted;
    int tintTransparency;
  } cases[] = {
      {true, clWhite, 0, false, 0}, {true, 0x0000FF, 0, true, 50}, {true, 0x0000FF, 100, true, 100},
      {true, 0x00FF00, 31, true, 65}, {false, 0x0000FF, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ft8xx << " " << c.blend << " " << c.transparency);
    TBoardGuard board(c.ft8xx);
    TDgrImage image;
    image.Left = 10, image.Top = 20, image.Width = 40, image.Height = 30;
    image.SetBlendColor(c.blend);
    image.Transparency = c.transparency;
    TRecordingDrawer drawer;
    FixedWidthMeasurer measurer(7, 13);
    TDrawContext context{drawer, measurer};
    image.PaintBlock(context);
    const auto& calls = drawer.Calls();
    const auto picture = std::find_if(calls.begin(), calls.end(), [](const TDrawCall& d) { return d.Op == "Picture"; });
    ASSERT_NE(picture, calls.end());
    EXPECT_EQ(picture->Args, (std::vector<double>{10, 20, 50, 50}));
    std::vector<TDrawCall> after(picture + 1, calls.end());
    const bool pathAfter = std::any_of(after.begin(), after.end(), [](const TDrawCall& d) { return d.Op == "Path"; });
    EXPECT_EQ(pathAfter, c.tinted);
    if (c.tinted) {
      EXPECT_EQ(drawer.Brush().Color, c.blend);
      EXPECT_EQ(drawer.Brush().Transparency, c.tintTransparency);
      EXPECT_EQ(after.back().Args, (std::vector<double>{10, 20, 50, 20, 50, 50, 10, 50}));
    } else if (c.ft8xx) {
      EXPECT_EQ(drawer.Brush().Transparency, 100);
    }
  }
}

// The stored rows in their order, and a changed image read back equal.
TEST_F(ImageTest, SavedAndReadBack) {
  TBoardGuard board(true);
  TDgrImage image;
  image.Name = "Image1";
  image.Left = 12.25, image.Top = 7;
  image.SetOriginalWidth(40);
  image.SetOriginalHeight(32);
  image.SetScaleX(1.5);
  image.SetScaleY(0.75);
  image.SetAngle(30);
  image.SetRotationCenterLeft(20);
  image.SetBlendColor(0x123456);
  image.SetOnClick("Image1Click");
  image.SetVisible(false);
  image.Ratio = 3;
  image.SetPictureWidth(320);
  const std::vector<std::string> rows = test::RowNames(image);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Tag", "Left", "Top", "Width", "Height", "Picture", "Layer", "Visible", "Active", "OnClick",
                      "PictureName", "ColorTo", "PressColor", "PressColorTo", "Ratio", "PicturePath", "Static_",
                      "PictureWidth", "PictureHeight", "ToneUp", "ToneDown", "TonePress", "ToneClick", "PitchUp",
                      "PitchDown", "PitchClick", "PitchPress", "VolumeUp", "VolumeDown", "VolumeClick", "VolumePress",
                      "SoundUp", "SoundDown", "SoundClick", "SoundPress", "BlendColor", "OriginalWidth",
                      "OriginalHeight", "Angle", "RotationCenterLeft", "RotationCenterTop", "PictureRatio",
                      "Transparent", "Transparency", "ScaleX", "ScaleY"}));
  const std::string text = ComponentToObjectText(image, "\n");
  auto back = ObjectTextToComponent(text, ClassRegistry());
  auto& read = dynamic_cast<TDgrImage&>(*back);
  EXPECT_EQ(ComponentToObjectText(read, "\n"), text);
  EXPECT_EQ(read.Width, 60);
  EXPECT_EQ(read.Height, 24);
  EXPECT_EQ(read.GetRotationCenterLeft(), 20);
  EXPECT_EQ(read.GetBlendColor(), TColor(0x123456));
  EXPECT_FALSE(read.GetVisible());
  EXPECT_EQ(read.Picture, image.Picture);
}

// The older image converts by its mapping; the picture ratio comes from its
// shadow's transparency.
TEST_F(ImageTest, ConvertsTheOlderImage) {
  TBoardGuard board(false);
  TDgrImageOld old;
  EXPECT_EQ(old.GetPicturePath(), "");
  EXPECT_EQ(old.GetPictureRatio(), 1);
  EXPECT_TRUE(CheckCapabilityMatrix("TDgrImageOld", old).empty());
  old.Name = "Image7";
  old.Left = 5, old.Top = 6, old.Width = 70, old.Height = 80;
  old.Shadow.Transparency = 3;
  old.Shadow.VOffset = 0;
  old.Shadow.Color = 0x00FF00;
  old.FPictureName = "logo";
  old.FPicturePath = "logo.bmp";
  old.Angle = 45;
  old.RotationCenterLeft = 20;
  old.FOriginalWidth = 35;
  old.FBlendColor = 0x0000FF;
  old.Picture = "picture bytes";
  old.Static_ = true;
  old.SoundUp = "Start";
  old.SoundDown = "Pause";
  old.OnPress = "Pressed";
  old.Hint = "a hint";
  old.SetActive(false);
  TDgrImage image;
  image.Assign(old);
  EXPECT_EQ(image.Name, "Image7");
  EXPECT_EQ(image.GetPictureRatio(), 3);
  EXPECT_EQ(std::vector<double>({image.Left, image.Top, image.Width, image.Height}),
            (std::vector<double>{5, 6, 70, 80}));
  EXPECT_FALSE(image.GetVisible());
  EXPECT_FALSE(image.GetActive());
  EXPECT_EQ(image.FPressColor, TColor(0x00FF00));
  EXPECT_EQ(image.GetPictureName(), "logo");
  EXPECT_EQ(image.GetPicturePath(), "logo.bmp");
  EXPECT_EQ(image.Angle, 45);
  EXPECT_EQ(image.RotationCenterLeft, 20);
  EXPECT_EQ(image.GetOriginalWidth(), 35);
  EXPECT_EQ(image.GetBlendColor(), TColor(0x0000FF));
  EXPECT_EQ(image.Picture, "picture bytes");
  EXPECT_TRUE(image.GetStatic());
  EXPECT_EQ(image.GetSoundUp(), "Play");
  EXPECT_EQ(image.GetSoundDown(), "None");
  EXPECT_EQ(image.GetOnPress(), "Pressed");
  EXPECT_EQ(image.Hint, "a hint");
  // Anything else is refused.
  TDgrImage other;
  try {
    image.Assign(other);
    FAIL() << "assigned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrImage to a TDgrImage");
  }
  // Through the import road, from an older screen text.
  TatDiagram scratch, screen;
  auto again = std::make_unique<TDgrImageOld>();
  again->Shadow.Transparency = 2;
  scratch.AddControl(std::move(again));
  EXPECT_TRUE(ConvertLegacyBlocks(scratch, screen, 5).empty());
  ASSERT_EQ(screen.ControlCount(), 1u);
  EXPECT_EQ(dynamic_cast<TDgrImage&>(*screen.Controls(0)).GetPictureRatio(), 2);
}

// Without the placeholder picture no image is made.
TEST(ImageResource, NoPlaceholderNoImage) {
  SetProgramResourceReader(nullptr);
  EXPECT_THROW(TDgrImage(), EResNotFound);
#ifdef QB_DESIGNER_QT
  // The compiled-in placeholder is a BMP that Qt's own reader decodes to the
  // size our reader gives.
  InstallWidgetResources();
  TDgrImage image;
  QImage qt;
  ASSERT_TRUE(qt.loadFromData(reinterpret_cast<const uchar*>(image.Picture.data()), int(image.Picture.size()), "BMP"));
  EXPECT_EQ(qt.width(), image.GetGraphicWidth());
  EXPECT_EQ(qt.height(), image.GetGraphicHeight());
  EXPECT_GT(qt.width(), 8);
  SetProgramResourceReader(nullptr);
#endif
}

}  // namespace
}  // namespace test_image
}  // namespace qb::widgets
