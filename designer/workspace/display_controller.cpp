#include "designer/workspace/display_controller.h"

#include <QFileInfo>
#include <filesystem>

#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/object_text.h"
#include "designer/workspace/arrange.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/workspace/ov_screen.h"
#include "designer/workspace/screen_storage.h"
#include "designer/workspace/selection_payload.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::workspace {

using namespace qb::diagram;
using qb::designer::ActiveDesignerProject;
using qb::designer::TCommand;
using qb::designer::TObject;
using qb::platform::AnsiToQString;

namespace {

std::vector<std::string> ControlNames(const TatDiagram& d) {
  std::vector<std::string> names;
  for (size_t i = 0; i < d.ControlCount(); ++i) names.push_back(d.Controls(i)->Name);
  return names;
}

}  // namespace

TDisplayController::TDisplayController()
    : FModel(std::make_unique<TDisplayModel>()), FDisplayForm(std::make_unique<TfrmDisplay>()) {
  FDisplayForm->Sender = this;
  FOwnDialogs = std::make_unique<qb::ide::TQtDialogs>(FDisplayForm.get());
  FOwnChoice = std::make_unique<qb::ide::TQtChoiceDialog>(FDisplayForm.get());
  SetDialogs(nullptr);
  FDisplayForm->BoardSizeText = [this] { return BoardSizeText(); };
  FDisplayForm->IsFT8xx = [] { return qb::designer::IsFT8xxController(); };
  FDisplayForm->ControllerName = [] {
    return ActiveDesignerProject && ActiveDesignerProject->Board() ? ActiveDesignerProject->Board()->Controller
                                                                   : std::string();
  };
  FDisplayForm->MarkModified = [this] { MarkModified(); };
  FDisplayForm->OnKeyDown = [this](intptr_t v) { SendPointer("display form key down event", reinterpret_cast<void*>(v)); };
  FDisplayForm->OnKeyUp = [this](intptr_t v) { SendPointer("display form key up event", reinterpret_cast<void*>(v)); };
  QObject::connect(FDisplayForm->ScreensPager, &QTabWidget::currentChanged, [this](int index) { OnPageChange(index); });
  FModel->Attach(FDisplayForm.get());
}

TDisplayController::~TDisplayController() {
  FModel.reset();
  FDisplayForm.reset();
}

TDisplayController* TDisplayController::Registered() {
  return qb::designer::ControlCenter().FindController<TDisplayController>();
}

void TDisplayController::SetDialogs(qb::ide::IDialogs* dialogs) {
  FDialogs = dialogs ? dialogs : FOwnDialogs.get();
  FDisplayForm->Dialogs = FDialogs;
  FModel->AskHandler = [this](const std::string& text) {
    qb::ide::TTaskQuestion q;
    q.Title = "Confirm";
    q.Content = AnsiToQString(text);
    q.Buttons = qb::ide::tdbYes | qb::ide::tdbNo;
    // The answers beyond Yes and No, as the question offers them.
    q.CustomButtons = {{10, "No to All"}, {11, "Yes to All"}};
    // The dialogs given answer the question when they can (the scripted
    // ones do); else the IDE's own choice dialog asks.
    auto* ask = dynamic_cast<qb::ide::IChoiceDialog*>(FDialogs);
    const int button = (ask ? ask : FOwnChoice.get())->Ask(q).Button;
    switch (button) {
      case qb::ide::idYes: return THandlerAnswer::Yes;
      case 10: return THandlerAnswer::NoToAll;
      case 11: return THandlerAnswer::YesToAll;
      default: return THandlerAnswer::No;
    }
  };
}

std::string TDisplayController::BoardSizeText() const {
  return ActiveDesignerProject && ActiveDesignerProject->Board() ? ActiveDesignerProject->Board()->Size : std::string();
}

std::string TDisplayController::UniqueName(const std::string& candidate, const TComponent& object, bool skipLast) {
  return qb::workspace::UniqueName(candidate, FModel->Diagrams(), skipLast, object);
}

