/*
 * Shows the figures of a loaded build on tab pages: usage groups with pies, sortable symbol
 * tables, routine charts and a call tree. The constructor builds the pages empty; SetDBGFile then
 * loads FData, and RefreshAll copies it into the widgets, as does a change of tab. A double click
 * on one of the three routine charts opens its bars in a shared separate window. Groups and
 * Details are addressed by position, so the order in which the constructor appends to them has to
 * match the order in which FillUsage and NodeClicked use them. The current page and the chart
 * window can be saved as BMP pictures in ImageFolder.
 */
#include "ide/debugger-tools/statistics_window.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "compiler/model/symbol_utils.h"
#include "platform/qt/qt_files.h"
#include "platform/qt/qt_file_names.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

// Takes the colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest
// 24 are masked away.
QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
QString Q(const std::string& s) { return platform::AnsiToQString(s); }

// The first index is the sort column that SortTable passes (0 address, 1 name, 2 assembler name, 3
// size), the second is 0 for variables and 1 for functions. A new sortable column needs a row here
// and a wider range check in SortTable.
const char* const kCaptions[4][2] = {
    {"Variables Sorted By Address  <P align=\"center\"></P>", "Functions Sorted By Address  <P align=\"center\"></P>"},
    {"Variables Sorted By Name <P align=\"center\"></P>", "Functions Sorted By Name <P align=\"center\"></P>"},
    {" Variables Sorted By Unique Assembler Name  <P align=\"center\"></P>",
     " Functions Sorted By Unique Assembler Name  <P align=\"center\"></P>"},
    {"Variables Sorted By Size in Bytes <P align=\"center\"></P>", "Functions Sorted By Size in Bytes <P align=\"center\"></P>"}};
const char* const kSortHint =
    "* Click on column header to sort table by Address, Name, Unigue Assembler Name or Size";

// Makes an empty list with one column for each heading. The rows are top-level items, so the tree
// decoration is switched off. The widget's own sorting stays off: a header click only emits
// sectionClicked, and the new order comes from FData.
QTreeWidget* Table(const QStringList& headings) {
  auto* t = new QTreeWidget;
  t->setColumnCount(headings.size());
  t->setHeaderLabels(headings);
  t->setRootIsDecorated(false);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->header()->setSectionsClickable(true);
  return t;
}

// The scroll area takes ownership of the content and stretches it to the viewport, but not below
// the content's minimum size. That is why FillTable and FillCharts set minimum heights: a tall
// table or chart then scrolls instead of being squeezed.
QWidget* Scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidget(content);
  area->setWidgetResizable(true);
  return area;
}

}  // namespace

// ---------------------------------------------------------------- chart

TStatChart::TStatChart(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 160); }

void TStatChart::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDoubleClick) OnDoubleClick();
}

