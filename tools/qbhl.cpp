// qbhl: prints how one of the editor's highlighters splits a file, for
// reading and for bug reports. The file is cut into lines at CR LF, CR or LF
// (as the editor holds it) and scanned line by line, the range state of each
// line's end carried to the next, as the editor does.
//
//   qbhl --lang <language> <file>
//
// language: basic, pascal, c, avr, 8051, pic, pic32, arm, ft900, dspic, html or
// xml.
//
// Output, per line of the file:
//   line <number, from 1>
//     <kind> <start> "<text>"      one row per token, start counted from 0
//   range <range state at the line's end>
// In the text a double quote and a backslash are written \" and \\, and
// bytes below 32 or above 126 as \xNN. Errors go to standard error and give
// exit code 1.
#include <iostream>
#include <string>
#include <vector>

#include "compiler/model/file_limits.h"
#include "ide/editor/highlighters/highlighter_languages.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

std::string Quoted(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c > 126) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string LanguageList() {
  std::string list;
  for (const std::string& name : qb::ide::HighlighterLanguages())
    list += (list.empty() ? "" : ", ") + name;
  return list;
}

int Usage() {
  std::cerr << "usage: qbhl --lang <language> <file>\n"
            << "languages: " << LanguageList() << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string language, fileName;
  bool haveLanguage = false, haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lang" && i + 1 < argc && !haveLanguage) {
      language = argv[++i];
      haveLanguage = true;
    } else if (!arg.starts_with("-") && !haveFile) {
      fileName = arg;
      haveFile = true;
    } else {
      return Usage();
    }
  }
  if (!haveLanguage || !haveFile) return Usage();

  std::unique_ptr<qb::platform::TSynCustomHighlighter> highlighter =
      qb::ide::CreateLanguageHighlighter(language);
  if (!highlighter) {
    std::cerr << "qbhl: Unknown language \"" << language << "\" (languages: " << LanguageList()
              << ")\n";
    return 1;
  }
  std::string text;
  qb::platform::TReadError unread;
  if (!qb::platform::ReadFileBytes(fileName, text, qb::kSourceFileLimit, &unread)) {
    if (unread.Failure == qb::platform::TReadFailure::Missing)
      std::cerr << "qbhl: Cannot open file \"" << fileName << "\"\n";
    else
      std::cerr << "qbhl: " << qb::platform::ReadErrorText(unread) << "\n";
    return 1;
  }

  std::vector<std::string> lines = qb::platform::SplitLines(text);
  // A line end at the end of the file opens no further line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::string out;
  highlighter->ResetRangeState();
  for (size_t i = 0; i < lines.size(); ++i) {
    out += "line " + std::to_string(i + 1) + "\n";
    highlighter->BeginLine(lines[i], static_cast<int>(i));
    for (; !highlighter->AtLineEnd(); highlighter->NextToken())
      out += "  " + std::to_string(highlighter->TokenKind()) + " " +
             std::to_string(highlighter->TokenStart()) + " " +
             Quoted(highlighter->TokenText()) + "\n";
    out += "range " + std::to_string(highlighter->RangeState()) + "\n";
  }
  std::cout << out;
  return std::cout.good() ? 0 : 1;
}