void TDisplayController::MarkModified(bool ideProjectToo) {
  if (ActiveDesignerProject == nullptr) return;
  ActiveDesignerProject->SetDesignModified(true);
  if (ideProjectToo) ActiveDesignerProject->SetModified(true);
}

void TDisplayController::SendOwned(const std::string& name, TObject* object) {
  SendCommand(std::make_unique<TCommand>(name, nullptr, object, std::string(), 0, true));
}

void TDisplayController::SendIndex(const std::string& name, int index) {
  SendPointer(name, reinterpret_cast<void*>(intptr_t(index)));
}

void TDisplayController::SendNames(const std::string& name, std::vector<std::string> names) {
  SendOwned(name, new TTextLines(std::move(names)));
}

void TDisplayController::SendSelection(TOvScreen* screen) {
  if (screen == nullptr) return;
  TSelectionSends sends;
  sends.ClearLayerSelection = [this] { Send("clear all layers selection"); };
  sends.LayerCellSelected = [this, screen](TatDiagram&, int layer) {
    SendOwned("layer grid cell selected", new TLayerCell(screen, layer));
  };
  auto payload =
      BuildSelectionPayload(screen->OvDiagram(), FDisplayForm->Pasting, qb::designer::IsFT8xxController(), sends);
  SendOwned("selection has changed on screen", payload.release());
}

TOvScreen* TDisplayController::PrepareScreenPage(TOvScreen* page, bool bindKeyUp) {
  if (page == nullptr) page = new TOvScreen(FDisplayForm->ScreensPager);
  if (ActiveDesignerProject && ActiveDesignerProject->Board()) {
    page->SetScreenWidth(ActiveDesignerProject->Board()->GetDisplayWidth());
    page->SetScreenHeight(ActiveDesignerProject->Board()->GetDisplayHeight());
  }
  TDiagramController* c = page->View().Controller();
  if (c == nullptr) return page;
  if (bindKeyUp)
    c->OnKeyUp = [this](int key, TShiftState shift, bool&) {
      SendPointer("display form key up event", reinterpret_cast<void*>((intptr_t(shift) << 16) | key));
    };
  auto single = [this, page](const char* name) {
    TOvDiagram& d = page->OvDiagram();
    if (d.SelectedCount() != 1) return;
    auto payload = std::make_unique<TSelectionPayload>();
    payload->Control = d.Selecteds(0);
    payload->Count = 1;
    SendOwned(name, payload.release());
  };
  // A move or resize by mouse or keys is a change of the design like any
  // other.
  c->OnAfterResize = [this, single](TCustomDiagramBlock&) {
    MarkModified();
    single("object resized on screen");
  };
  c->OnAfterMove = [this, single](const std::vector<TCustomDiagramBlock*>&) {
    MarkModified();
    single("object moved on screen");
  };
  c->OnMoving = [single](const std::vector<TCustomDiagramBlock*>&, double, double) { single("object rotated"); };
  c->OnSelectionChanged = [this, page] { SendSelection(page); };
  c->OnControlInserted = [this, page](TCustomDiagramBlock& b) { ControlInserted(*page, b); };
  c->OnMouseWheel = [this](double steps, TShiftState, bool& handled) {
    Send(steps > 0 ? "zoom diagram in" : "zoom diagram out");
    handled = true;
  };
  // After each paint of the page: the area beyond the paper.
  page->View().OnAfterPaint = [this, page](QPainter& painter) { FDisplayForm->PaintOutside(*page, painter); };
  page->OnNameChange = [this](TOvScreen& p) {
    SendNames("get inspector screen combo list", FModel->ScreenNames());
    const int index = FDisplayForm->ScreensPager->indexOf(&p);
    SendObject("refresh screen in inspector", FModel->ScreenAt(index));
    SendIndex("set active screen", index);
  };
  return page;
}

