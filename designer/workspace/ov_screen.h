// A screen page: one tab of the display's pager, showing one screen
// diagram in a diagram view that fills the page. The tab caption follows the
// screen's name.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "designer/core/patterns.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/diagram/view/diagram_view.h"

namespace qb::workspace {

class TOvScreen : public QWidget, public qb::designer::TObject {
 public:
  explicit TOvScreen(QWidget* parent = nullptr);
  ~TOvScreen() override;

  qb::diagram::TOvDiagram& OvDiagram() { return *FDiagram; }
  qb::diagram::TDiagramView& View() { return *FView; }

  std::string GetName() const { return FDiagram->Name; }
  // The identifier form of the value (MakeIdentifier). Without a display
  // controller the name stays. A name another screen or a control of any
  // screen has is refused and the inspector is told to show the old name
  // again ("refresh screen in inspector"); otherwise caption and name
  // change and OnNameChange is raised.
  void SetName(const std::string& value);

  int ScreenWidth() const { return FScreenWidth; }
  int ScreenHeight() const { return FScreenHeight; }
  // The size in pixels; the paper follows.
  void SetScreenWidth(int value);
  void SetScreenHeight(int value);

  // One screen's object text read from or written to a file; the caption
  // follows the name read. Save sets the paper name first. Failures throw
  // (EParserError, EDiagramError, EDesignerError naming the file).
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName, const std::string& paperName);

  // The tab caption (the pager's tab text, else the window title).
  void SetCaption(const std::string& caption);
  std::string Caption() const;

  bool ImportingScreen = false;
  std::function<void(TOvScreen&)> OnNameChange;

 private:
  std::unique_ptr<qb::diagram::TOvDiagram> FDiagram;
  qb::diagram::TDiagramView* FView;
  int FScreenWidth = 0, FScreenHeight = 0;
};

}  // namespace qb::workspace
