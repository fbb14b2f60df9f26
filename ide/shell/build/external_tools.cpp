/*
 * Stores the tool table in an ini section and turns a tool's parameter text into the argument list
 * of a started program. The text is split first and macros are replaced afterwards inside the
 * finished arguments, so a value holding blanks cannot move an argument's borders. Shortcuts are
 * kept as 16-bit codes; one fixed code list feeds both the texts offered to the user and the
 * search from a text back to its code. Program paths and parameters pass through the file-name
 * conversions, tool names through the ANSI ones.
 */
#include "ide/shell/build/external_tools.h"

#include <unistd.h>

#include <QKeySequence>

#include "platform/child_process.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

using qb::platform::AnsiToQString;
using qb::platform::FileNameToQString;
using qb::platform::QStringToAnsi;
using qb::platform::QStringToFileName;

namespace qb::ide {

namespace {

constexpr const char* kToolsSection = "Tools";

QString Key(const char* prefix, int i) { return QString("%1%2").arg(prefix).arg(i); }
std::string Std(const QString& s) { return QStringToAnsi(s); }

// A dot counts only behind the last slash: "/p/led.x" with ".hex" gives "/p/led.hex", while
// "/a.b/led" keeps its folder and gives "/a.b/led.hex".
QString ChangeExtension(const QString& fileName, const char* extension) {
  const int slash = fileName.lastIndexOf('/');
  const int dot = fileName.lastIndexOf('.');
  return (dot > slash ? fileName.left(dot) : fileName) + extension;
}

// Windows virtual-key codes of the keys the shortcut list offers.
struct TKeyCode {
  uint8_t Code;
  Qt::Key Key;
};

// Letter codes equal their ASCII values, and 0x70 to 0x7B run from F1 to F12, so 0x74 gives F1 + 4
// = F5. Any code not handled here becomes Key_unknown, for which ShortCutToText gives an empty
// text.
Qt::Key QtKeyOf(uint8_t code) {
  if (code >= 'A' && code <= 'Z') return Qt::Key(Qt::Key_A + (code - 'A'));
  if (code >= 0x70 && code <= 0x7B) return Qt::Key(Qt::Key_F1 + (code - 0x70));
  switch (code) {
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x08: return Qt::Key_Backspace;
    default: return Qt::Key_unknown;
  }
}

// The order here is the order of the list on the Tools page. The parts add up to 26 + 26 + 4 * 12
// + 8 = 108 codes.
std::vector<uint16_t> ShortcutCodes() {
  constexpr uint16_t shift = 0x2000, ctrl = 0x4000, alt = 0x8000;
  std::vector<uint16_t> codes;
  for (uint16_t c = 'A'; c <= 'Z'; ++c) codes.push_back(ctrl | c);
  for (uint16_t c = 'A'; c <= 'Z'; ++c) codes.push_back(ctrl | alt | c);
  for (uint16_t modifiers : {uint16_t(0), ctrl, shift, uint16_t(ctrl | shift)})
    for (uint16_t f = 0x70; f <= 0x7B; ++f) codes.push_back(modifiers | f);
  for (uint16_t code : {0x2D, shift | 0x2D, ctrl | 0x2D, 0x2E, shift | 0x2E, ctrl | 0x2E, alt | 0x08, shift | alt | 0x08})
    codes.push_back(code);
  return codes;
}

const std::vector<uint16_t>& Codes() {
  static const std::vector<uint16_t> codes = ShortcutCodes();
  return codes;
}

}  // namespace

void LoadToolList(const platform::TIniFile& ini, TToolList& tools) {
  int count = ini.ReadInteger(kToolsSection, "Count", 0);
  // The cap keeps the index inside the array; a negative count simply runs no loop.
  if (count > kToolCount) count = kToolCount;
  for (int i = 0; i < count; ++i) {
    TTool& t = tools[size_t(i)];
    // The program and its command line are the file system's bytes, as the
    // program gets them; the name is text.
    t.FileName = FileNameToQString(ini.ReadString(kToolsSection, Std(Key("File", i)), ""));
    t.Parameters = FileNameToQString(ini.ReadString(kToolsSection, Std(Key("Parameters", i)), ""));
    // Only the low 16 bits survive the cast, so a stored 65601 (0x10041) is read as 0x41.
    t.ShortCut = uint16_t(ini.ReadInteger(kToolsSection, Std(Key("ShortCut", i)), 0));
    t.Name = AnsiToQString(ini.ReadString(kToolsSection, Std(Key("Name", i)), ""));
  }
}

void SaveToolList(platform::TIniFile& ini, const TToolList& tools) {
  // The count covers unused entries too, so the next load refills all ten slots.
  ini.WriteInteger(kToolsSection, "Count", kToolCount);
  for (int i = 0; i < kToolCount; ++i) {
    const TTool& t = tools[size_t(i)];
    ini.WriteString(kToolsSection, Std(Key("File", i)), QStringToFileName(t.FileName));
    ini.WriteString(kToolsSection, Std(Key("Parameters", i)), QStringToFileName(t.Parameters));
    ini.WriteInteger(kToolsSection, Std(Key("ShortCut", i)), t.ShortCut);
    ini.WriteString(kToolsSection, Std(Key("Name", i)), Std(t.Name));
  }
}

QString ToolCaption(const TTool& tool, int index) {
  return tool.Name.trimmed().isEmpty() ? QString("Tool%1").arg(index) : tool.Name;
}

// The names must match the table in ReplaceToolMacros: one added only here would be offered to the
// user but stay in the arguments as plain text.
const std::vector<TToolMacro>& ToolMacros() {
  static const std::vector<TToolMacro> macros = {
      {"%HEX_FILE_NAME", "Full path and name of the output HEX file"},
      {"%UNIT_FILE_NAME", "Full path and name of the current source file"},
      {"%PROJECT_FILE_NAME", "Full path and name of the current project"},
      {"%ASM_FILE_NAME", "Full path and name of the output ASM file"},
      {"%LIST_FILE_NAME", "Full path and name of the output LST file"},
      {"%CHIP_NAME", "Full name of the selected device"},
      {"%CLOCK", "Value of the currently selected clock"},
      {"%ROW", "Value of the current line number in editor"},
      {"%COLUMN", "Value of the current cursor column in editor"},
      {"%WORD_AT_CURSOR", "Value of the word at cursor in editor"}};
  return macros;
}

// Two flags drive a single pass: inArgument says that an argument has begun, quoted that blanks
// belong to it. The text -f "a b"c "" gives three arguments: -f, then a bc, then an empty one. A
// quote left open runs to the end of the text.
QStringList SplitToolParameters(const QString& text) {
  QStringList arguments;
  QString current;
  bool inArgument = false, quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          current += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inArgument) arguments << current;
      current.clear();
      inArgument = false;
    } else if (c == '"') {
      // Setting inArgument here is what lets a bare "" come out as an empty argument.
      quoted = inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments << current;
  return arguments;
}

