// Whole-file writes from the window side: Qt's names and bytes reach the
// replace-whole write unchanged, and a failure says why.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <filesystem>

#include "platform/paths.h"
#include "platform/qt/qt_files.h"
#include "devkit/scratch.h"

namespace qb::platform {
namespace test_qt_files {
namespace {

TEST(QtFiles, BytesAndImagesAreWrittenWholeUnderTheirOwnNames) {
  const std::filesystem::path dir = qb::test::ScratchFolder("qtfiles");
  // The name's bytes are the ones the window shows decoded.
  const QByteArray raw = QByteArray::fromStdString(dir.string()) + "/caf\xc3\xa9 1.bin";
  const QString name = QFile::decodeName(raw);
  const QByteArray bytes("\x00\x01line\r\n\xff", 9);
  QString error;
  ASSERT_TRUE(WriteBytesReplacing(name, bytes, &error)) << error.toStdString();
  std::string back;
  ASSERT_TRUE(ReadFileBytes(raw.toStdString(), back));
  EXPECT_EQ(back, bytes.toStdString());

  EXPECT_FALSE(WriteBytesReplacing(QFile::decodeName(raw + "/below"), bytes, &error));
  EXPECT_FALSE(error.isEmpty());

  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString png = QString::fromStdString((dir / "shot.png").string());
  ASSERT_TRUE(SaveImageReplacing(image, png, "PNG", &error)) << error.toStdString();
  QImage read(png);
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.size(), QSize(3, 2));
  EXPECT_EQ(read.pixel(2, 1), QColor(Qt::red).rgb());
  EXPECT_FALSE(SaveImageReplacing(QImage(), png, "PNG", &error));
  EXPECT_TRUE(QImage(png).pixel(0, 0) == QColor(Qt::red).rgb()) << "a failed save keeps the old picture";
}

}  // namespace
}  // namespace test_qt_files
}  // namespace qb::platform
