/*
 * Searches files for a text and reports each matching line with its position and an HTML preview.
 * RunFindJob goes through a folder tree or a given list of files, SearchOneFile reads a file into
 * lines and tests them with FindInLine, and hits leave through the sink's callbacks. TFindWorker
 * runs such a job on its own thread, so the sink and the done callback are called on that thread.
 * A shared stop flag ends the job between two files.
 */
#include "ide/editor/tools/search/find_in_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "platform/markup.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace fs = std::filesystem;

namespace {

bool IsWordByte(unsigned char c) {
  if (c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (c < 128) return false;
  // Letters of the 8-bit code page have two cases.
  std::string one(1, static_cast<char>(c));
  return platform::AnsiUpperCase(one) != platform::AnsiLowerCase(one);
}

// The most a file searched is read of: far more than any source.
constexpr uint64_t kSearchedFileLimit = uint64_t(64) << 20;

// Through the one read helper: a FIFO, a device or a folder among the files
// searched is passed over (as unreadable), never waited on.
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::string text;
  if (!platform::ReadFileBytes(fileName, text, kSearchedFileLimit, nullptr)) return false;
  lines.clear();
  size_t pos = 0;
  // A final line break does not produce an extra empty line: "a\r\nb\n" gives a and b.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return true;
}

}  // namespace

int WholeWordPos(std::string_view text, std::string_view line, bool caseSensitive, int start) {
  // An empty line is tested before an empty text, so it yields 0 even when the text is empty too.
  if (line.empty()) return 0;
  if (text.empty()) return 1;
  std::string t(text), l(line);
  if (!caseSensitive) {
    t = platform::AnsiLowerCase(t);
    l = platform::AnsiLowerCase(l);
  }
  size_t from = start > 1 ? static_cast<size_t>(start - 1) : 0;
  while (from <= l.size()) {
    size_t p = l.find(t, from);
    if (p == std::string::npos) return 0;
    bool before = p == 0 || !IsWordByte(static_cast<unsigned char>(l[p - 1]));
    size_t after = p + t.size();
    bool behind = after >= l.size() || !IsWordByte(static_cast<unsigned char>(l[after]));
    if (before && behind) return static_cast<int>(p) + 1;
    // The search resumes one byte on, so overlapping candidates are tested too. For cat in "concat
    // cat" the hit at index 3 fails because n precedes it; the next, at index 7, stands alone and
    // gives 8.
    from = p + 1;
  }
  return 0;
}

int FindInLine(const TFindSettings& s, std::string_view line) {
  if (s.WholeWords) return WholeWordPos(s.Text, line, s.CaseSensitive);
  // The result is a 1-based column, with 0 for no match: print in "  Print x" without case
  // sensitivity is found at index 2 and gives 3.
  size_t p = s.CaseSensitive ? line.find(s.Text)
                             : platform::AnsiUpperCase(line).find(platform::AnsiUpperCase(s.Text));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string BuildPreview(const std::vector<std::string>& lines, int index, const std::string& text) {
  const int count = static_cast<int>(lines.size());
  const std::string upperText = platform::AnsiUpperCase(text);
  const std::string mark =
      "<span style=\"color:red\"><b>" + platform::MarkupEscape(text, platform::TMarkupQuotes::Double) + "</b></span>";
  std::string html = "<p style=\"white-space:pre\">";
  // Up to five lines on either side, cut at the ends of the file: index 2 of 4 lines shows all
  // four, numbered 1 to 4.
  for (int j = std::max(0, index - 5); j <= std::min(count - 1, index + 5); ++j) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", j + 1);
    html += "<span style=\"background-color:silver\"><b>";
    html += number;
    html += "</b></span>   ";
    const std::string& line = lines[j];
    if (text.empty()) {
      html += platform::MarkupEscape(line, platform::TMarkupQuotes::Double);
    } else {
      const std::string upper = platform::AnsiUpperCase(line);
      size_t from = 0;
      for (size_t p = upper.find(upperText); p != std::string::npos; p = upper.find(upperText, from)) {
        html += platform::MarkupEscape(std::string_view(line).substr(from, p - from), platform::TMarkupQuotes::Double);
        html += mark;
        // The positions come from the upper-cased copy but cut the original line, so changing case
        // must keep the byte length. text is not empty here, so the loop moves forward.
        from = p + text.size();
      }
      html += platform::MarkupEscape(std::string_view(line).substr(from), platform::TMarkupQuotes::Double);
    }
    html += "<br>";
  }
  html += "</p>";
  return html;
}

