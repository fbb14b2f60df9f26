// designer-view-demo [FILE.txt]: shows the blocks of an object text (a
// diagram, a screen or a block) in the diagram view; without a file a new
// 480 x 272 screen.
#include <QApplication>

#include "designer/diagram/view/demo/demo_window.h"
#include "designer/diagram/ov_diagram.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qb::diagram::RegisterScreenClass();
  qb::diagram::TDiagramDemoWindow window;
  if (argc > 1 && !window.OpenFile(QString::fromLocal8Bit(argv[1]))) return 1;
  window.resize(900, 600);
  window.show();
  return app.exec();
}
