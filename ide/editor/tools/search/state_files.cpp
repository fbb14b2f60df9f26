#include "ide/editor/tools/search/state_files.h"

#include <charconv>
#include <filesystem>
#include <pugixml.hpp>
#include <cerrno>
#include <set>
#include <sstream>
#include <unordered_set>

#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide::editor {

namespace fs = std::filesystem;

namespace {

template <class N>
bool ParseNumber(std::string_view text, N& value, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseBool(std::string_view text, bool& value) {
  if (platform::AnsiSameText(text, "True")) {
    value = true;
    return true;
  }
  if (platform::AnsiSameText(text, "False")) {
    value = false;
    return true;
  }
  int64_t n = 0;
  if (!ParseNumber(text, n)) return false;
  value = n != 0;
  return true;
}

bool FolderExists(const std::string& fileName) {
  fs::path folder = fs::path(fileName).parent_path();
  std::error_code error;
  return folder.empty() || fs::is_directory(folder, error);
}

// The most a side file of a project (bookmarks, breakpoints) may hold.
constexpr uint64_t kSideFileLimit = uint64_t(16) << 20;

// A field's bytes as characters of the document, one per byte, so that the
// file (written and read as Latin-1) holds the very bytes: a file name need
// not be UTF-8, a comment is Windows-1252 text.
std::string BytesAsText(std::string_view bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      text.push_back(char(b));
    } else {
      text.push_back(char(0xC0 | (b >> 6)));
      text.push_back(char(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

// The way back: each character of the document (Latin-1 read) one byte.
std::string TextAsBytes(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      bytes.push_back(char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
    } else {
      bytes.push_back(char(c));
    }
  }
  return bytes;
}

// A bookmark's file as the file holds it; a file written before names kept
// their bytes holds a UTF-8 name as its text, found as such.
std::string StoredFileName(std::string_view text) {
  std::string bytes = TextAsBytes(text);
  if (bytes != text && !platform::FileExists(bytes) && platform::FileExists(text)) return std::string(text);
  return bytes;
}

// Side files that were not read whole and could not be moved aside: they
// are never written over while the program runs.
std::set<std::string>& UnwritableSideFiles() {
  static std::set<std::string> files;
  return files;
}

// The line and column (from 1) of a byte of the document text.
std::string PlaceInText(std::string_view text, ptrdiff_t offset) {
  if (offset < 0 || size_t(offset) > text.size()) return std::string();
  int line = 1, column = 1;
  for (size_t i = 0; i < size_t(offset); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;  // a letter of the file is one byte, here one or two
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A side file that could not be read whole keeps its bytes under a name of
// its own beside it ("<name>.damaged", else with a number), so that the
// rows written at the next save cannot take their place unnoticed. The
// sentence that tells the user where they went.
std::string KeepDamagedSideFile(const std::string& fileName) {
  for (int n = 1; n <= 99; ++n) {
    const std::string aside = fileName + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (platform::RenameFileNoReplace(fileName, aside)) return " Its contents are kept in '" + aside + "'.";
    if (errno != EEXIST) break;
  }
  UnwritableSideFiles().insert(fileName);
  return " It could not be kept under another name, so it is not written over.";
}

// The document text of a side file: every byte a letter (Latin-1), as
// UTF-8, so that a place the parser names is a place in the file.
struct TSideFile {
  std::string Name;
  std::string Text;
  const char* What;  // "bookmarks", "breakpoints"
  pugi::xml_document Doc;
  std::string Error;
  bool Whole = true;

  // Reads it through the one read helper. Missing: false with no error;
  // what is not a regular file, too large, unreadable or no XML: false with
  // the reason, naming the file and the place.
  bool Read() {
    std::string bytes;
    platform::TReadError why;
    if (!platform::ReadFileBytes(Name, bytes, kSideFileLimit, &why)) {
      if (why.Failure == platform::TReadFailure::Missing) return false;
      Error = std::string("The ") + What + " file '" + Name + "' cannot be read: " + platform::ReadErrorReason(why) + ".";
      // What is no regular file (a FIFO, a device) is never written to.
      Whole = why.Failure == platform::TReadFailure::NotRegular;
      return false;
    }
    Text = BytesAsText(bytes);
    const pugi::xml_parse_result parsed = Doc.load_buffer(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
      Fail(std::string("The ") + What + " file '" + Name + "' cannot be read: " + parsed.description() + " at " +
           PlaceInText(Text, parsed.offset) + ".");
      return false;
    }
    return true;
  }
  // The load stopped at an entry: the entries after it are not read.
  void Fail(std::string message) {
    Error = std::move(message);
    Whole = false;
  }
  // Where an entry begins in the file.
  std::string Place(const pugi::xml_node& node) const { return PlaceInText(Text, node.offset_debug()); }
  // The message of a file not read whole, with where its bytes are kept.
  std::string Finish() {
    if (!Whole) Error += KeepDamagedSideFile(Name);
    return Error;
  }
};

// The first of `names` that `entry` lacks; empty when it has them all.
std::string MissingChild(const pugi::xml_node& entry, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!entry.child(name)) return name;
  return std::string();
}

bool SaveDocument(const pugi::xml_document& doc, const std::string& fileName) {
  if (fileName.empty() || !FolderExists(fileName)) return false;
  if (UnwritableSideFiles().count(fileName) != 0) return false;
  // A FIFO or a device in the side file's place is never written to: it
  // is no file to keep the state in.
  if (!platform::NonRegularFileKind(fileName).empty()) return false;
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_latin1);
  return platform::WriteFileReplacing(fileName, text.str());
}

// The first word of a listing line as a number: decimal, or hexadecimal
// after "$" or "0x".
bool ListingAddress(const std::string& line, int64_t& address) {
  size_t end = line.find_first_of(" \t");
  std::string word = line.substr(0, end);
  size_t b = word.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  word = word.substr(b);
  if (!word.empty() && word[0] == '$') return ParseNumber(std::string_view(word).substr(1), address, 16);
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    return ParseNumber(std::string_view(word).substr(2), address, 16);
  return ParseNumber(std::string_view(word), address);
}

}  // namespace

std::string EditorStateFileName(const std::string& sourceFile) {
  // A file of the installation (a device description, a definition unit)
  // is only read: its state goes to the user's cache.
  if (platform::IsInstallationFile(sourceFile))
    return platform::InstallationFileCacheName(sourceFile, "EditorState", ".ini");
  return sourceFile + ".ini";
}

void SaveEditorStateFile(const std::string& sourceFile, const TEditorState& state) {
  const std::string name = EditorStateFileName(sourceFile);
  // A FIFO or a device in the state file's place is never written to.
  if (!platform::NonRegularFileKind(name).empty()) return;
  if (name != sourceFile + ".ini" && !platform::ForceFolder(name.substr(0, name.rfind('/')))) return;
  try {
    // Written whole under its own name: "a\\b.qbas.ini" is never taken for
    // "a/b.qbas.ini" of another file, and no line of an older save is left.
    platform::TIniFile ini;
    ini.WriteInteger("Position", "Line", state.Line);
    ini.WriteInteger("Position", "Column", state.Column);
    int k = 0;
    for (int line : state.FoldedLines) ini.WriteInteger("FoldedLines", "Line" + std::to_string(k++), line);
    ini.WriteInteger("FoldedLines", "Count", k);
    platform::WriteFileReplacing(name, ini.Text());
  } catch (...) {
    // The state is a convenience; a file that cannot be written is left.
  }
}

bool LoadEditorStateFile(const std::string& sourceFile, TEditorState& state) {
  const std::string name = EditorStateFileName(sourceFile);
  std::error_code error;
  if (!fs::is_regular_file(name, error)) return false;
  try {
    platform::TIniFile ini(name);
    state.Line = ini.ReadInteger("Position", "Line", 1);
    state.Column = ini.ReadInteger("Position", "Column", 1);
    state.FoldedLines.clear();
    // The keys present only: the count in the file is no bound to walk.
    for (const auto& [k, value] : ini.ReadCountedEntries("FoldedLines", "Line")) {
      int32_t line = -1;
      if (platform::TryStrToInt(value, line) && line != -1) state.FoldedLines.push_back(line);
    }
  } catch (...) {
    return false;
  }
  return true;
}

std::string ProjectSideFile(const std::string& projectFile, const std::string& extension) {
  return fs::path(projectFile).replace_extension(extension).string();
}

bool SaveBookmarkFile(const std::string& fileName, const std::vector<TBookMark>& marks) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("BOOKMARKS");
  for (const TBookMark& m : marks) {
    pugi::xml_node bm = root.append_child("BM");
    bm.append_child("ID").text().set(std::to_string(m.Number).c_str());
    bm.append_child("Line").text().set(std::to_string(m.Line).c_str());
    bm.append_child("File").text().set(BytesAsText(m.FileName).c_str());
    bm.append_child("Comment").text().set(BytesAsText(m.Comment).c_str());
  }
  return SaveDocument(doc, fileName);
}

TLoadResult<TBookMark> LoadBookmarkFile(const std::string& fileName) {
  TLoadResult<TBookMark> result;
  std::error_code error;
  if (!fs::exists(fileName, error)) return result;
  result.Exists = true;
  TSideFile file{fileName, {}, "bookmarks", {}, {}, true};
  if (file.Read()) {
    int index = 0;
    // Rows of one file and line are one row: the first is kept.
    std::unordered_set<std::string> seen;
    for (pugi::xml_node bm = file.Doc.document_element().first_child(); bm; bm = bm.next_sibling()) {
      if (bm.type() != pugi::node_element) continue;
      ++index;
      const auto entry = [&] {
        return "Bookmark " + std::to_string(index) + " in '" + fileName + "' (" + file.Place(bm) + ")";
      };
      if (const std::string lacking = MissingChild(bm, {"ID", "Line", "File", "Comment"}); !lacking.empty()) {
        file.Fail(entry() + " lacks its \"" + lacking + "\" element; the bookmarks after it are not read.");
        break;
      }
      TBookMark mark;
      if (!ParseNumber(std::string_view(bm.child("ID").text().get()), mark.Number) ||
          !ParseNumber(std::string_view(bm.child("Line").text().get()), mark.Line)) {
        file.Fail(entry() + " has no valid \"ID\" or \"Line\"; the bookmarks after it are not read.");
        break;
      }
      mark.FileName = StoredFileName(bm.child("File").text().get());
      mark.Comment = TextAsBytes(bm.child("Comment").text().get());
      if (seen.insert(std::to_string(mark.Line) + '\0' + mark.FileName).second) result.Items.push_back(std::move(mark));
    }
  }
  result.Error = file.Finish();
  return result;
}

bool SaveBreakpointFile(const std::string& fileName, const TBreakPointList& breakpoints) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("BREAKS");
  for (const TBreakPoint& b : breakpoints) {
    if (b.Kind == 2) continue;
    pugi::xml_node bp = root.append_child("BP");
    bp.append_child("UnitName").text().set(b.UnitName.c_str());
    bp.append_child("Line").text().set(std::to_string(b.Line).c_str());
    bp.append_child("Enabled").text().set(b.Enabled ? "True" : "False");
    bp.append_child("Type").text().set(std::to_string(static_cast<int>(b.Kind)).c_str());
  }
  return SaveDocument(doc, fileName);
}

TLoadResult<TBreakPoint> LoadBreakpointFile(const std::string& fileName,
                                            const std::vector<std::string>* listingLines) {
  TLoadResult<TBreakPoint> result;
  std::error_code error;
  if (!fs::exists(fileName, error)) return result;
  result.Exists = true;
  TSideFile file{fileName, {}, "breakpoints", {}, {}, true};
  if (file.Read()) {
    int index = 0;
    // Rows of one unit and line are one row: the first is kept.
    std::unordered_set<std::string> seen;
    for (pugi::xml_node bp = file.Doc.document_element().first_child(); bp; bp = bp.next_sibling()) {
      if (bp.type() != pugi::node_element) continue;
      ++index;
      const auto entry = [&] {
        return "Breakpoint " + std::to_string(index) + " in '" + fileName + "' (" + file.Place(bp) + ")";
      };
      if (const std::string lacking = MissingChild(bp, {"UnitName", "Line", "Enabled", "Type"}); !lacking.empty()) {
        file.Fail(entry() + " lacks its \"" + lacking + "\" element; the breakpoints after it are not read.");
        break;
      }
      TBreakPoint b;
      int64_t lineValue = 0;
      int kind = 0;
      bool on = false;
      if (!ParseNumber(std::string_view(bp.child("Line").text().get()), lineValue) ||
          !ParseBool(std::string_view(bp.child("Enabled").text().get()), on) ||
          !ParseNumber(std::string_view(bp.child("Type").text().get()), kind) || kind < 0 || kind > 255) {
        file.Fail(entry() + " has no valid \"Line\", \"Enabled\" or \"Type\"; the breakpoints after it are not read.");
        break;
      }
      b.UnitName = bp.child("UnitName").text().get();
      b.Line = static_cast<int32_t>(lineValue);
      b.Enabled = on ? 1 : 0;
      b.Kind = static_cast<uint8_t>(kind);
      if (b.Kind == 2) continue;  // never matched; never kept
      if (b.Kind == 1) {
        if (!listingLines || b.Line < 1 || b.Line > static_cast<int64_t>(listingLines->size())) continue;
        if (!ListingAddress((*listingLines)[static_cast<size_t>(b.Line - 1)], b.LineOrAddress)) continue;
      }
      if (seen.insert(std::to_string(b.Line) + '\0' + b.UnitName).second) result.Items.push_back(std::move(b));
    }
  }
  result.Error = file.Finish();
  return result;
}

}  // namespace qb::ide::editor
