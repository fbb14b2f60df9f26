#include "designer/ide/generated_editors.h"

#include <QPointer>
#include <QTimer>

#include <filesystem>

#include "designer/core/configure.h"
#include "designer/core/inspector_rows.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/workspace/display_model.h"
#include "ide/common/file_names.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/shell_host.h"
#include "platform/paths.h"

namespace qb::ide {

namespace {

namespace fs = std::filesystem;
using designer::ActiveDesignerProject;
using designer::TEditorType;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsIdentifier(const std::string& text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// The editor's lines as the file holds them: the editor shows the final
// line end as an empty last line, which is no line of the text.
std::vector<std::string> EditorLines(const editor::TfrmEditor& page) {
  std::vector<std::string> lines;
  if (!page.SrcEditor) return lines;
  const auto& list = page.SrcEditor->Lines();
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Lines as editor text, each ended by CR LF (as the file would hold them).
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

fs::path Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(platform::NormalizePath(path)), ec);
  return fs::weakly_canonical(p, ec).lexically_normal();
}

// The module file of a kind in the active designer project.
std::string ModuleFileName(const designer::TProjectPNRA& project, uint8_t kind) {
  switch (kind) {
    case designer::_etMain:
      return project.MainFileName;
    case designer::_etDriver:
      return project.DriverFileName;
    case designer::_etEvents:
      return project.EventsFileName;
    case designer::_etObjects:
      return project.ObjectsFileName;
    case designer::_etResources:
      return project.ResourcesFileName;
    case designer::_etTypes:
      return project.TypesFileName;
    default:
      return {};
  }
}

}  // namespace

std::vector<std::string> HandlerStub(const std::string& name) {
  return {"sub procedure " + name + "()", "", "end sub", ""};
}

std::vector<TSubProcedureLine> ListSubProcedureLines(const std::vector<std::string>& lines) {
  std::vector<TSubProcedureLine> result;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string text = Trim(lines[i]);
    if (Lower(text).rfind("sub procedure", 0) != 0) continue;
    const size_t brackets = text.find("()");
    TSubProcedureLine entry;
    // Characters from position 15 (1-based) up to the first "()".
    if (brackets != std::string::npos && brackets > 14) entry.Name = text.substr(14, brackets - 14);
    entry.Line = static_cast<int>(i) + 1;
    result.push_back(entry);
  }
  return result;
}

std::string MergedFileModuleName(const std::string& path) {
  const fs::path p(platform::NormalizePath(path));
  std::string name = p.filename().string();
  // The extension without its dot.
  const std::string extension = p.extension().string();
  if (extension.size() > 3 && name.size() >= 2) name.resize(name.size() - 2);
  return name;
}

bool IsPathInside(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  const fs::path file = Absolute(path), root = Absolute(folder);
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // the trailing separator of a folder
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}

bool TGeneratedEditors::MayWriteModule(const std::string& fileName) {
  // Generated text is written only where the project keeps its modules: a
  // project naming "../../x.qbas" as its driver must not make the
  // generator overwrite a file elsewhere on the disk.
  const designer::TProjectPNRA* project = ActiveDesignerProject;
  if (!project) return false;
  std::vector<std::string> roots{project->ProjectFolder};
  if (!project->DesignerFolder.empty() && !project->BaseName.empty())
    roots.push_back(platform::NormalizePath(project->DesignerFolder) + "/" + project->BaseName + "_Code");
  for (const auto& path : project->SearchPaths) roots.push_back(path);
  for (const auto& root : roots)
    if (IsPathInside(fileName, root)) return true;
  if (Host.AddMessage)
    Host.AddMessage("300\t0\t" + fileName + "\tGenerated code not written: \"" + fileName +
                    "\" lies outside the project folder and its search paths");
  return false;
}

void TGeneratedEditors::Update(designer::TCommand& command) {
  static const std::pair<const char*, uint8_t> kTexts[] = {
      {"generate main file", designer::_etMain},
      {"generate driver file", designer::_etDriver},
      {"generate events file", designer::_etEvents},
      {"add missing handler functions", designer::_etEvents},
      {"generate objects file", designer::_etObjects},
      {"generate resource file", designer::_etResources},
      {"generate resource header file", designer::_etResourceHeader},
      {"generate types file", designer::_etTypes},
      {"PNRA file generated response", designer::_etPNRA}};
  for (const auto& [name, kind] : kTexts) {
    if (!command.Matches(name)) continue;
    if (auto* text = dynamic_cast<workspace::TTextLines*>(command.GetObject()))
      StoreGeneratedText(kind, text->Lines);
    return;
  }
  if (command.Matches("inspector changed")) {
    if (auto* row = dynamic_cast<designer::IInspectorRow*>(command.GetObject()))
      JumpToEventHandler(row->Caption(), row->Text());
  } else if (command.Matches("SAVE ALL PNRA EDITORS CODE TO HISTORY")) {
    SaveDesignerEditorsToHistory(command.GetText());
  } else if (command.Matches("load 2 editor from file")) {
    ReloadEditorFromFile(command.GetText());
  }
}