void TDisplayController::ControlInserted(TOvScreen& page, TCustomDiagramBlock& control) {
  TOvDiagram& d = page.OvDiagram();
  page.View().viewport()->unsetCursor();
  SetBlockLayer(d, control, d.CurrLayer);
  d.DControlNames.push_back(control.Name);
  MarkModified();
  SendNames("get inspector components combo list", d.DControlNames);
}

void TDisplayController::OnPageChange(int index) {
  if (FScreenChangeSuppressed) return;
  FCurrentScreen = FModel->ScreenAt(index);
  if (FCurrentScreen != nullptr) {
    SendObject("refresh screen in inspector", FCurrentScreen);
    SendSelection(FCurrentScreen);
    SendObject("send screen zoom ratio", FCurrentScreen);
    SendIndex("set active screen", index);
    SendObject("send active diagram control", FCurrentScreen);
  }
  // Switching pages in a window the user sees marks the design modified.
  if (FDisplayForm->isVisible() && ActiveDesignerProject != nullptr) ActiveDesignerProject->SetModified(true);
}

void TDisplayController::RefreshScreenPage() { OnPageChange(FDisplayForm->ScreensPager->currentIndex()); }

std::vector<std::string> TDisplayController::ScreensToText() {
  TScreensText text = qb::workspace::ScreensToText(FModel->Diagrams(), FDisplayForm->ActiveScreenName());
  if (!text.LeftOut.empty()) {
    // After a switch to a controller without the FT8xx widgets their classes
    // are no longer registered for reading screens: written, they would make
    // the whole file unreadable. They are left out and named here.
    std::string names;
    for (const std::string& n : text.LeftOut) names += (names.empty() ? "" : ", ") + n;
    FDialogs->ShowInfo("Widgets not saved",
                       AnsiToQString("These widgets do not belong to the project's display controller and were "
                                     "not saved: " + names),
                       QString());
  }
  return text.Lines;
}

void TDisplayController::LoadScreensFromFile(const std::string& fileName) {
  if (ActiveDesignerProject == nullptr) return;
  qb::designer::TProjectPNRA& project = *ActiveDesignerProject;
  // A design kept unsaved when another project took the designer is read
  // from the project's designer text, which is newer than the file.
  const bool kept = project.DesignUnsaved && !project.DesignerText.empty();
  if (!kept && !std::filesystem::exists(fileName)) return;
  FLoadFailed = false;
  std::string why;
  if (!kept) project.DesignerText.clear();
  if (!kept && !qb::designer::LoadTextLines(fileName, project.DesignerText, &why)) {
    FLoadFailed = true;
    project.DesignerLoadError = why;
    throw qb::designer::EDesignerError("Cannot read the designer file '" + fileName + "': " + why + ".");
  }
  const std::vector<std::string>& lines = project.DesignerText;
  try {
    const TScreensTrailer trailer = ReadScreensTrailer(lines);
    if (!trailer.HasCount) return;
    std::string all;
    for (const std::string& l : lines) all += l + "\r\n";
    TScreenTextReader reader(std::move(all));
    for (int i = 0; i < trailer.Count; ++i) {
      // The object is read before its page is made, so that the trailer
      // read as an object (a count larger than the screens) or a damaged
      // object leaves no empty page behind.
      const std::string objectText = reader.Next();
      TOvScreen* page = PrepareScreenPage();
      FModel->Add(page);
      FModel->NotifyCommand("add screen", page);
      try {
        page->OvDiagram().LoadFromText(objectText);
      } catch (...) {
        // The inspector was shown the page when it was added: it lets go
        // of it before the page goes (a remaining page is shown again when
        // its tab becomes the current one).
        Send("clear object inspector");
        Send("clear screen inspector");
        FModel->Screens.pop_back();
        delete page;
        throw;
      }
      // The screen's pixel size is the board's: the text read does not
      // carry it and would otherwise leave the paper without a size.
      page->SetScreenWidth(page->ScreenWidth());
      page->SetScreenHeight(page->ScreenHeight());
      page->OvDiagram().DControlNames = ControlNames(page->OvDiagram());
      page->SetCaption(page->GetName());
      page->OvDiagram().UndoStack().Clear();
      page->OvDiagram().PushUndoStack();
      SendObject("refresh screen in inspector", page);
    }
    SendNames("get inspector screen combo list", FModel->ScreenNames());
    const int active = FModel->IndexOfScreen(trailer.ActiveName);
    SendIndex("set active screen", active >= 0 ? active : trailer.Count - 1);
    if (active >= 0) FDisplayForm->ScreensPager->setCurrentIndex(active);
    // The widgets the file left selected, and the zoom the screen was read
    // with, reach the inspector and the zoom box now: the page change above
    // does not fire when the active screen is the first one.
    SendSelection(FDisplayForm->ActivePage());
    if (TOvScreen* shown = FDisplayForm->ActivePage()) SendObject("send screen zoom ratio", shown);
  } catch (const std::exception& e) {
    // The screens read so far stay shown, but the file is not written over
    // with them: it holds more than they do.
    FLoadFailed = true;
    if (project.DesignerLoadError.empty()) project.DesignerLoadError = e.what();
    throw;
  } catch (...) {
    FLoadFailed = true;
    if (project.DesignerLoadError.empty()) project.DesignerLoadError = "unknown error";
    throw;
  }
}

