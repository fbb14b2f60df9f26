// The events module, the one generated module the user edits: every run
// rebuilds its frame around the user's declarations, user code and handler
// bodies, and the designer can add empty handlers for names that have none.
//
// The user's text survives between marker lines. When an earlier text
// loses something because a marker line was edited or removed, the whole
// earlier text is kept beside the module as "<module>.qbas.bak" and the
// user is told.
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "ide/common/ide_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

constexpr const char* kDeclarationsStart = "'-------------- User code declarations ---------------'";
constexpr const char* kDeclarationsEnd = "'-------------- End of User code declarations --------'";
constexpr const char* kUserCodeStart = "'--------------------- User code ---------------------'";
constexpr const char* kUserCodeEnd = "'----------------- End of User code ------------------'";
constexpr const char* kHandlers = "' Event Handlers";

struct TMarkers {
  const char* UserStart;
  const char* UserEnd;
  const char* DeclStart;  // null: not looked for
  const char* DeclEnd;
  const char* Handlers;
};

TMarkers MarkersOf(uint8_t language) {
  static constexpr const char* cStart = "//--------------------- User code ---------------------//";
  static constexpr const char* cEnd = "//----------------- End of User code ------------------//";
  switch (language) {
    case olC:
      return {cStart, cEnd, nullptr, nullptr, "// Event Handlers"};
    case olPascal:
      return {cStart, cEnd, "//-------------- User code declarations ---------------//",
              "//-------------- End of User code declarations --------//", "// Event Handlers"};
    default:
      return {kUserCodeStart, kUserCodeEnd, kDeclarationsStart, kDeclarationsEnd, kHandlers};
  }
}

bool HasText(const TStringList& lines) {
  for (const S& line : lines)
    if (!platform::Trim(line).empty()) return true;
  return false;
}

}  // namespace

bool TCodeGeneratorFT800_Basic::ExtractEventHandlers(TStringList& target, const S& marker, const TStringList& text) {
  size_t at = text.size();
  for (size_t i = 0; i < text.size(); ++i)
    if (platform::AnsiSameText(text[i], marker)) {
      at = i;
      break;
    }
  if (at == text.size()) return false;
  const size_t first = target.size();
  target.insert(target.end(), text.begin() + ptrdiff_t(at) + 1, text.end());
  for (size_t i = first; i < target.size(); ++i)
    if (platform::AnsiSameText(target[i], "end.")) {
      target.erase(target.begin() + ptrdiff_t(i));
      break;
    }
  return true;
}

void TCodeGeneratorFT800_Basic::AddHandlerDeclarations(TStringList& l) const {
  if (UsedHandlerNames() == nullptr) return;
  for (const S& name : *UsedHandlerNames()) l.push_back("sub procedure " + name + "()");
}

void TCodeGeneratorFT800_Basic::AddEmptyHandlers(TStringList& l) const {
  if (UsedHandlerNames() == nullptr) return;
  for (const S& name : *UsedHandlerNames()) l.insert(l.end(), {"", "sub procedure " + name + "()", "", "end sub"});
}

S TCodeGeneratorFT800_Basic::EventsFileName() const {
  const auto* project = TGenerationContext::Project();
  if (project != nullptr && !project->EventsFileName.empty()) return project->EventsFileName;
  return platform::IncludeTrailingPathDelimiter(platform::ExtractFilePath(ProjectFile)) + ProjectName +
         "_events_code.qbas";
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::GenerateEvents(const TStringList& previousText) {
  // With its page closed the module's earlier text is on disk: it is read
  // from there, so that regenerating never drops what the user wrote.
  TStringList old = previousText;
  const S fileName = EventsFileName();
  if (!HasText(old)) {
    S bytes;
    if (platform::FileExists(fileName) &&
        platform::ReadFileBytes(fileName, bytes, qb::designer::kMaxDesignerFileBytes, nullptr)) {
      old.clear();
      size_t start = 0;
      while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == S::npos) end = bytes.size();
        S line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == bytes.size()) {
          if (!line.empty()) old.push_back(line);
          break;
        }
        old.push_back(line);
        start = end + 1;
      }
    }
  }

  const TMarkers markers = MarkersOf(FContext.Language());
  TStringList declarations, userCode, handlers;
  bool lost = false;
  if (markers.DeclStart != nullptr)
    lost |= !ide::ExtractMarkedSection(old, markers.DeclStart, markers.DeclEnd, declarations);
  lost |= !ide::ExtractMarkedSection(old, markers.UserStart, markers.UserEnd, userCode);
  lost |= !ExtractEventHandlers(handlers, markers.Handlers, old);
  if (lost && HasText(old)) {
    // Something the user wrote would be dropped: the earlier text is kept.
    const S backup = fileName + ".bak";
    S bytes;
    for (const S& line : old) bytes += line + "\r\n";
    if (!platform::WriteFileReplacing(backup, bytes)) {
      FContext.Dialogs().ShowError(
          "Code generation",
          "The events module's marker lines were edited or removed, so parts of its text would be lost, and the "
          "earlier text cannot be saved as " + backup + ". The events module was not generated.",
          "Restore the marker lines and generate the code again.");
      return nullptr;
    }
    FContext.Dialogs().ShowError(
        "Code generation",
        "The events module's marker lines were edited or removed, so parts of its text are not carried over. The "
        "earlier text was saved as " + backup + ".",
        "Copy what you need from the saved file into the new module's marked blocks.");
  }

  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  m.insert(m.end(), {"module " + ProjectName + "_events_code", "", "include " + ProjectName + "_types",
                     "include " + ProjectName + "_resources", "", "#I " + ProjectName + "_driver.inc",
                     "#I " + ProjectName + "_objects.inc", ""});
  AddHandlerDeclarations(m);
  m.insert(m.end(), {"", kDeclarationsStart});
  m.insert(m.end(), declarations.begin(), declarations.end());
  m.insert(m.end(), {kDeclarationsEnd, "", "implements", kUserCodeStart});
  m.insert(m.end(), userCode.begin(), userCode.end());
  m.insert(m.end(), {kUserCodeEnd, "", kHandlers});
  if (!handlers.empty())
    m.insert(m.end(), handlers.begin(), handlers.end());
  else
    AddEmptyHandlers(m);
  m.push_back("end.");
  return module;
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::AddMissingHandlers(const TStringList& eventsText,
                                                                           const TStringList& names) {
  auto result = std::make_unique<TStringList>(eventsText);
  TStringList& l = *result;
  // Before the first "end." line; without one before the last line, and
  // at the start of an empty text.
  size_t at = l.empty() ? 0 : l.size() - 1;
  for (size_t i = 0; i < l.size(); ++i)
    if (platform::AnsiSameText(platform::Trim(l[i]), "end.")) {
      at = i;
      break;
    }
  // Every stub goes to the same place, so the last name's stub comes first.
  TStringList stubs;
  for (auto name = names.rbegin(); name != names.rend(); ++name)
    stubs.insert(stubs.end(), {"", "sub procedure " + *name + "()", "", "end sub"});
  l.insert(l.begin() + ptrdiff_t(at), stubs.begin(), stubs.end());
  return result;
}

}  // namespace qb::generators::ft8xx