void TGeneratedEditors::StoreGeneratedText(uint8_t kind, const std::vector<std::string>& text) {
  designer::TProjectPNRA* project = ActiveDesignerProject;
  if (!project) return;
  if (kind == designer::_etPNRA) {
    project->DesignerText = text;
    return;
  }
  const std::string file = ModuleFileName(*project, kind);
  if (file.empty()) return;
  PutTextIntoEditorOrFile(file, text, kind);
}

void TGeneratedEditors::PutTextIntoEditorOrFile(const std::string& fileName, const std::vector<std::string>& text,
                                                  uint8_t kind) {
  if (!MayWriteModule(fileName)) return;
  editor::TfrmEditor* page = Host.FindEditor ? Host.FindEditor(fileName) : nullptr;
  if (!page && kind == designer::_etEvents && Host.CreateEditorPage) page = Host.CreateEditorPage(fileName, kind);
  if (page && kind == designer::_etEvents) WatchEventsPage(page);
  if (page && page->SrcEditor) {
    // Through the editor, so that its change handler restarts the parse.
    page->SrcEditor->ReplaceAllText(Joined(text));
    page->SrcEditor->SetModified(true);
    EditorModifiedChanged(page);
    return;
  }
  if (!designer::SaveTextLines(fileName, text) && Host.AddMessage)
    Host.AddMessage("300\t0\t" + fileName + "\tCannot write \"" + fileName + "\"");
}

void TGeneratedEditors::SaveDesignerEditorsToHistory(const std::string& folder) {
  const designer::TProjectPNRA* project = ActiveDesignerProject;
  if (!project || !Host.FindEditor) return;
  for (const std::string* file : {&project->MainFileName, &project->DriverFileName, &project->ResourcesFileName,
                                  &project->EventsFileName, &project->ObjectsFileName}) {
    editor::TfrmEditor* page = Host.FindEditor(*file);
    if (!page || !page->SrcEditor) continue;
    const std::string target = platform::NormalizePath(folder) + "/" + fs::path(platform::NormalizePath(*file)).filename().string();
    // A history copy that cannot be written is said: the merge after it
    // would otherwise run on an old copy unseen.
    if (!designer::SaveTextLines(target, EditorLines(*page)) && Host.AddMessage)
      Host.AddMessage("1500\t0\t" + target + "\tHistory: cannot save the editor text of \"" + *file + "\"");
  }
}

void TGeneratedEditors::ReloadEditorFromFile(const std::string& path) {
  designer::TProjectPNRA* project = ActiveDesignerProject;
  if (!project) return;
  std::string name = MergedFileModuleName(path);
  // The project folder's match comes back in the name even where the
  // answer is false (a project without search paths).
  std::error_code ec;
  if (!project->FindInSearchPaths(name, false) && (name.empty() || !fs::is_regular_file(name, ec))) return;
  if (name.empty()) return;
  if (!MayWriteModule(name)) return;
  std::vector<std::string> lines;
  std::string unread;
  if (!designer::LoadTextLines(path, lines, &unread)) {
    if (Host.AddMessage) Host.AddMessage("1500\t0\t" + path + "\tHistory: cannot read \"" + path + "\": " + unread);
    return;
  }
  editor::TfrmEditor* page = Host.FindEditor ? Host.FindEditor(name) : nullptr;
  if (page && page->SrcEditor) {
    page->SrcEditor->ReplaceAllText(Joined(lines));
    page->SrcEditor->SetModified(true);
    return;
  }
  if (!designer::SaveTextLines(name, lines) && Host.AddMessage)
    Host.AddMessage("300\t0\t" + name + "\tCannot write \"" + name + "\"");
}

void TGeneratedEditors::JumpToEventHandler(const std::string& caption, const std::string& name) {
  if (Lower(caption) != "action" || !IsIdentifier(name)) return;
  const designer::TProjectPNRA* project = ActiveDesignerProject;
  if (!project || project->EventsFileName.empty() || !Host.FindEditor) return;
  editor::TfrmEditor* page = Host.FindEditor(project->EventsFileName);
  if (!page && Host.OpenFile) {
    Host.OpenFile(project->EventsFileName);
    page = Host.FindEditor(project->EventsFileName);
  }
  if (!page || !page->SrcEditor) return;
  WatchEventsPage(page);
  auto* ed = page->SrcEditor;
  const std::vector<std::string> lines = EditorLines(*page);
  // A routine declared ahead of "implements" has no body there: only the
  // lines after it count.
  int implementsLine = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (Lower(Trim(lines[i])) == "implements") {
      implementsLine = static_cast<int>(i) + 1;
      break;
    }
  int target = 0;
  for (const auto& entry : ListSubProcedureLines(lines))
    if (entry.Line > implementsLine && Lower(entry.Name) == Lower(name)) {
      target = entry.Line + 1;
      break;
    }
  if (target == 0) {
    // The stub goes before the "end." line (or the last line); the caret
    // goes to the empty line inside it.
    const int at = static_cast<int>(std::max(0L, FindEndDotLine(lines)));
    ed->SetCaretXY({1, at + 1});
    ed->SetSelText(Joined(HandlerStub(name)));
    ed->SetModified(true);
    target = at + 2;
  }
  if (Host.ShowCodeView) Host.ShowCodeView();
  // The code view shows the events module, where the handler is.
  if (Host.ShowPage) Host.ShowPage(project->EventsFileName);
  ed->GotoLineAndCenter(target);
  if (!ed->hasFocus() && ed->isVisible()) ed->setFocus();
  EventsEditorChanged(page);
}

