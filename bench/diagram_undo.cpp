// Undo snapshots of a screen of 500 blocks (rectangles, ellipses and text
// blocks with captions): the time of one step (the screen written as object
// text after a block moved), of undoing and redoing it (the text read back
// into the screen), and the memory each step keeps. Milliseconds per step
// of processor time (median and worst); target 20 for the median.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

#include "designer/diagram/diagram.h"
#include "designer/diagram/ov_diagram.h"

using namespace qb::diagram;

namespace {

void Fill(TatDiagram& d) {
  for (int i = 0; i < 500; ++i) {
    std::unique_ptr<TCustomDiagramBlock> b;
    if (i % 3 == 2) {
      auto text = std::make_unique<TTextBlock>();
      text->Strings.Strings = {"Label " + std::to_string(i)};
      b = std::move(text);
    } else {
      b = std::make_unique<TCustomDiagramBlock>();
      b->Shape = i % 3 == 0 ? bsRectangle : bsEllipse;
      b->AddTextCell().Text = "B" + std::to_string(i);
    }
    b->Name = "Block" + std::to_string(i + 1);
    b->Left = (i % 25) * 32 + 5, b->Top = (i / 25) * 24 + 5;
    b->Width = 28, b->Height = 20;
    b->Color = 0x102030 * (i % 7 + 1) & 0xFFFFFF;
    if (i % 3 == 1) b->Angle = 15;
    d.AddControl(std::move(b));
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The thread's processor time in milliseconds: on a loaded machine the
// wall clock also counts the time other programs ran.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main() {
  RegisterScreenClass();
  TOvDiagram screen;
  Fill(screen);
  TDiagramUndoStack& stack = screen.UndoStack();
  stack.Clear();
  screen.PushUndoStack();
  const size_t before = stack.Bytes();
  constexpr int kSteps = 50;
  std::vector<double> push, undo, redo;
  for (int i = 0; i < kSteps; ++i) {
    TCustomDiagramBlock* b = screen.Controls(size_t(i * 7) % screen.ControlCount());
    b->Left += 1;
    const double t0 = CpuMs();
    screen.PushUndoStack("Move");
    push.push_back(CpuMs() - t0);
  }
  const double perStepBytes = double(stack.Bytes() - before) / kSteps;
  for (int i = 0; i < kSteps; ++i) {
    const double t0 = CpuMs();
    if (!stack.Undo(screen)) return 1;
    undo.push_back(CpuMs() - t0);
  }
  for (int i = 0; i < kSteps; ++i) {
    const double t0 = CpuMs();
    if (!stack.Redo(screen)) return 1;
    redo.push_back(CpuMs() - t0);
  }
  if (screen.ControlCount() != 500) return 1;
  auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  std::printf("undo snapshot, 500 blocks: record %.2f ms per step (median; worst %.2f), target 20\n", Median(push),
              worst(push));
  std::printf("undo %.2f ms per step (median; worst %.2f), redo %.2f ms (median; worst %.2f)\n", Median(undo),
              worst(undo), Median(redo), worst(redo));
  std::printf("memory %.0f bytes per step (%.1f KiB)\n", perStepBytes, perStepBytes / 1024);
  return Median(push) <= 20 && Median(undo) <= 20 && Median(redo) <= 20 ? 0 : 1;
}