bool TDisplayController::ImportScreen(const std::string& fileName) {
  auto refuse = [this] {
    FDialogs->ShowInfo("Screen cannot be imported.",
                       "Screen is different size from current or contains components for another project type.",
                       QString());
    return false;
  };
  auto page = std::make_unique<TOvScreen>();
  PrepareScreenPage(page.get(), false);
  try {
    page->LoadFromFile(fileName);
  } catch (const EParserError& e) {
    if (std::string(e.what()).find("not found") != std::string::npos) return refuse();
    throw;
  } catch (const qb::designer::EDesignerError& e) {
    // A file that cannot be read (no regular file, too large): said, and
    // nothing imported.
    FDialogs->ShowError("Screen cannot be imported.", AnsiToQString(e.what()), QString());
    return false;
  }
  int w = 0, h = 0;
  ParsePaperSize(page->OvDiagram().PageSettings.PaperName, w, h);
  const int bw = ActiveDesignerProject && ActiveDesignerProject->Board() ? ActiveDesignerProject->Board()->GetDisplayWidth() : 0;
  const int bh = ActiveDesignerProject && ActiveDesignerProject->Board() ? ActiveDesignerProject->Board()->GetDisplayHeight() : 0;
  if (!((bw == w || bw == h) && (bh == w || bh == h))) return refuse();
  page->SetScreenWidth(w);
  page->SetScreenHeight(h);
  TOvDiagram& d = page->OvDiagram();
  d.Name = UniqueName(d.Name, d);
  page->SetCaption(d.Name);
  ClearEvents(d);
  TOvScreen* added = page.release();
  FDisplayForm->ScreensPager->addTab(added, AnsiToQString(d.Name));
  SendObject("add screen", added);
  const bool ft = qb::designer::IsFT8xxController();
  for (size_t i = 0; i < d.ControlCount(); ++i) {
    TCustomDiagramBlock* c = d.Controls(i);
    PrepareControl(*c, ft);
    const std::string name = UniqueName(c->Name, *c, true);
    if (name != c->Name) {
      std::replace(d.DControlNames.begin(), d.DControlNames.end(), c->Name, name);
      SendNames("get inspector components combo list", d.DControlNames);
      c->Name = name;
    }
    ClearEvents(*c);
  }
  BeginUndoSteps(*added);
  return true;
}

void TDisplayController::BeginUndoSteps(TOvScreen& page) {
  TOvDiagram& d = page.OvDiagram();
  // The layers pane gives a screen without layers its first one when it
  // shows the screen; the screen has it from the start.
  if (d.LayerCount() == 0) d.AddLayer("Layer0");
  d.UndoStack().Clear();
  d.PushUndoStack();
}

