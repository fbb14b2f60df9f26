/*
 * Shows one picture file in a window, reduced to fit but not enlarged. ShowImage replaces FPicture
 * and FFileName, and Fit draws from FPicture after each load and each resize, so scaling starts
 * from the full-size picture and repeated resizing loses no quality.
 */
#include "ide/shell/project_panel/image_preview.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "platform/paths.h"

namespace qb::ide {

TImagePrev::TImagePrev(QWidget* parent) : QWidget(parent) {
  setObjectName("ImagePrev");
  setWindowTitle("Image Preview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Image = new QLabel(this);
  Image->setObjectName("Image");
  Image->setAlignment(Qt::AlignCenter);
  // Without an explicit minimum, a label with a pixmap asks for the pixmap's size, and the window
  // could not shrink below it.
  Image->setMinimumSize(1, 1);
  layout->addWidget(Image);
}

void TImagePrev::ShowImage(const std::string& fileName) {
  FPicture = QPixmap();
  FFileName.clear();
  std::string bytes;
  // A picture is read through the one read helper with a bound far above
  // any picture a project shows.
  if (!fileName.empty() && platform::ReadFileBytes(fileName, bytes, uint64_t(64) << 20, nullptr) &&
      FPicture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size())))
    FFileName = fileName;
  Fit();
}

void TImagePrev::ClearImage() { ShowImage(""); }

void TImagePrev::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Fit();
}

void TImagePrev::Fit() {
  if (FPicture.isNull()) {
    Image->clear();
    return;
  }
  QSize room = Image->size();
  bool fits = FPicture.width() <= room.width() && FPicture.height() <= room.height();
  // An 800x600 picture in a 400x400 label becomes 400x300.
  Image->setPixmap(fits ? FPicture : FPicture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace qb::ide