// Works from the outside in: the title takes its height from the top, the footer from the bottom,
// and the rest goes to the pie or the bars. Slices win when both lists are filled, and with
// neither only title and footer appear.
void TStatChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm = p.fontMetrics();
  int top = 4;
  if (!Title.isEmpty()) {
    p.drawText(QRect(0, top, width(), fm.height()), Qt::AlignHCenter, Title);
    top += fm.height() + 4;
  }
  int bottom = height() - 4;
  if (!Footer.isEmpty()) {
    const QStringList lines = Footer.split('\n');
    // The footer grows upwards. In a widget 300 high with a line height of 15, two lines move
    // bottom from 296 to 266, and the first line is drawn from there.
    bottom -= fm.height() * lines.size();
    for (int i = 0; i < lines.size(); ++i) p.drawText(4, bottom + fm.ascent() + i * fm.height(), lines[i]);
  }
  const QRect area(4, top, width() - 8, bottom - top - 4);
  if (!Slices.empty()) {
    // The pie is a square that leaves 120 pixels on its right for the legend. A widget of 320 by
    // 180 without title and footer has an area of 312 by 168, so the side is min(192, 168) = 168.
    const int side = std::min(area.width() - 120, area.height());
    if (side <= 0) return;
    const QRect pie(area.left(), area.top(), side, side);
    // Negative values count as 0 both here and in the spans below, so the sum and the slices
    // agree.
    double sum = 0;
    for (const auto& s : Slices) sum += std::max(0.0, s.Value);
    // QPainter measures angles in sixteenths of a degree, counterclockwise from three o'clock. 90
    // * 16 is therefore twelve o'clock, and the negative spans below run clockwise from there.
    int start = 90 * 16, legend = area.top();
    for (const auto& s : Slices) {
      // A quarter of the sum gives -0.25 * 360 * 16 = -1440. When the sum is 0 the spans are 0,
      // which avoids a division by zero, and the legend is still drawn.
      const int span = sum > 0 ? static_cast<int>(-std::max(0.0, s.Value) / sum * 360 * 16) : 0;
      p.setBrush(Rgb(s.Rgb));
      p.drawPie(pie, start, span);
      start += span;
      p.fillRect(pie.right() + 10, legend + 2, 10, 10, Rgb(s.Rgb));
      p.drawText(pie.right() + 24, legend + fm.ascent(), Q(s.Label + " " + ShareText(s.Value)));
      legend += fm.height() + 2;
    }
    return;
  }
  if (Bars.empty()) return;
  // The range covers the lowest From and the highest To of the bars. Starting high at 1 leaves a
  // usable range when the bars are all empty.
  int64_t low = Bars.front().From, high = 1;
  for (const auto& b : Bars) {
    low = std::min(low, b.From);
    high = std::max(high, b.To);
  }
  // Plain bars are measured from 0 so that their lengths compare directly. Gantt bars start at the
  // lowest From, so routines that lie high in memory still use the full width.
  if (!Gantt) low = 0;
  const int labelWidth = 160;
  // The row height stays fractional so that rounding does not add up: 30 bars in 100 pixels are
  // 3.33 each, which puts the last one at 96, where a whole row height of 3 would put it at 87.
  const double row = static_cast<double>(area.height()) / Bars.size();
  // 160 pixels on the left are kept for the labels and 80 on the right for the marks. In an area
  // 892 wide, 652 remain; Gantt bars from 1000 to 1400 then get 652 / 400 = 1.63 pixels a unit.
  // The lower limit of 1 keeps the divisor above zero.
  const double scale = (area.width() - labelWidth - 80) / static_cast<double>(std::max<int64_t>(1, high - low));
  for (size_t i = 0; i < Bars.size(); ++i) {
    const TChartBar& b = Bars[i];
    const int y = area.top() + static_cast<int>(i * row);
    // With many bars the row height can fall below the gap of 2, so a minimum height, and below a
    // minimum width of 1, keep tiny routines visible.
    const int h = std::max(2, static_cast<int>(row) - 2);
    p.drawText(QRect(area.left(), y, labelWidth - 4, h), Qt::AlignRight | Qt::AlignVCenter, Q(b.Label));
    const int x = area.left() + labelWidth + static_cast<int>((b.From - low) * scale);
    const int w = std::max(1, static_cast<int>((b.To - b.From) * scale));
    p.fillRect(x, y, w, h, QColor(0xFF, 0x00, 0x00));
    p.drawText(x + w + 4, y + h / 2 + fm.ascent() / 2, Q(b.Mark));
  }
}

// ---------------------------------------------------------------- chart window

TChartViewPng::TChartViewPng(QWidget* parent) : QWidget(parent, Qt::Window) {
  // The Qt::Window flag makes this a window of its own although it has a parent; the parent still
  // deletes it.
  setObjectName("ChartViewPng");
  setWindowTitle("View Chart");
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* menu = new QMenuBar(this);
  QAction* print = menu->addAction("Print to file");
  connect(print, &QAction::triggered, this, [this] { PrintToFile(); });
  layout->setMenuBar(menu);
  Chart = new TStatChart(this);
  layout->addWidget(Chart);
  SetLabels();
}

