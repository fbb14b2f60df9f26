// The RAM window: the simulated data memory as a hexadecimal dump, 16 bytes
// a row with a character column. The bytes the last step or run changed are
// red, and any byte can be overwritten in place. Only visible cells are
// drawn, and nothing is read or drawn while a run is in progress.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>

class QTableView;
class QTabWidget;

namespace qb {
class TAbstractDebuger;
}

namespace qb::ide {

// Rows: one per 16 bytes; columns: the 16 bytes and the characters. The
// row address and the column headings are the headers.
class TRamGridModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void Bind(TAbstractDebuger* sim);
  TAbstractDebuger* Simulator() const { return FSim; }
  bool Live = true;
  // After a written byte (address, value).
  std::function<void(int32_t, int32_t)> OnRefresh;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void Changed();

 private:
  TAbstractDebuger* FSim = nullptr;
  int FRows = 0;
};

class TfrmWatchRAM : public QWidget {
 public:
  explicit TfrmWatchRAM(QWidget* parent = nullptr);
  QTabWidget* Pages = nullptr;
  QTableView* JvStringGrid_Ram = nullptr;
  TRamGridModel* Model() const { return FModel; }

  // Binds the simulator; the grid gets a row per 16 bytes of its data
  // memory.
  void SetDebugger(TAbstractDebuger* sim);
  void ResetPages();
  void SuspendHistory();
  void ResumeHistory();
  // Draw the grid now (when visible).
  void RefreshRamGrid();
  void RepaintRamGrid() { RefreshRamGrid(); }
  void SetOnRefresh(std::function<void(int32_t, int32_t)> handler);
  // Cells drawn since the window was made (the drawing is counted).
  int PaintedCells() const { return FPainted; }

 private:
  friend class TRamCellDelegate;
  TRamGridModel* FModel = nullptr;
  int FPainted = 0;
};

}  // namespace qb::ide
