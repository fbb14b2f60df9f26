// The editor view's painting: full repaints and page scrolls, offscreen, of
// a 100,000-line BASIC text with about 10,000 fold regions (nested, a third
// of them collapsed), highlighted by the BASIC highlighter. One repaint
// should take well under 16 ms; the cost follows the visible rows, not the
// number of regions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compiler/frontend/scanner.h"
#include "ide/editor/view/syn_edit_view.h"

namespace {

using namespace qb::ide::editor;

constexpr int kLines = 100000;

std::string Text() {
  std::string text;
  for (int i = 1; i <= kLines; ++i) {
    switch (i % 10) {
      case 1:
        text += "Sub Routine" + std::to_string(i) + "()";
        break;
      case 2:
        text += "  For count = 1 To " + std::to_string(i);
        break;
      case 3:
        text += "    If count > 5 Then";
        break;
      case 4:
        text += "      PORTB = PORTB Xor 1 ' toggle the LED";
        break;
      case 5:
        text += "    End If";
        break;
      case 6:
        text += "  Next";
        break;
      case 7:
        text += "  Print \"line " + std::to_string(i) + "\"";
        break;
      case 8:
        text += "End Sub";
        break;
      default:
        text += "";
        break;
    }
    text += "\r\n";
  }
  return text;
}

struct TBench {
  std::unique_ptr<TSynEdit> ed = std::make_unique<TSynEdit>();
  qb::TSynVBSyn highlighter;
  std::vector<std::unique_ptr<TFoldRegion>> regions;
  QImage image;

  TBench() {
    ed->resize(1000, 800);
    ed->show();
    QApplication::processEvents();
    ed->Lines().SetText(Text());
    ed->SetHighlighter(&highlighter);
    // A Sub region per block of ten lines (every third collapsed), and in
    // every hundredth block the For and If regions nested in it: about
    // 10,200 regions.
    TFoldRegions list;
    for (int base = 0, block = 0; base + 8 <= kLines; base += 10, ++block) {
      auto add = [&](int start, int end, bool collapsed) {
        auto r = std::make_unique<TFoldRegion>();
        r->StartLine = base + start;
        r->EndLine = base + end;
        r->StartColumn = 1;
        r->EndColumn = 1;
        r->Collapsed = collapsed;
        list.push_back(r.get());
        regions.push_back(std::move(r));
      };
      add(1, 8, block % 3 == 0);
      if (block % 100 == 1) {
        add(2, 6, false);
        add(3, 5, false);
      }
    }
    ed->AttachFoldRegions(list, {});
    image = QImage(ed->viewport()->size(), QImage::Format_RGB32);
  }
  ~TBench() {
    ed->DetachFoldRegions();
    ed->SetHighlighter(nullptr);
  }

  void Paint() {
    QPainter p(&image);
    ed->PaintTo(p, image.rect());
  }
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

void BM_FullRepaint(benchmark::State& state) {
  TBench& b = Bench();
  b.ed->SetTopLine(state.range(0) == 0 ? 1 : b.ed->GetDisplayLineCount() / 2);
  for (auto _ : state) b.Paint();
  state.counters["regions"] = static_cast<double>(b.regions.size());
  state.counters["rows"] = b.ed->VisibleRows();
}

void BM_PageScroll(benchmark::State& state) {
  TBench& b = Bench();
  b.ed->SetTopLine(1);
  for (auto _ : state) {
    int next = b.ed->TopLine() + b.ed->VisibleRows();
    if (next > b.ed->GetDisplayLineCount() - b.ed->VisibleRows()) next = 1;
    b.ed->SetTopLine(next);
    b.Paint();
  }
}

BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