// Reads ProjectName and TimeText, so both have to be set before the call, as RefreshAll does.
void TChartViewPng::SetLabels() {
  Chart->Footer = platform::MessageToQString(ChartFooter(ProjectName, TimeText));  // names a file
  Chart->update();
}

// Copies the bars, so a later refresh of the pages leaves an open chart as it is, apart from the
// footer that SetLabels rewrites. The window title also serves as the file name in PrintToFile, so
// a new caption changes where the picture goes.
void TChartViewPng::ShowChart(const std::vector<TChartBar>& bars, bool gantt, const QString& title,
                              const QString& caption) {
  Chart->Bars = bars;
  // The window's Gantt bars carry the routine's name.
  if (gantt)
    for (TChartBar& b : Chart->Bars) b.Mark = b.Label;
  Chart->Gantt = gantt;
  Chart->Title = title;
  if (!caption.isEmpty()) setWindowTitle(caption);
  Chart->update();
  show();
  raise();
}

// Path parts are joined by plain concatenation, so ImageFolder has to end with a separator. The
// error code overload reports a folder that cannot be made through ec instead of an exception. The
// returned name is the target path and carries no result of the save.
std::string TChartViewPng::PrintToFile() {
  std::error_code ec;
  std::filesystem::create_directories(ImageFolder, ec);
  const std::string file = ImageFolder + windowTitle().toStdString() + ".bmp";
  platform::SaveImageReplacing(grab().toImage(), platform::FileNameToQString(file), "BMP");
  if (OpenFolder) OpenFolder(ImageFolder);
  return file;
}

// ---------------------------------------------------------------- window

