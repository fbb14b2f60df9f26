// Find in files without a window: the line comparisons, the HTML preview of
// a hit, the search of one file, the folder walk and a worker thread that
// runs a whole search and can be stopped between files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qb::ide::editor {

// The first position (1-based) at or after `start` where `text` stands in
// `line` with neither a letter, a digit nor an underscore right before or
// right after it; 0 when there is none. 1 for an empty text, 0 for an empty
// line.
int WholeWordPos(std::string_view text, std::string_view line, bool caseSensitive, int start = 1);

struct TFindSettings {
  std::string Text;
  bool CaseSensitive = false;
  bool WholeWords = false;
};

// The 1-based position of the first hit of the text in the line by the
// settings' comparison; 0 for none.
int FindInLine(const TFindSettings& settings, std::string_view line);

// The preview of a hit on line `index` (0-based) of `lines`: up to five
// lines on each side, each with its number right-aligned in four places on
// silver and every occurrence of the text (found without regard to case)
// shown as the text typed, bold red. File text and search text are escaped,
// so only the preview's own tags remain.
std::string BuildPreview(const std::vector<std::string>& lines, int index, const std::string& text);

// One result row.
struct TFindData {
  int Line = 0;    // 1-based
  int Column = 0;  // 1-based, the first hit
  std::string FileName;
  std::string Text;     // the whole line
  std::string Preview;  // HTML
};

// Files of a folder walk: every file whose extension matches the mask
// ("*.*" takes all, "*.ext" that extension in any case; any other mask takes
// none), in name order, subfolders (after the files) only with
// `subfolders`. Symbolic links to folders are not entered.
bool MaskMatches(std::string_view mask, std::string_view fileName);

// What the worker reports. Called on the worker's thread.
struct TFindSink {
  std::function<void(const TFindData&)> Found;
  // A file that could not be read: its name.
  std::function<void(const std::string&)> Unreadable;
};

// Searches one file; false when it could not be read.
bool SearchOneFile(const TFindSettings& settings, const std::string& fileName, const TFindSink& sink);

// A whole search: the given files in order, or the walk of a folder.
struct TFindJob {
  TFindSettings Settings;
  std::vector<std::string> Files;  // used when Folder is empty
  std::string Folder;
  std::string Mask = "*.*";
  bool Subfolders = false;
};

// Runs a job; `stop` is read between files. True when the job ended
// because of it.
bool RunFindJob(const TFindJob& job, const TFindSink& sink, const std::atomic<bool>& stop);

// Runs one job at a time on its own thread. Stop ends the job after the
// file being searched; the destructor stops and joins.
class TFindWorker {
 public:
  TFindWorker() = default;
  ~TFindWorker();
  TFindWorker(const TFindWorker&) = delete;
  TFindWorker& operator=(const TFindWorker&) = delete;

  // Waits for a running job to end (after asking it to stop), then starts
  // this one. `done` is called on the worker's thread at the end with the
  // stopped flag.
  void Start(TFindJob job, TFindSink sink, std::function<void(bool stopped)> done);
  void Stop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  bool Running() const { return running_; }
  // Blocks until the current job (if any) has ended.
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};

}  // namespace qb::ide::editor
