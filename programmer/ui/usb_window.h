// The programmer list window ("Select USB Programmer Device"): the attached
// programmers by their product and serial texts, the selected one's driver
// version above them and an "OK" button. The main window's "Show Devices"
// shows it (not modally); the list follows every refresh of the link's
// device list and the window hides when no programmer is left. A click on a
// line selects that programmer for the next operation.
#pragma once

#include <QDialog>
#include <functional>

#include "programmer/link/link.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace qb::programmer::ui {

class TForm_USB final : public QDialog {
  Q_OBJECT
 public:
  TForm_USB(ProgrammerLink& link, QWidget* parent);

  // The refresh of the device list: the lines anew, the selected
  // programmer's line selected, its driver version shown; hidden when the
  // list is empty.
  void RefreshList();

  QLabel* Label_DrvVer = nullptr;
  QListWidget* ListBox_Devices = nullptr;
  QPushButton* BitBtn_Ok = nullptr;
  // The window has closed (the main window repaints its file status bars).
  std::function<void()> OnClosed;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void ListBox_DevicesClick();
  ProgrammerLink& link_;
};

}  // namespace qb::programmer::ui