TStatsGeneratorAVR::TStatsGeneratorAVR(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("StatsGeneratorAVR");
  setWindowTitle("Statistics");
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QAction* print = menu->addAction("Print Screen");
  connect(print, &QAction::triggered, this, [this] { PrintScreen(); });
  layout->setMenuBar(menu);
  Pages = new QTabWidget(this);
  Pages->setTabPosition(QTabWidget::West);
  layout->addWidget(Pages);
  Footer = new QLabel(this);
  QFont small = Footer->font();
  small.setPointSize(8);
  Footer->setFont(small);
  layout->addWidget(Footer);

  // Builds one usage box and appends its labels and pie to Groups. The index of a group is
  // therefore the order of these calls, which FillUsage depends on.
  auto group = [this](const QString& title, bool data) {
    auto* box = new QGroupBox(title);
    auto* outer = new QHBoxLayout(box);
    // The figures stand at the top left, the pie to their right; a hidden
    // heap row takes no room.
    auto* figures = new QVBoxLayout;
    auto* grid = new QGridLayout;
    figures->addLayout(grid);
    figures->addStretch();
    outer->addLayout(figures, 1);
    TGroup g;
    // Adds one line of the grid and writes the new labels back through value and share. A null
    // share leaves the third column out, as for the total. The caption label is returned because
    // the heap line has to be hidden together with its caption.
    auto row = [grid](int r, const QString& text, QLabel*& value, QLabel** share) {
      auto* label = new QLabel(text);
      grid->addWidget(label, r, 0);
      value = new QLabel;
      grid->addWidget(value, r, 1);
      if (share) {
        *share = new QLabel;
        grid->addWidget(*share, r, 2);
      }
      return label;
    };
    row(0, data ? "Static Used:" : "Used:", g.Used, &g.UsedShare);
    // Groups without a heap line keep HeapLabel null, and FillUsage tests that pointer before it
    // touches Heap or HeapShare.
    if (data) g.HeapLabel = row(1, "Heap reserved:", g.Heap, &g.HeapShare);
    row(2, data ? "Dyn Available:" : "Free:", g.Free, &g.FreeShare);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    grid->addWidget(rule, 3, 0, 1, 3);
    row(4, "Total:", g.Total, nullptr);
    g.Pie = new TStatChart;
    g.Pie->setMinimumSize(320, 180);
    outer->addWidget(g.Pie);
    // The struct is copied with its pointers, so it has to be complete here; a later change to g
    // would not reach Groups. The widgets themselves belong to their Qt parents.
    Groups.push_back(g);
    return box;
  };
  auto usagePage = [&](std::initializer_list<std::pair<QString, bool>> groups) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    for (const auto& [title, data] : groups) v->addWidget(group(title, data));
    v->addStretch();
    return Scrolled(page);
  };
  auto tablePage = [](QTreeWidget* table, QLabel* caption, bool hint) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    if (caption) v->addWidget(caption);
    v->addWidget(table);
    if (hint) v->addWidget(new QLabel(kSortHint));
    return Scrolled(page);
  };

  // This page creates groups 0 and 1, the ROM page group 2 and the summary groups 3 to 5. Moving
  // or adding a usage page shifts these numbers and needs the same change in FillUsage.
  Pages->addTab(usagePage({{"DATA", true}, {"RXDATA", false}}), "RAM Memory Usage");
  VariablesTable = Table({"Address", "Name", "Unique Assembler Name", "Size In Bytes"});
  VariablesTable->setObjectName("VariablesTable");
  VariablesCaption = new QLabel;
  Pages->addTab(tablePage(VariablesTable, VariablesCaption, true), "Variables");
  {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    // The loop variable is a reference to the pointer, so the assignment stores the new table in
    // SfrTables itself.
    for (auto*& t : SfrTables) {
      t = Table({"No", "Address", "Name"});
      h->addWidget(t);
    }
    Pages->addTab(Scrolled(page), "SFR Locations");
  }
  Pages->addTab(usagePage({{"ROM Usage", false}}), "ROM Memory  Usage");
  ConstantsTable = Table({"Address", "Name"});
  Pages->addTab(tablePage(ConstantsTable, nullptr, false), "ROM Memory Constants");
  FunctionsTable = Table({"Address", "Name", "Unique Assembler Name", "Size In Bytes"});
  FunctionsTable->setObjectName("FunctionsTable");
  FunctionsCaption = new QLabel;
  Pages->addTab(tablePage(FunctionsTable, FunctionsCaption, true), "Functions");
  ByName = new TStatChart;
  BySize = new TStatChart;
  ByAddress = new TStatChart;
  ByAddress->Gantt = true;
  Pages->addTab(Scrolled(ByName), "Functions Sorted By Name Chart");
  Pages->addTab(Scrolled(BySize), "Functions Sorted By Size Chart");
  Pages->addTab(Scrolled(ByAddress), "Functions Sorted By Address Chart");
  {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    VirtualStringTree1 = new QTreeWidget;
    VirtualStringTree1->setObjectName("VirtualStringTree1");
    VirtualStringTree1->setHeaderHidden(true);
    left->addWidget(VirtualStringTree1);
    auto* buttons = new QHBoxLayout;
    auto* expand = new QPushButton("Expand All");
    auto* collapse = new QPushButton("Colapse All");
    buttons->addWidget(expand);
    buttons->addWidget(collapse);
    left->addLayout(buttons);
    h->addLayout(left, 1);
    auto* form = new QFormLayout;
    // The fields are appended in label order, and NodeClicked addresses them as 0 to 7. A label
    // put in the middle moves the ones after it.
    for (const char* label : {"Unit:", "Routine Name:", "Real Routine Name:", "Routine Size (bytes):", "Return type:",
                              "Routine Start Address:", "Routine End Address:", "Current Depth:"}) {
      auto* e = new QLineEdit;
      e->setReadOnly(true);
      form->addRow(label, e);
      Details.push_back(e);
    }
    h->addLayout(form, 1);
    connect(expand, &QPushButton::clicked, VirtualStringTree1, &QTreeWidget::expandAll);
    connect(collapse, &QPushButton::clicked, VirtualStringTree1, &QTreeWidget::collapseAll);
    // Also reports a null item when the tree loses its current one, for example while it is
    // cleared; NodeClicked returns on that.
    connect(VirtualStringTree1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { NodeClicked(item); });
    Pages->addTab(page, "Function Tree");
  }
  Pages->addTab(usagePage({{"DATA", true}, {"RXDATA", false}, {"ROM Usage", false}}), "Summary");

  // The table pointer is captured by value, and SortTable compares it with FunctionsTable to tell
  // which of the two was clicked.
  for (QTreeWidget* t : {VariablesTable, FunctionsTable})
    connect(t->header(), &QHeaderView::sectionClicked, this, [this, t](int column) { SortTable(t, column); });
  ChartView = new TChartViewPng(this);
  // The bars are computed at the moment of the double click, so the window gets the data loaded by
  // then and not the data from construction.
  ByName->OnDoubleClick = [this] {
    ChartView->ShowChart(ChartByName(FData.Routines()), false, "Functions sorted by name", "Funtions Sorted By Name");
  };
  BySize->OnDoubleClick = [this] {
    ChartView->ShowChart(ChartBySize(FData.Routines()), false, "Functions sorted by size", "Funtions Sorted By size");
  };
  ByAddress->OnDoubleClick = [this] {
    ChartView->ShowChart(ChartByAddress(FData.Routines()), true, "Functions sorted by address", QString());
  };
  // Connected last on purpose: adding the first page already changes the current tab, and
  // RefreshAll uses the tables, charts and ChartView, which do not exist until this point.
  connect(Pages, &QTabWidget::currentChanged, this, [this] { RefreshAll(); });
}