// At each "%" the names are compared with the text that follows; without a match the character is
// copied. With row 12 and column 3, "%ROW:%COLUMN" gives "12:3". Only the name's own length is
// compared, so "%ROWS" gives "12S". No name is the start of another, so the table's order does not
// matter.
QString ReplaceToolMacros(const QString& argument, const TToolContext& context) {
  struct TValue {
    const char* Name;
    bool Known;
    QString Value;
  };
  // Fifteen significant digits are more than an int32_t can have, so the clock prints as a plain
  // whole number: 16000000, not 1.6e+07.
  const bool p = context.HasProject, e = context.HasEditor;
  // The device name is passed as the project names it.
  const TValue values[] = {
      {"%HEX_FILE_NAME", true, p ? ChangeExtension(context.ProjectFileName, ".hex") : QString()},
      {"%ASM_FILE_NAME", true, p ? ChangeExtension(context.ProjectFileName, ".asm") : QString()},
      {"%LIST_FILE_NAME", true, p ? context.ListFileName : QString()},
      {"%PROJECT_FILE_NAME", true, p ? context.ProjectFileName : QString()},
      {"%CHIP_NAME", true, p ? context.ChipName : QString()},
      {"%CLOCK", true, p ? QString::number(double(context.ClockHz), 'g', 15) : QString("0")},
      {"%UNIT_FILE_NAME", e, context.UnitFileName},
      {"%ROW", e, QString::number(context.Row)},
      {"%COLUMN", e, QString::number(context.Column)},
      {"%WORD_AT_CURSOR", e, context.WordAtCursor}};
  QString result;
  int i = 0;
  while (i < argument.size()) {
    const TValue* match = nullptr;
    if (argument[i] == '%')
      for (const TValue& v : values)
        if (argument.mid(i, int(qstrlen(v.Name))) == QLatin1String(v.Name)) {
          match = &v;
          break;
        }
    if (!match) {
      result += argument[i++];
      continue;
    }
    result += match->Known ? match->Value : QString::fromLatin1(match->Name);
    i += int(qstrlen(match->Name));
  }
  return result;
}