bool MaskMatches(std::string_view mask, std::string_view fileName) {
  // This mask also takes names without an extension; other masks are compared with "*" plus the
  // last extension, as in "*.bas".
  if (mask == "*.*") return true;
  std::string extension = fs::path(std::string(fileName)).extension().string();
  return platform::AnsiSameText("*" + extension, mask);
}

bool SearchOneFile(const TFindSettings& settings, const std::string& fileName, const TFindSink& sink) {
  if (settings.Text.empty()) return true;
  std::vector<std::string> lines;
  if (!ReadLines(fileName, lines)) {
    if (sink.Unreadable) sink.Unreadable(fileName);
    return false;
  }
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    // A line is reported once, at its first match, however many it holds.
    int column = FindInLine(settings, lines[i]);
    if (column == 0) continue;
    TFindData data;
    data.Line = i + 1;
    data.Column = column;
    data.FileName = fileName;
    data.Text = lines[i];
    data.Preview = BuildPreview(lines, i, settings.Text);
    if (sink.Found) sink.Found(data);
  }
  return true;
}

namespace {

// The walk of one folder: its files by the mask, then its subfolders.
bool WalkFolder(const TFindJob& job, const fs::path& folder, const TFindSink& sink, const std::atomic<bool>& stop,
                bool subfolders) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  // Directory iteration has no defined order; sorting makes the order of the results repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  std::vector<fs::path> folders;
  for (const fs::directory_entry& e : entries) {
    std::error_code ec;
    if (e.is_symlink(ec) && e.is_directory(ec)) continue;  // a link to a folder is not entered
    if (e.is_directory(ec)) {
      folders.push_back(e.path());
      continue;
    }
    if (!MaskMatches(job.Mask, e.path().filename().string())) continue;
    SearchOneFile(job.Settings, e.path().string(), sink);
    // Checked after each searched file, so a file already begun is finished and its hits are still
    // reported.
    if (stop) return true;
  }
  if (!subfolders) return false;
  for (const fs::path& f : folders)
    if (WalkFolder(job, f, sink, stop, true)) return true;
  return false;
}

}  // namespace

bool RunFindJob(const TFindJob& job, const TFindSink& sink, const std::atomic<bool>& stop) {
  // A folder takes precedence; Files is read when Folder is empty.
  if (!job.Folder.empty()) return WalkFolder(job, fs::path(job.Folder), sink, stop, job.Subfolders);
  for (const std::string& file : job.Files) {
    SearchOneFile(job.Settings, file, sink);
    if (stop) return true;
  }
  return false;
}

TFindWorker::~TFindWorker() {
  // Set before waiting, so the join lasts no longer than the current file; destroying a joinable
  // std::thread would terminate the program.
  stop_ = true;
  Wait();
}

void TFindWorker::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TFindWorker::Start(TFindJob job, TFindSink sink, std::function<void(bool stopped)> done) {
  if (thread_.joinable()) {
    // The old run must end before stop_ is cleared below, or it would miss the request. Since this
    // joins, Start and Wait must not be called from the callbacks on the worker thread.
    stop_ = true;
    thread_.join();
  }
  stop_ = false;
  // Set before the thread starts, so the caller sees a running search at once; the thread clears
  // it before calling done.
  running_ = true;
  thread_ = std::thread([this, job = std::move(job), sink = std::move(sink), done = std::move(done)] {
    bool stopped = RunFindJob(job, sink, stop_);
    running_ = false;
    if (done) done(stopped);
  });
}

}  // namespace qb::ide::editor
