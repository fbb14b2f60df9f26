// Undo snapshots of a screen of 500 blocks (rectangles, ellipses and text
// blocks with captions): the time of one step (the screen written as object
// text after a block moved), of undoing and redoing it (the text read back
// into the screen), and the memory each step keeps. Milliseconds per step;
// target 20.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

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

double Ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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
  double pushWorst = 0, pushTotal = 0;
  for (int i = 0; i < kSteps; ++i) {
    TCustomDiagramBlock* b = screen.Controls(size_t(i * 7) % screen.ControlCount());
    b->Left += 1;
    const auto t0 = std::chrono::steady_clock::now();
    screen.PushUndoStack("Move");
    const double ms = Ms(t0);
    pushTotal += ms, pushWorst = std::max(pushWorst, ms);
  }
  const double perStepBytes = double(stack.Bytes() - before) / kSteps;
  double undoWorst = 0, undoTotal = 0, redoWorst = 0, redoTotal = 0;
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!stack.Undo(screen)) return 1;
    const double ms = Ms(t0);
    undoTotal += ms, undoWorst = std::max(undoWorst, ms);
  }
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!stack.Redo(screen)) return 1;
    const double ms = Ms(t0);
    redoTotal += ms, redoWorst = std::max(redoWorst, ms);
  }
  if (screen.ControlCount() != 500) return 1;
  std::printf("undo snapshot, 500 blocks: record %.2f ms per step (worst %.2f), target 20\n", pushTotal / kSteps,
              pushWorst);
  std::printf("undo %.2f ms per step (worst %.2f), redo %.2f ms (worst %.2f)\n", undoTotal / kSteps, undoWorst,
              redoTotal / kSteps, redoWorst);
  std::printf("memory %.0f bytes per step (%.1f KiB)\n", perStepBytes, perStepBytes / 1024);
  return pushWorst <= 20 && undoWorst <= 20 && redoWorst <= 20 ? 0 : 1;
}