TStatsGeneratorAVR::~TStatsGeneratorAVR() = default;

// DeviceFileName and UseHeap are inputs of the load and have to be set before the call. Results 0
// and 1 pass without a dialog, while larger ones show FData.Error if a handler is set. The pages
// are refreshed whatever the result, so they follow what FData holds now.
int TStatsGeneratorAVR::SetDBGFile(const std::string& fileName) {
  FDebugFile = fileName;
  const int result = FData.Load(fileName, DeviceFileName, UseHeap);
  if (result > 1 && ShowError) ShowError("Statistics", Q(FData.Error));
  RefreshAll();
  return result;
}

// The chart window keeps its own copies of the project settings, so they are handed over before
// SetLabels composes the footer from them. Changes to the public fields of this window become
// visible with the next call.
void TStatsGeneratorAVR::RefreshAll() {
  ChartView->ProjectName = ProjectName;
  ChartView->TimeText = TimeText;
  ChartView->ImageFolder = ImageFolder;
  ChartView->OpenFolder = OpenFolder;
  ChartView->SetLabels();
  FillUsage();
  FillTables();
  FillCharts();
  LoadCallTree();
  // The name is shortened from the left to 350 pixels, measured in the label's own small font, so
  // the end of a long path with the file name stays readable.
  Footer->setText("Project Name: " +
                  Footer->fontMetrics().elidedText(platform::FileNameToQString(ProjectName), Qt::ElideLeft, 350) + "    Time: " + Q(TimeText));
}

void TStatsGeneratorAVR::FillUsage() {
  // The entries stand in the order of Groups: the two RAM page groups, the ROM page, then the same
  // three again for the summary. A heap of 0 goes to the groups that have no heap line.
  const struct {
    int64_t total, used, heap;
  } figures[] = {{FData.RamTotal, FData.StaticUsed, FData.HeapSize},
                 {FData.RegisterTotal, FData.RegisterUsed, 0},
                 {FData.RomTotal, FData.RomUsed, 0},
                 {FData.RamTotal, FData.StaticUsed, FData.HeapSize},
                 {FData.RegisterTotal, FData.RegisterUsed, 0},
                 {FData.RomTotal, FData.RomUsed, 0}};
  // Bounded by both lengths, so neither a missing group nor an extra one reads past an end.
  for (size_t i = 0; i < Groups.size() && i < 6; ++i) {
    const auto& f = figures[i];
    const TUsageTexts t = UsageTexts(f.total, f.used, f.heap);
    TGroup& g = Groups[i];
    g.Used->setText(Q(t.Used));
    g.UsedShare->setText(Q(t.UsedShare));
    g.Free->setText(Q(t.Free));
    g.FreeShare->setText(Q(t.FreeShare));
    g.Total->setText(Q(t.Total));
    // Caption, value and share are hidden together when the heap is 0, and they return when a
    // later load brings a heap.
    if (g.HeapLabel) {
      const bool heap = f.heap > 0;
      g.HeapLabel->setVisible(heap);
      g.Heap->setVisible(heap);
      g.HeapShare->setVisible(heap);
      g.Heap->setText(Q(t.Heap));
      g.HeapShare->setText(Q(t.HeapShare));
    }
    g.Pie->Slices = UsageSlices(f.total, f.used, f.heap);
    g.Pie->update();
  }
}

