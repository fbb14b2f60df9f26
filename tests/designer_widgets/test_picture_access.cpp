// The picture the image widgets hold, through the image capability: the
// picture object and its bitmap are the picture drawn and stored (also
// after the block is read back from its text), and a picture given is
// copied in whole.
#include <gtest/gtest.h>

#include "designer/core/picture.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_ft_screen_saver.h"
#include "designer/widgets/dgr_image.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_picture_access {
namespace {

using test::TBoardGuard;

// A 24-bit BMP of w by h pixels, all one colour (bytes blue, green, red).
std::string Bmp(int w, int h, char blue) {
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += std::string{blue, '\x20', '\x30'};
    row.resize(size_t(rowBytes), '\0');
    pixels += row;
  }
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  return "BM" + le(54 + uint32_t(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
         le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(pixels.size()), 4) +
         std::string(16, '\0') + pixels;
}

class PictureAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureRegistered();
    SetProgramResourceReader([](const std::string& name, std::string& bytes) {
      bytes = Bmp(3, 2, '\x10');
      return name == "NO_IMAGE";
    });
  }
  void TearDown() override { SetProgramResourceReader(nullptr); }
};

template <class W>
void CheckPictureAccess(const char* className) {
  SCOPED_TRACE(className);
  W widget;
  widget.Name = "Picture1";
  IOvImageProperties& image = widget;
  // A new widget: the placeholder, bytes and pixels (colour values hold
  // red in the low byte).
  ASSERT_NE(image.GetPicture(), nullptr);
  ASSERT_NE(image.GetBitmap(), nullptr);
  EXPECT_EQ(image.GetPicture()->FileBytes, Bmp(3, 2, '\x10'));
  EXPECT_EQ(image.GetBitmap()->Width, 3);
  EXPECT_EQ(image.GetBitmap()->Height, 2);
  EXPECT_EQ(image.GetBitmap()->Pixel(2, 1), 0x102030u);

  // A picture given is the one drawn and stored, with its size.
  qb::designer::TPicture given;
  given.FileBytes = Bmp(7, 5, '\x40');
  ASSERT_TRUE(qb::designer::DecodeBmp(given.FileBytes, given.Bitmap));
  image.SetPicture(given);
  EXPECT_EQ(widget.Picture, given.FileBytes);
  EXPECT_EQ(image.GetPicture()->FileBytes, given.FileBytes);
  EXPECT_EQ(image.GetBitmap()->Width, 7);
  EXPECT_EQ(image.GetGraphicWidth(), 7);
  EXPECT_EQ(image.GetGraphicHeight(), 5);

  // Read back from its text: the picture stored, not the placeholder a new
  // block starts with.
  auto back = ObjectTextToComponent(ComponentToObjectText(widget), ClassRegistry());
  auto* read = dynamic_cast<W*>(back.get());
  ASSERT_NE(read, nullptr);
  IOvImageProperties& readImage = *read;
  EXPECT_EQ(readImage.GetPicture()->FileBytes, given.FileBytes);
  EXPECT_EQ(readImage.GetBitmap()->Width, 7);
  EXPECT_EQ(readImage.GetBitmap()->Pixel(6, 4), 0x402030u);
  EXPECT_EQ(readImage.GetGraphicHeight(), 5);

  // Bytes that are no picture give an empty bitmap, never a fault.
  read->Picture = "BM" + std::string(10, '\x7F');
  EXPECT_EQ(readImage.GetBitmap()->Width, 0);
  EXPECT_TRUE(readImage.GetBitmap()->Pixels.empty());
  EXPECT_EQ(readImage.GetPicture()->FileBytes, read->Picture);
}

TEST_F(PictureAccess, GettersGiveThePictureHeldAndSetPictureCopiesOne) {
  TBoardGuard board(true);
  CheckPictureAccess<TDgrImage>("TDgrImage");
  CheckPictureAccess<TDgrEveScreenSaver>("TDgrEveScreenSaver");
  board.SetFT8xx(false);
  CheckPictureAccess<TDgrImage>("TDgrImage on another controller");
}

}  // namespace
}  // namespace test_picture_access
}  // namespace qb::widgets