void TDisplayController::ControllerChanged(uint8_t controllerType) {
  qb::widgets::RegisterScreenBlocks(controllerType);
  Send("requrie tool controls");
  for (TOvScreen* s : FModel->Screens) s->OvDiagram().RequestPaint();
  Send("update screens after controller change");
}

void TDisplayController::HandleText(const std::string& name, const std::string& text) {
  if (name == "generate PNRA file request") {
    // A designer file that did not load whole is never written over by
    // the screens read before its error: no screens text is handed out.
    if (text.empty() || FLoadFailed ||
        (ActiveDesignerProject != nullptr && !ActiveDesignerProject->DesignerLoadError.empty()))
      return;
    SendOwned("PNRA file generated response", new TTextLines(ScreensToText()));
    if (ActiveDesignerProject && ActiveDesignerProject->ExternalResources)
      SendText("save resource collection to file",
               std::filesystem::path(text).replace_extension(".ers").string());
  } else if (name == "load PNRA from file") {
    LoadScreensFromFile(text);
  } else if (name == "clear all screens") {
    FScreenChangeSuppressed = true;
    FModel->HandleObject(name, nullptr);
  } else if (name == "update screen cursor" || name == "Load Image to Object") {
    FModel->NotifyText(name, text);
  } else if (name == "Update controls look when switching from NON ft800 to ft800 project type") {
    const bool ft = qb::designer::IsFT8xxController();
    for (TOvScreen* s : FModel->Screens) {
      for (size_t i = 0; i < s->OvDiagram().ControlCount(); ++i) PrepareControl(*s->OvDiagram().Controls(i), ft);
      s->OvDiagram().RequestPaint();
    }
    if (TOvScreen* active = FDisplayForm->ActivePage()) SendSelection(active);
  }
}

void TDisplayController::HandlePointer(const std::string& name, void* pointer) { FModel->NotifyPointer(name, pointer); }

void TDisplayController::DeleteScreenFlow() {
  if (FCurrentScreen == nullptr) return;
  if (FModel->Screens.size() <= 1) {
    FModel->HandleObject("delete screen", FCurrentScreen);
    return;
  }
  const std::string n = FCurrentScreen->GetName();
  if (FDialogs->ConfirmYesNo("Delete screen", AnsiToQString("Are you sure you want to delete \"" + n + "\"?"),
                             AnsiToQString("If you choose \"Yes\", \"" + n + "\" and all objects on \"" + n +
                                           "\" will be deleted.")) != qb::ide::idYes)
    return;
  const int remembered = FDisplayForm->ScreensPager->currentIndex();
  TOvScreen* doomed = FCurrentScreen;
  FCurrentScreen = nullptr;
  FModel->HandleObject("delete screen", doomed);
  SendNames("get inspector screen combo list", FModel->ScreenNames());
  const int last = int(FModel->Screens.size()) - 1;
  if (last < remembered) SendIndex("set active screen", last);
  MarkModified();
}

