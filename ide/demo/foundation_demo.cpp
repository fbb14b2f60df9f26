// A small window that shows the IDE's foundation at work before the main
// window exists: the quick converter, and a tree under a search box that
// filters as the user types.
//
//   ide_foundation_demo              shows the window
//   ide_foundation_demo --grab DIR   types a few values and a filter as a
//                                    user would, and saves convertor.png and
//                                    demo.png into DIR (works offscreen)
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>

#include "ide/common/search_edit.h"
#include "ide/common/tree_model.h"
#include "ide/shell/convertor.h"
#include "platform/qt/qt_text.h"

using namespace qb::ide;

namespace {

// Sends the text one character at a time as a press and a release. The key code stays 0, so a
// receiver has to read the event's text. Pending events are processed after each character, so
// that work a keystroke queued is done before the next one arrives.
void TypeInto(QWidget* w, const QString& text) {
  w->setFocus();
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
  }
}

// The button is found by its object name, the group's name followed by the index: a group named
// "Sign" and index 1 give "Sign1". If no button has that name, nothing is clicked.
void Choose(QGroupBox* group, int index) {
  if (auto* b = group->findChild<QRadioButton*>(group->objectName() + QString::number(index))) b->click();
}

// A project as the project manager would show it.
void FillTree(TBasicTreeModel& model) {
  // Hands the node to the model and returns its index, which serves as the parent for the next
  // level down.
  auto add = [&](const QModelIndex& parent, const char* text, int image) {
    return model.AddNode(parent, std::make_unique<TBasicNodeData>(text, image, nullptr, 0));
  };
  QModelIndex project = add(QModelIndex(), "Thermostat.qbpav", 0);
  QModelIndex sources = add(project, "Sources", 1);
  add(sources, "Thermostat.qbas", 2);
  add(sources, "lcd_driver.qbas", 2);
  add(sources, "uart_log.qbas", 2);
  QModelIndex routines = add(project, "Routines", 1);
  for (const char* r : {"lcd_init", "lcd_write_text", "lcd_clear", "uart_init", "uart_send_byte",
                        "read_temperature", "set_heater", "main_loop"})
    add(routines, r, 3);
  QModelIndex libs = add(project, "Libraries", 1);
  add(libs, "Lcd.qcl", 4);
  add(libs, "Uart.qcl", 4);
  add(libs, "Conversions.qcl", 4);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString grabDir;
  // The loop stops one short of the last argument, so that a value always follows "--grab"; a
  // trailing "--grab" is ignored and the window just opens. If it is given twice, the last folder
  // wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (QString(argv[i]) == "--grab") grabDir = argv[i + 1];

  QWidget window;
  window.setWindowTitle("quorIDE foundation");
  auto* lay = new QHBoxLayout(&window);
  auto* convertor = new TfrmConvertor(&window);
  lay->addWidget(convertor, 3);

  auto* treeSide = new QWidget(&window);
  auto* treeLay = new QVBoxLayout(treeSide);
  treeLay->setContentsMargins(0, 0, 0, 0);
  treeLay->addWidget(new QLabel("Project Manager", treeSide));
  auto* searchPanel = new QWidget(treeSide);
  treeLay->addWidget(searchPanel);
  auto* tree = new QTreeView(treeSide);
  tree->setHeaderHidden(true);
  TBasicTreeModel model;
  const QStyle* style = window.style();
  // The order must match the image numbers in FillTree: 0 for the project, 1 for the groups, 2 for
  // source files, 3 for routines and 4 for libraries.
  model.SetImages({style->standardIcon(QStyle::SP_DriveHDIcon), style->standardIcon(QStyle::SP_DirIcon),
                   style->standardIcon(QStyle::SP_FileIcon), style->standardIcon(QStyle::SP_ArrowRight),
                   style->standardIcon(QStyle::SP_FileDialogDetailedView)});
  FillTree(model);
  tree->setModel(&model);
  // Depth 0 opens the project node alone, so the three groups show but stay closed.
  tree->expandToDepth(0);
  treeLay->addWidget(tree, 1);
  TSearchEdit* search = TSearchEdit::CreateFor(&window, true, "Search Project Manager", tree, searchPanel);
  // The delegate asks for the search text through the lambda, so it sees the current text and not
  // a copy from this moment.
  tree->setItemDelegate(new TSearchHighlightDelegate(
      [search] { return qb::platform::QStringToAnsi(search->text()); }, tree));
  lay->addWidget(treeSide, 1);
  window.resize(1100, 430);
  window.show();

  if (grabDir.isEmpty()) return app.exec();

  QDir().mkpath(grabDir);
  Choose(convertor->IntSizeRadioGroup, 0);
  Choose(convertor->IntSignRadioGroup, 1);
  TypeInto(convertor->EditHex, "FF");
  TypeInto(convertor->EditFloat, "5E38");
  // A click into the empty box saves the tree's expanded states.
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), search->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(search, &click);
  TypeInto(search, "lcd");
  QApplication::processEvents();
  // The second picture is tried only after the first was saved; failure of either one gives exit
  // code 1.
  const bool ok = convertor->grab().save(grabDir + "/convertor.png") && window.grab().save(grabDir + "/demo.png");
  std::printf("%s\n", ok ? "saved convertor.png and demo.png" : "could not save the pictures");
  return ok ? 0 : 1;
}
