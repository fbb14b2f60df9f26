// qbedit FILE: shows one BASIC, Pascal or C file in the editor control with
// highlighting and folding, ready for typing, selecting (Alt for a column
// block), folding from the gutter, copying and dragging.
//   qbedit [--wrap] [--grab PNG] FILE
//     --wrap   long lines wrap at the window's width
//     --grab   the window is drawn once, saved as PNG and the program ends
//              (no dialog).
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "ide/editor/view/qbedit/qbedit_window.h"
#include "platform/qt/qt_files.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString grab;
  QString file;
  bool wrap = false;
  QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--grab") && i + 1 < args.size())
      grab = args[++i];
    else if (args[i] == QLatin1String("--wrap"))
      wrap = true;
    else
      file = args[i];
  }
  if (file.isEmpty()) {
    std::fputs("Usage: qbedit [--wrap] [--grab PNG] FILE\n", stderr);
    return 1;
  }
  qb::ide::qbedit::TQbEditWindow window;
  std::string error;
  if (!window.LoadFile(file.toLocal8Bit().toStdString(), error)) {
    std::fprintf(stderr, "qbedit: %s\n", error.c_str());
    if (grab.isEmpty()) QMessageBox::critical(nullptr, QStringLiteral("qbedit"), QString::fromLocal8Bit(error.c_str()));
    return 1;
  }
  if (wrap) {
    qb::ide::editor::TSynWordWrap options = window.WordWrap();
    options.Enabled = true;
    window.SetWordWrap(options);
  }
  window.show();
  if (!grab.isEmpty()) {
    QApplication::processEvents();
    if (!qb::platform::SaveImageReplacing(window.grab().toImage(), grab, "PNG")) {
      std::fprintf(stderr, "qbedit: cannot write \"%s\"\n", grab.toLocal8Bit().constData());
      return 1;
    }
    return 0;
  }
  return app.exec();
}