void TDisplayController::HandleObject(const std::string& name, TObject* object) {
  TOvScreen* current = FCurrentScreen;
  if (name == "require display form") {
    SendObject("show display form", FDisplayForm.get());
  } else if (name == "add screen") {
    FScreenChangeSuppressed = false;
    auto* page = dynamic_cast<TOvScreen*>(object);
    if (page == nullptr) {
      page = PrepareScreenPage();
      page->OvDiagram().Name = UniqueName("Screen1", page->OvDiagram());
      page->SetCaption(page->GetName());
    }
    FModel->HandleObject("add screen", page);
    // (An imported screen begins its steps once its names are settled.)
    if (object == nullptr) BeginUndoSteps(*page);
    SendNames("get inspector screen combo list", FModel->ScreenNames());
    SendIndex("set active screen", int(FModel->Screens.size()) - 1);
    MarkModified();
  } else if (name == "delete screen") {
    DeleteScreenFlow();
  } else if (name == "goto next scrreen" || name == "goto previous screen" || name == "export screen") {
    FModel->HandleObject(name, FDisplayForm->ActivePage());
  } else if (name == "import screen") {
    const std::string file = qb::platform::QStringToFileName(FDisplayForm->ChooseImportFile(TfrmDisplay::kScreenFilter));
    if (!file.empty()) ImportScreen(file);
  } else if (name == "insert control into diagram") {
    FModel->HandleObject(name, object);
  } else if (name == "delete control from diagram") {
    FModel->HandleObject(name, current);
    Send("clear object inspector");
  } else if (name == "undo diagram action" || name == "redo diagram action") {
    if (current == nullptr) return;
    TDiagramController* c = current->View().Controller();
    if (c && (name == "undo diagram action" ? c->Undo() : c->Redo())) {
      SendNames("get inspector components combo list", current->OvDiagram().DControlNames);
      // The screen's rows show what the step brought back.
      SendObject("refresh screen in inspector", current);
      // A step taken back or again changes the design like any edit.
      MarkModified();
    }
  } else if (name == "zoom diagram in" || name == "zoom diagram out") {
    SendObject("send screen zoom ratio", current);
    FModel->HandleObject(name, current);
  } else if (name == "paste diagram control(s)" || name == "group diagram selecteds" ||
             name == "ungroup diagram selecteds") {
    if (current == nullptr) return;
    FModel->HandleObject(name, current);
    current->OvDiagram().DControlNames = ControlNames(current->OvDiagram());
    SendSelection(current);
    MarkModified(false);
  } else if (name == "cut diagram control(s)") {
    if (current == nullptr) return;
    FModel->HandleObject(name, current);
    SendSelection(current);
    current->OvDiagram().DControlNames = ControlNames(current->OvDiagram());
    SendNames("get inspector components combo list", current->OvDiagram().DControlNames);
    MarkModified(false);
  } else if (name == "copy diagam control(s)" || name == "selct all diagram controls" ||
             name == "stop inserting diagrtam control") {
    FModel->HandleObject(name, current);
  } else if (name == "bring diagram selecteds to front" || name == "send diagram selecteds to back" ||
             IsArrangeCommand(name)) {
    FModel->HandleObject(name, current);
    if (current != nullptr && current->OvDiagram().SelectedCount() > 0) MarkModified();
  } else if (name == "sccreen orientation changed") {
    if (current) current->OvDiagram().RequestPaint();
  } else if (name == "diagram drag&drop" || name == "generate events file" || name == "fill events handler list" ||
             name == "fill used events") {
    FModel->HandleObject(name, object);
  } else if (name == "update events file changed") {
    auto* list = dynamic_cast<TTextLines*>(object);
    if (list == nullptr) return;
    FModel->HandleObject(name, list);
    auto& l = list->Lines;
    if (auto it = std::find(l.begin(), l.end(), "DISPLAY modified"); it != l.end()) {
      l.erase(it);
      MarkModified(false);
      SendSelection(FDisplayForm->ActivePage());
    }
    if (auto it = std::find(l.begin(), l.end(), "CODEGEN needed"); it != l.end()) {
      l.erase(it);
      // The names the design keeps after the answers: a module written
      // anew declares these.
      FModel->CollectHandlerNames();
      SendObject("add missing handler functions", list);
    }
  } else if (name == "update screens after controller change") {
    FModel->HandleObject(name, nullptr);
  } else if (name == "image loaded") {
    // The inspector shows the new picture's rows at once (path, size and,
    // on FT8xx, the scale), whatever the controller.
    SendSelection(FDisplayForm->ActivePage());
  } else if (name == "revert all screens to landscape orientation") {
    for (TOvScreen* s : FModel->Screens) {
      s->OvDiagram().SetOrientation(1);
      SendObject("refresh screen in inspector", s);
    }
  }
}

}  // namespace qb::workspace
