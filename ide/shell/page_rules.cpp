/*
 * Pure text and index rules for editor pages: splitting paths, naming saved and new files, finding
 * the module line, shortening names for display and stepping between pages. Text widths and the
 * existence of files are asked through the caller's callbacks, so the results depend only on what
 * is passed in. FolderOfPath and NameOfPath do the splitting for captions, Save As names and the
 * program skeleton; MinimizeFileName splits for itself and takes both kinds of slash. No state is
 * kept between calls, though MakeNewFileName advances the caller's number.
 */
#include "ide/shell/page_rules.h"

#include "ide/common/ide_utils.h"
#include "platform/text.h"

namespace qb::ide {

int FilterIndexOfExtension(std::string_view filter, std::string_view ext) {
  // The pieces are views into filter, so they hold only while its text does.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t bar = filter.find('|', start);
    pieces.push_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::string wanted = "*" + std::string(ext);
  int position = 0;
  // Captions stand at even indexes and patterns at odd ones: in "A|*.a|B|*.b" the extension ".b"
  // matches piece 3, which is position 2.
  for (size_t i = 1; i < pieces.size(); i += 2) {
    ++position;
    if (platform::SameText(pieces[i], wanted)) return position;
  }
  return 0;
}

// A page's name is the file system's: only "/" divides it.
std::string FolderOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  // The slash stays on the folder, so folder + name gives the path back.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

std::string NameOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension with its dot; empty when the name has none (a leading dot
// alone does not make one).
std::string ExtensionOf(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

}  // namespace

std::vector<std::string> DistinctFileCaptions(const std::vector<std::string>& fileNames) {
  const size_t n = fileNames.size();
  std::vector<std::string> names(n), folders(n), folderNames(n);
  for (size_t i = 0; i < n; ++i) {
    names[i] = NameOfPath(fileNames[i]);
    // The closing slash goes so that NameOfPath finds the folder's own name: "/w/ProjA/" gives
    // "ProjA".
    folders[i] = FolderOfPath(fileNames[i]);
    while (folders[i].size() > 1 && folders[i].back() == '/') folders[i].pop_back();
    folderNames[i] = NameOfPath(folders[i]);
  }
  // Compares page i with every other page. Without withName the key is ignored and only the file
  // names count.
  auto shared = [&](const std::vector<std::string>& key, size_t i, bool withName) {
    for (size_t j = 0; j < n; ++j)
      if (j != i && platform::AnsiSameText(names[j], names[i]) && (!withName || platform::AnsiSameText(key[j], key[i])))
        return true;
    return false;
  };
  std::vector<std::string> captions(n);
  for (size_t i = 0; i < n; ++i) {
    captions[i] = names[i];
    if (!shared(names, i, false) || folders[i].empty()) continue;
    // "/a/src/main.qbas" and "/b/src/main.qbas" share the folder name "src" too, so their captions
    // show "/a/src" and "/b/src".
    captions[i] += " (" + (shared(folderNames, i, true) ? folders[i] : folderNames[i]) + ")";
  }
  return captions;
}

std::string BaseWithoutExtension(const std::string& path) {
  std::string name = NameOfPath(path);
  // Only the last extension goes: "notes.v2.qbas" gives "notes.v2", and ".pld" stays whole.
  return name.substr(0, name.size() - ExtensionOf(name).size());
}

TSaveAsName SaveAsFileName(const std::string& chosen, int filterIndex) {
  TSaveAsName result;
  result.Folder = FolderOfPath(chosen);
  result.Base = SanitizeIdentifier(BaseWithoutExtension(chosen));
  // Filters 1 and 2 replace a typed extension: "my.txt" with filter 1 ends in ".qbas".
  std::string ext = filterIndex == 1 ? ".qbas" : filterIndex == 2 ? ".pld" : ExtensionOf(NameOfPath(chosen));
  result.FileName = result.Folder + result.Base + ext;
  return result;
}

int ModuleHeaderLine(const std::vector<std::string>& lines, bool wasNew, std::string_view oldBase) {
  std::string wanted = platform::LowerCase("module " + std::string(oldBase));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string lower = platform::LowerCase(lines[i]);
    bool match = wasNew ? platform::Trim(lower) == "module" : lower.find(wanted) != std::string::npos;
    if (match) return int(i);
  }
  return -1;
}

std::string MakeNewFileName(const std::string& folder, int& number, std::string_view ext,
                            const std::function<bool(const std::string&)>& exists) {
  auto make = [&] { return folder + "NewUnit_" + std::to_string(number) + std::string(ext); };
  std::string name = make();
  // The number keeps the value used in the returned name, so the next call starts there. The limit
  // ends the loop when exists keeps answering true.
  while (exists(name) && number < 100000) {
    ++number;
    name = make();
  }
  return name;
}

int NeighbourPageIndex(int position, int count, bool forward) {
  if (count < 2 || position < 0 || position >= count) return -1;
  // With three pages, forward from 2 gives 0 and backward from 0 gives 2.
  if (forward) return position + 1 >= count ? 0 : position + 1;
  return position - 1 < 0 ? count - 1 : position - 1;
}

}  // namespace qb::ide

namespace qb::ide {

std::string MinimizeFileName(const std::string& fileName, int maxWidth,
                             const std::function<int(const std::string&)>& width) {
  if (width(fileName) <= maxWidth) return fileName;
  const size_t slash = fileName.find_last_of("/\\");
  if (slash == std::string::npos) return fileName;
  const std::string name = fileName.substr(slash + 1);
  const bool rooted = fileName[0] == '/' || fileName[0] == '\\';
  // The root slash is held apart so that the loop cuts real folders only: "/a/b/c.x" splits into
  // "/", "a/b/" and "c.x".
  std::string folders = fileName.substr(rooted ? 1 : 0, slash + 1 - (rooted ? 1 : 0));
  std::string root = rooted ? fileName.substr(0, 1) : "";
  while (true) {
    const size_t cut = folders.find_first_of("/\\");
    if (cut == std::string::npos) break;
    folders.erase(0, cut + 1);
    // For "/a/b/c.x" this tries "/.../b/c.x", then "/.../c.x"; after the loop come ".../c.x" and
    // "c.x".
    std::string shown = root + ".../" + folders + name;
    if (width(shown) <= maxWidth) return shown;
  }
  if (!root.empty() && width(".../" + name) <= maxWidth) return ".../" + name;
  return name;
}

std::vector<std::string> ProgramSkeleton(const std::string& fileName) {
  std::string name = BaseWithoutExtension(fileName);
  for (char& c : name)
    if (c == ' ') c = '_';
  // Blanks are already replaced here, so "2 wires.qbas" becomes "_2_wires".
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(0, "_");
  return {"program " + name, "", "' Declarations section ", "", "main:", "'   Main program ", "end."};
}

}  // namespace qb::ide
