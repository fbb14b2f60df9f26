// The memory dump windows: the program memory as a read-only dump of 8
// bytes per line, and the EEPROM as a grid of 16 bytes per row whose bytes
// are edited one at a time. Both stay on top, close on Esc and can erase or
// randomize their buffer through the current device form.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "programmer/core/buffers/dumps.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace qb::programmer::ui {

class TCodePaintBox;

class TForm_CODE final : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_CODE(QWidget* parent = nullptr);

  // The buffer and the device's CODE size, set before the window is shown.
  void SetBuffer(const std::uint8_t* buffer, std::uint32_t size);
  void RefreshView();
  int LinesPerPage() const { return linesPerPage_; }
  const TCodeDumpScroll& Scroll() const { return scroll_; }
  // The texts of the painted lines.
  QStringList VisibleLines() const;

  QLabel* SizeText = nullptr;
  QPushButton* Button_Erase = nullptr;
  QPushButton* Button_Randomize = nullptr;
  QScrollBar* ScrollBar_V = nullptr;
  std::function<void()> OnErase, OnRandomize, OnClosed;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  friend class TCodePaintBox;
  void SetUp();

  TCodePaintBox* paintBox_ = nullptr;
  const std::uint8_t* buffer_ = nullptr;
  std::uint32_t size_ = 0;
  int linesPerPage_ = 32;
  TCodeDumpScroll scroll_;
  bool firstActivation_ = true;
};

class TForm_DATA final : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_DATA(QWidget* parent = nullptr);

  void SetBuffer(std::uint8_t* buffer, std::uint32_t size);
  void RefreshView();
  int Rows() const;

  QLabel* SizeText = nullptr;
  QLabel* AdrLabel = nullptr;
  QLineEdit* HexEdit = nullptr;
  QPushButton* Button_Erase = nullptr;
  QPushButton* Button_Randomize = nullptr;
  QTableWidget* DataGrid = nullptr;
  std::function<void()> OnErase, OnRandomize, OnClosed;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUp();
  void CellSelected(int row, int column);
  void HexEditChanged(const QString& text);
  void LeaveHexEdit();
  void ShowCellInEditor();

  std::uint8_t* buffer_ = nullptr;
  std::uint32_t size_ = 0;
  bool firstActivation_ = true;
};

}  // namespace qb::programmer::ui
