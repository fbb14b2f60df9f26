// The window of a device form: a borderless child of the main window that
// shows the form's controls (lock and fuse editors, sizes, type and
// status). It mirrors the control model; only the user's own actions
// (a list entry activated, a box clicked, a list entered) reach the form's
// handlers.
#pragma once

#include <QPoint>
#include <QWidget>
#include <map>
#include <memory>

#include "programmer/core/forms/device_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace qb::programmer::ui {

class TEscapeFilter;

class TDeviceFormView final : public QWidget {
  Q_OBJECT
 public:
  TDeviceFormView(TDeviceForm& form, QWidget* parent);
  ~TDeviceFormView() override;

  TDeviceForm& Form() { return form_; }
  // The widget of a control of the form, by its name ("ComboBox_CKSEL").
  QWidget* Widget(const std::string& name) const;

  static constexpr int kWidth = 372, kHeight = 365;
  // Where the form sits in the main window: centred in the client area
  // left of the button panel and above the three status bars (halves taken
  // toward zero, so a client area too narrow gives a negative left edge).
  static QPoint Placement(int clientWidth, int clientHeight, int panelWidth, int statusHeight);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* MakeList(TComboBox& model, QWidget* parent);
  static int ComboWidthFor(QComboBox* list);
  QCheckBox* MakeBox(TCheckBox& model, QWidget* parent);
  QLabel* MakeLabel(TLabel& model, QWidget* parent);
  void Bind(TControl& model, std::function<void()> mirror);

  TDeviceForm& form_;
  std::map<std::string, QWidget*> widgets_;
  std::map<QObject*, TComboBox*> enterLists_;
  std::vector<TControl*> bound_;
  // The form's own Escape hook: a key-down of Escape anywhere in the
  // program sets the abort flag and goes on to the focused control.
  std::unique_ptr<TEscapeFilter> escape_;
};

}  // namespace qb::programmer::ui