void TGeneratedEditors::WatchEventsPage(editor::TfrmEditor* page) {
  if (!page || page->property("WatchedEventsPage").toBool()) return;
  page->setProperty("WatchedEventsPage", true);
  page->EditorType = designer::_etEvents;
  auto chained = page->OnTextChanged;
  page->OnTextChanged = [editors = QPointer<TGeneratedEditors>(this), page, chained](editor::TCustomSynEdit& ed) {
    if (chained) chained(ed);
    if (editors) editors->EventsEditorChanged(page);
  };
}

void TGeneratedEditors::EventsEditorChanged(editor::TfrmEditor* page) {
  if (!page || page->EditorType != designer::_etEvents || (!OnEventsHandlerNames && !FEventsChanged)) return;
  // The handlers are compared once the change is complete: an undo step
  // tells of its change while it still works on the text, and a question
  // asked then, whose answer changes the text again, would only see its
  // answer undone and come back. Changes in a row are compared once; a
  // page closed meanwhile is left alone.
  FChangedEventsPage = page;
  if (FEventsCheckQueued) return;
  FEventsCheckQueued = true;
  QTimer::singleShot(0, this, [this] {
    FEventsCheckQueued = false;
    if (editor::TfrmEditor* changed = FChangedEventsPage) CompareEventsHandlers(*changed);
  });
}

void TGeneratedEditors::CompareEventsHandlers(editor::TfrmEditor& changed) {
  editor::TfrmEditor* page = &changed;
  if (page->EditorType != designer::_etEvents || !designer::EditorFileInProject(page->FileName)) return;
  const std::vector<std::string> lines = EditorLines(*page);
  if (FEventsChanged) FEventsChanged(lines);
  if (!OnEventsHandlerNames) return;
  std::vector<std::string> names;
  for (const auto& entry : ListSubProcedureLines(lines)) names.push_back(entry.Name);
  OnEventsHandlerNames(names);
}

void TGeneratedEditors::EditorModifiedChanged(editor::TfrmEditor* page) {
  designer::TProjectPNRA* project = ActiveDesignerProject;
  if (!project || !page || !page->SrcEditor) return;
  static const std::pair<uint8_t, int> kKinds[] = {
      {designer::_etMain, designer::mtMain},           {designer::_etDriver, designer::mtDriver},
      {designer::_etEvents, designer::mtEvents},       {designer::_etObjects, designer::mtObjects},
      {designer::_etResources, designer::mtResources}, {designer::_etResourceHeader, designer::mtResourceHeader},
      {designer::_etTypes, designer::mtTypes}};
  for (const auto& [kind, slot] : kKinds)
    if (page->EditorType == kind && project->ModuleTexts[slot]) *project->ModuleTexts[slot] = EditorLines(*page);
}

TGeneratedEditors::TGeneratedEditors(TfrmEditorContainer& container) : QObject(&container) {
  setObjectName("GeneratedEditors");
}

TGeneratedEditors* ConnectGeneratedEditors(IShellHost& host) {
  TfrmEditorContainer* box = host.PagesContainer();
  if (!box) return nullptr;
  if (auto* done = box->findChild<TGeneratedEditors*>("GeneratedEditors", Qt::FindDirectChildrenOnly)) return done;
  auto* editors = new TGeneratedEditors(*box);
  IShellHost* window = &host;
  // (The modules' names are the file system's bytes.)
  editors->Host.FindEditor = [window](const std::string& file) { return window->FindEditorByFileName(QPath(file)); };
  editors->Host.CreateEditorPage = [window, editors](const std::string& file, uint8_t kind) {
    editor::TfrmEditor* page = window->CreateEditorPage(QPath(file), false, kind);
    if (page && kind == designer::_etEvents) editors->WatchEventsPage(page);
    // The page is one of its project's: it closes with the project and
    // opens with it again.
    if (TIdeProject* project = window->ActiveProject(); page && project && project->OpenedFiles.IndexOf(file) < 0)
      project->OpenedFiles.Add(file);
    return page;
  };
  editors->Host.OpenFile = [window](const std::string& file) { window->OpenFile(QPath(file)); };
  host.SetPageModifiedHook([editors = QPointer<TGeneratedEditors>(editors)](editor::TfrmEditor* page) {
    if (editors) editors->EditorModifiedChanged(page);
  });
  editors->Host.ShowCodeView = [window] { window->ShowCodeView(); };
  editors->Host.ShowPage = [window](const std::string& file) {
    window->ActivateEditor(QPath(file), true);
  };
  editors->Host.AddMessage = [window](const std::string& line) { window->AddBuildMessage(line); };
  return editors;
}

}  // namespace qb::ide