// An argument consisting of one macro with an empty value stays in the list as an empty argument,
// so later arguments keep their positions.
QStringList ToolArguments(const TTool& tool, const TToolContext& context) {
  QStringList arguments = SplitToolParameters(tool.Parameters);
  for (QString& a : arguments) a = ReplaceToolMacros(a, context);
  return arguments;
}

const QStringList& ToolShortcutTexts() {
  static const QStringList texts = [] {
    QStringList list;
    for (uint16_t code : Codes()) list << ShortCutToText(code);
    return list;
  }();
  return texts;
}

// The low byte names the key and the three top bits the modifiers: 0x4041 gives "Ctrl+A".
// PortableText does not depend on the user's language, which the comparison in ShortCutFromText
// relies on.
QString ShortCutToText(uint16_t code) {
  const Qt::Key key = QtKeyOf(uint8_t(code & 0xFF));
  if (code == 0 || key == Qt::Key_unknown) return QString();
  Qt::KeyboardModifiers modifiers;
  if (code & 0x2000) modifiers |= Qt::ShiftModifier;
  if (code & 0x4000) modifiers |= Qt::ControlModifier;
  if (code & 0x8000) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, key)).toString(QKeySequence::PortableText);
}

// Letter case is ignored but the order of the modifiers is not: "ctrl+f5" gives 0x4074,
// "Alt+Ctrl+A" gives 0.
uint16_t ShortCutFromText(const QString& text) {
  const QString wanted = text.trimmed();
  if (wanted.isEmpty()) return 0;
  for (uint16_t code : Codes())
    if (ShortCutToText(code).compare(wanted, Qt::CaseInsensitive) == 0) return code;
  return 0;
}

bool StartDetachedProgram(const QString& program, const QStringList& arguments, QString& error) {
  // The program, its folder and every argument go to the child as the file
  // system's bytes (a window's file name holds bytes that are not UTF-8 as
  // stand-in characters); looked up by those bytes as well.
  const std::string path = QStringToFileName(program);
  const platform::TFileNameKind kind = platform::FileNameKind(program);
  // Blank names are turned away here, before path.front() below needs a first character.
  if (program.trimmed().isEmpty() || kind == platform::TFileNameKind::None) {
    error = QString("The program \"%1\" does not exist.").arg(program);
    return false;
  }
  // Folders can carry the execute permission too, so access() alone would let them through.
  if (kind != platform::TFileNameKind::RegularFile || ::access(path.c_str(), X_OK) != 0) {
    error = QString("The file \"%1\" is not a program.").arg(program);
    return false;
  }
  platform::TChildCommand command;
  // A relative path is completed from the current folder. The child's folder is then cut after the
  // last slash: "/opt/x/prog" gives "/opt/x/", and "/prog" gives "/".
  command.Program = path.front() == '/' ? path : platform::QStringToFileName(platform::CurrentFolderName()) + "/" + path;
  command.Folder = command.Program.substr(0, command.Program.rfind('/') + 1);
  for (const QString& a : arguments) command.Arguments.push_back(QStringToFileName(a));
  std::string why;
  if (!platform::StartDetachedChild(command, &why)) {
    error = QString("The program \"%1\" cannot be started: %2").arg(program, platform::MessageToQString(why));
    return false;
  }
  return true;
}

}  // namespace qb::ide
