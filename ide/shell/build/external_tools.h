// The external tools: up to ten programs the user registers on the Tools
// page of the Options dialog, each with a name, a shortcut and a parameter
// text holding macros for the current project and editor position. The
// parameter text is split into arguments as the user typed it (double
// quotes group words), the macros inside each argument are replaced in one
// pass, and the program starts with that argument list: no shell ever sees
// it, so a file name holding blanks, quotes or ";" stays one argument.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ini.h"

namespace qb::ide {

struct TTool {
  QString FileName;    // the program
  QString Parameters;  // the argument text with macros
  uint16_t ShortCut = 0;  // key code in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt
  QString Name;
};

inline constexpr int kToolCount = 10;
using TToolList = std::array<TTool, kToolCount>;

// "tools.ini", section [Tools]: "Count" (capped at 10) tools are read;
// tools at or past Count keep what they hold. Missing keys give empty texts
// and shortcut 0.
void LoadToolList(const platform::TIniFile& ini, TToolList& tools);
// "Count" = 10 and the four keys of every tool. Keys already in the file
// stay unless overwritten.
void SaveToolList(platform::TIniFile& ini, const TToolList& tools);
// The tool's caption in the Options navigation: its name when not blank,
// else "Tool" and its number counted from 0.
QString ToolCaption(const TTool& tool, int index);

// What the macros are replaced by. Without a project the project macros are
// empty ("%CLOCK" gives "0"); without an editor page the editor macros stay
// in the text.
struct TToolContext {
  bool HasProject = false;
  QString ProjectFileName, ListFileName, ChipName;
  int32_t ClockHz = 0;
  bool HasEditor = false;
  QString UnitFileName;
  int Row = 0, Column = 0;
  QString WordAtCursor;
};

struct TToolMacro {
  const char* Name;
  const char* Description;
};
// The ten macros in the order the Tools page lists them.
const std::vector<TToolMacro>& ToolMacros();

// The parameter text cut into arguments: blanks and tabs separate, double
// quotes group (and are removed), "" inside quotes gives one quote.
QStringList SplitToolParameters(const QString& text);
// Every macro inside one argument replaced in one pass over the text: a
// value is never scanned for further macros.
QString ReplaceToolMacros(const QString& argument, const TToolContext& context);
// The argument list a tool starts with.
QStringList ToolArguments(const TTool& tool, const TToolContext& context);

// The 108 shortcuts the Tools page offers, in their text form.
const QStringList& ToolShortcutTexts();
// A shortcut code and its text form ("Ctrl+Alt+A"); a text that is no
// shortcut of the list gives 0, code 0 gives "".
uint16_t ShortCutFromText(const QString& text);
QString ShortCutToText(uint16_t code);

// Starts a program detached with an argument list; false and a message when
// it cannot be started.
using TToolStarter = std::function<bool(const QString& program, const QStringList& arguments, QString& error)>;
bool StartDetachedProgram(const QString& program, const QStringList& arguments, QString& error);

}  // namespace qb::ide
