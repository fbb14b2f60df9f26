// The statistics of the last build: memory use with pies, the symbol
// tables, the routine charts, the call tree with the routine details, and
// Print Screen of the page shown.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/debugger-tools/core/statistics.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb::ide {

// One chart: pie slices or horizontal bars (Gantt bars when they do not
// start at 0), a title and a footer, drawn with QPainter.
class TStatChart : public QWidget {
 public:
  explicit TStatChart(QWidget* parent = nullptr);
  QString Title, Footer;
  std::vector<TUsageSlice> Slices;
  std::vector<TChartBar> Bars;
  bool Gantt = false;
  std::function<void()> OnDoubleClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
};

// "View Chart": one routine chart in a window of its own, saved as a
// picture by "Print to file".
class TChartViewPng : public QWidget {
 public:
  explicit TChartViewPng(QWidget* parent = nullptr);
  TStatChart* Chart = nullptr;
  std::string ProjectName, TimeText, ImageFolder;
  std::function<void(const std::string&)> OpenFolder;
  // Writes the chart's footer from the project name and time.
  void SetLabels();
  // Shows the bars; a non-empty caption replaces the window's.
  void ShowChart(const std::vector<TChartBar>& bars, bool gantt, const QString& title, const QString& caption);
  // Saves the window as "<image folder><caption>.bmp" (the folder made when
  // missing); the file name.
  std::string PrintToFile();
};

class TStatsGeneratorAVR : public QWidget {
 public:
  explicit TStatsGeneratorAVR(QWidget* parent = nullptr);
  ~TStatsGeneratorAVR() override;

  std::string DeviceFileName, ProjectName, ImageFolder, TimeText;
  bool UseHeap = false;
  // Opens a folder in the file browser.
  std::function<void(const std::string&)> OpenFolder;
  // Reports a reader's rejection (instruction, reason).
  std::function<void(const QString&, const QString&)> ShowError;

  // Stores the debug file's name and loads it: 0 loaded, 1 missing, else the
  // reader's result.
  int SetDBGFile(const std::string& fileName);
  void RefreshAll();
  TStatistics& Data() { return FData; }
  // Saves the page shown as "<image folder><caption>.bmp"; its file name.
  std::string PrintScreen();

  QTabWidget* Pages = nullptr;
  QTreeWidget *VariablesTable = nullptr, *ConstantsTable = nullptr, *FunctionsTable = nullptr;
  QTreeWidget* SfrTables[3] = {nullptr, nullptr, nullptr};
  QLabel *VariablesCaption = nullptr, *FunctionsCaption = nullptr;
  QTreeWidget* VirtualStringTree1 = nullptr;
  std::vector<QLineEdit*> Details;  // unit, name, real name, size, return type, start, end, depth
  TStatChart *ByName = nullptr, *BySize = nullptr, *ByAddress = nullptr;
  // The usage groups: DATA (twice: RAM page and Summary), RXDATA, ROM.
  struct TGroup {
    QLabel *Used = nullptr, *UsedShare = nullptr, *Heap = nullptr, *HeapShare = nullptr, *Free = nullptr,
           *FreeShare = nullptr, *Total = nullptr, *HeapLabel = nullptr;
    TStatChart* Pie = nullptr;
  };
  std::vector<TGroup> Groups;  // RAM page DATA, RXDATA; ROM page; Summary DATA, RXDATA, ROM
  QLabel* Footer = nullptr;
  TChartViewPng* ChartView = nullptr;

  void LoadCallTree();
  void NodeClicked(QTreeWidgetItem* item);

 private:
  void FillTables();
  void FillTable(QTreeWidget* table, const std::vector<const TSymbol*>& rows, bool constants);
  void SortTable(QTreeWidget* table, int column);
  void FillUsage();
  void FillCharts();
  std::string FDebugFile;
  TStatistics FData;
};

}  // namespace qb::ide