// Replaces the rows of a table. Constants have two columns, so the assembler name and the size are
// filled for variables and functions only.
void TStatsGeneratorAVR::FillTable(QTreeWidget* table, const std::vector<const TSymbol*>& rows, bool constants) {
  table->clear();
  for (const TSymbol* s : rows) {
    auto* item = new QTreeWidgetItem(table);
    item->setText(0, Q(StatAddressText(s->Address, !constants)));
    item->setText(1, Q(s->Name));
    if (!constants) {
      item->setText(2, Q(s->AsmName));
      item->setText(3, QString::number(s->Size));
    }
  }
  // A table without rows disappears from its page, heading included, and returns with the first
  // row.
  table->setVisible(!rows.empty());
  // Grows the table with its content so that the page scrolls and not the table: 10 rows ask for
  // 40 + 220 = 260 pixels.
  table->setMinimumHeight(40 + 22 * static_cast<int>(rows.size()));
}

void TStatsGeneratorAVR::FillTables() {
  FillTable(VariablesTable, FData.Variables(), false);
  FillTable(FunctionsTable, FData.Functions(), false);
  FillTable(ConstantsTable, FData.Constants(), true);
  const auto sfrs = FData.Sfrs();
  for (QTreeWidget* t : SfrTables) t->clear();
  for (size_t i = 0; i < sfrs.size(); ++i) {
    // SfrTableOf picks one of the three tables from the position and the total. The tables were
    // cleared before the loop, and the number in the first column runs on from 0 across them.
    auto* item = new QTreeWidgetItem(SfrTables[SfrTableOf(static_cast<int>(i), static_cast<int>(sfrs.size()))]);
    item->setText(0, QString::number(i));
    item->setText(1, Q(StatAddressText(sfrs[i]->Address, true)));
    item->setText(2, Q(sfrs[i]->Name));
  }
}

// Sorts in FData and refills the clicked table with its new caption; the other table takes its
// rows from FData again at the next RefreshAll. A column outside 0 to 3 is treated as 0, which
// also keeps the index into kCaptions in range.
void TStatsGeneratorAVR::SortTable(QTreeWidget* table, int column) {
  if (column < 0 || column > 3) column = 0;
  FData.SortBy(column);
  const bool functions = table == FunctionsTable;
  FillTable(table, functions ? FData.Functions() : FData.Variables(), false);
  (functions ? FunctionsCaption : VariablesCaption)->setText(kCaptions[column][functions ? 1 : 0]);
}

void TStatsGeneratorAVR::FillCharts() {
  const auto routines = FData.Routines();
  const std::string footer = ChartFooter(ProjectName, TimeText);
  const struct {
    TStatChart* chart;
    std::vector<TChartBar> bars;
    const char* title;
  } charts[] = {{ByName, ChartByName(routines), "Functions sorted by name"},
                {BySize, ChartBySize(routines), "Functions sorted by size"},
                {ByAddress, ChartByAddress(routines), "Functions sorted by address"}};
  for (const auto& c : charts) {
    c.chart->Bars = c.bars;
    c.chart->Title = c.title;
    c.chart->Footer = platform::MessageToQString(footer);
    // The height follows the number of bars and is set as a minimum, so the surrounding scroll
    // area scrolls a long chart.
    const TChartSize size = ChartSizeFor(static_cast<int>(c.bars.size()));
    c.chart->setMinimumHeight(size.Chart);
    c.chart->update();
  }
}

