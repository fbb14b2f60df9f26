// The dialog from which the user picks an interrupt vector for the
// simulator to jump to: all vectors of the device, or only those that hold
// a handler when "only used" is checked.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace qb::ide {

using TVectorList = std::vector<std::pair<std::string, int64_t>>;

// "0x", the word address as at least four upper-case hexadecimal digits,
// " : " and the vector's description.
QString InterruptEntryText(const std::string& description, int64_t address);

class TfrmJumpToInterrupt : public QDialog {
 public:
  explicit TfrmJumpToInterrupt(QWidget* parent = nullptr);
  QListWidget* ListBox1 = nullptr;
  QCheckBox* JvCheckBox1 = nullptr;  // "only used"; starts indeterminate
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Fills the lists and shows the dialog through `runner` (exec when
  // empty); the chosen vector's address, or -1 when the dialog was
  // cancelled or closed with nothing selected.
  int64_t Choose(const TVectorList& used, const TVectorList& all, const std::function<int(QDialog&)>& runner = {});
  void FillList();

 private:
  void Finish();
  TVectorList FUsed, FAll;
};

}  // namespace qb::ide