// Rebuilds the tree from the call table stored beside the project under ProjectName plus a suffix.
// If that file cannot be read, the return comes before clear(), so the tree keeps its nodes.
void TStatsGeneratorAVR::LoadCallTree() {
  const std::string file = ProjectName + "_callertable.txt";
  std::string text;
  if (!platform::ReadFileBytes(file, text, uint64_t(64) << 20, nullptr)) return;
  std::vector<std::string> lines = platform::SplitLines(text);
  // Drops one empty entry at the end, so that a final line break does not reach BuildCallTree as a
  // line.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  VirtualStringTree1->clear();
  // A std::function, because the lambda has to call itself by name for the children. Constructing
  // an item with its parent appends it there, which keeps the order of the nodes.
  std::function<void(QTreeWidgetItem*, const TCallNode&)> add = [&](QTreeWidgetItem* item, const TCallNode& node) {
    item->setText(0, Q(node.Text));
    for (const TCallNode& child : node.Children) add(new QTreeWidgetItem(item), child);
  };
  for (const TCallNode& root : BuildCallTree(lines)) add(new QTreeWidgetItem(VirtualStringTree1), root);
  VirtualStringTree1->expandAll();
}

// Looks the routine up by the text of the node, so the tree texts have to be in the form
// RoutineOfNode understands. When no routine matches, the fields turn red and read ERROR; the next
// match turns them white again.
void TStatsGeneratorAVR::NodeClicked(QTreeWidgetItem* item) {
  if (!item) return;
  const TSymbol* s = RoutineOfNode(FData.Routines(), item->text(0).toStdString());
  int depth = 0;
  // Counts the ancestors: a root has depth 0, a routine called by a root's child has depth 2.
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
  for (QLineEdit* e : Details) e->setStyleSheet(s ? "background: white" : "background: red");
  if (!s) {
    for (QLineEdit* e : Details) e->setText("ERROR");
    return;
  }
  // Added in 64 bits so that a high address plus the size cannot overflow. The end is the first
  // address after the routine: start 256 and size 32 give 288.
  const int64_t end = static_cast<int64_t>(s->Address) + s->Size;
  Details[0]->setText(s->Owner ? Q(s->Owner->Name) : QString());
  // The field labelled "Routine Name:" takes the assembler name, and "Real Routine Name:" below
  // takes Name.
  Details[1]->setText(Q(s->AsmName));
  Details[2]->setText(Q(s->Name));
  Details[3]->setText(QString::number(s->Size));
  // The type code of the base type is preferred, and the symbol's own code is used when it has
  // none.
  Details[4]->setText(Q(TypeCodeName(s->BaseType ? s->BaseType->TypeCode : s->TypeCode)));
  Details[5]->setText(QString("%1 = %2").arg(s->Address).arg(Q(StatAddressText(s->Address, true))));
  Details[6]->setText(QString("%1 = %2").arg(end).arg(Q(StatAddressText(static_cast<int32_t>(end), true))));
  Details[7]->setText(QString::number(depth));
}

// Saves the current page under its tab caption. As in PrintToFile, ImageFolder has to end with a
// separator, and the returned name is the target path.
std::string TStatsGeneratorAVR::PrintScreen() {
  std::error_code ec;
  std::filesystem::create_directories(ImageFolder, ec);
  QWidget* page = Pages->currentWidget();
  const QString caption = Pages->tabText(Pages->currentIndex());
  QPixmap shot = page->grab();
  // Cuts the picture to the window size less 95 by 45 pixels: a window of 900 by 700 gives at most
  // 805 by 655. The lower limit of 1 matters because copy() takes an empty rectangle to mean the
  // whole picture.
  shot = shot.copy(0, 0, std::max(1, width() - 95), std::max(1, height() - 45));
  const std::string file = ImageFolder + caption.toStdString() + ".bmp";
  platform::SaveImageReplacing(shot.toImage(), platform::FileNameToQString(file), "BMP");
  if (OpenFolder) OpenFolder(ImageFolder);
  return file;
}

}  // namespace qb::ide
