/*
 * Walks a source folder recursively and copies each matching file according to the chosen
 * overwrite mode. CopyFolder resets the counters, normalizes both paths and hands them to a TWalk,
 * whose Folder method decides per entry whether to descend, skip, ask or copy, and whose CopyOne
 * does the copying and the bookkeeping. Both methods write to one TCopyFolderState, so an answer
 * such as YesToAll given deep in the tree holds for the rest of the call. A false from Folder
 * travels up through the recursion to the caller.
 */
#include "designer/workspace/files/folder_copy.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <algorithm>
#include <system_error>

#include "platform/paths.h"

namespace qb::designer {

namespace fs = std::filesystem;

namespace {

// Whether two files hold the same bytes (false when either cannot be read).
bool SameContent(const fs::path& a, const fs::path& b) {
  // Sizes are compared first, so files of different length are told apart without being read. A
  // failed size query or read counts as different, which makes the cmIfNewer comparison lean
  // towards copying.
  std::error_code ec;
  const auto sizeA = fs::file_size(a, ec);
  if (ec) return false;
  const auto sizeB = fs::file_size(b, ec);
  if (ec || sizeA != sizeB) return false;
  std::string bytesA, bytesB;
  return platform::ReadFileBytes(a.string(), bytesA, platform::kDefaultReadLimit, nullptr) &&
         platform::ReadFileBytes(b.string(), bytesB, platform::kDefaultReadLimit, nullptr) && bytesA == bytesB;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// which a plain char above 127 can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The local time of a file as "dd.mm.yyyy hh:nn"; 1 January 1900 when it
// cannot be converted.
std::string FileTimeText(const fs::file_time_type& time) {
  std::tm local{};
  bool ok = false;
  try {
    const auto system = std::chrono::file_clock::to_sys(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    ok = localtime_r(&t, &local) != nullptr;
  } catch (...) {
    ok = false;
  }
  // A zeroed tm with day 1 prints as "01.01.1900 00:00", because tm_mon counts from 0 and tm_year
  // from 1900.
  if (!ok) {
    local = {};
    local.tm_mday = 1;
    local.tm_year = 0;
  }
  // Room for five int fields at their widest.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return buffer;
}

// fs::equivalent compares the actual folders, so two spellings or a symbolic link still match, but
// it needs existing paths. Otherwise the resolved path texts are compared.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Holds only references, so the options, hooks and state must outlive the walk.
class TWalk {
 public:
  TWalk(const TCopyFolderOptions& options, const TCopyFolderHooks& hooks, TCopyFolderState& state)
      : FOptions(options), FHooks(hooks), FState(state) {}

  bool Folder(const fs::path& source, const fs::path& destination, const fs::path& topDestination);

 private:
  bool CopyOne(const fs::path& from, const fs::path& to, bool exists);

  const TCopyFolderOptions& FOptions;
  const TCopyFolderHooks& FHooks;
  TCopyFolderState& FState;
};

// The parameter topDestination stays the same at every level while destination moves down with the
// recursion; it is what keeps the walk out of its own output.
bool TWalk::Folder(const fs::path& source, const fs::path& destination, const fs::path& topDestination) {
  std::error_code ec;
  if (!fs::is_directory(destination, ec)) {
    fs::create_directories(destination, ec);
    if (!fs::is_directory(destination)) throw ECopyFolderError("Cannot create " + destination.generic_string() + "/");
  }
  // This check comes after the folder is made, so an empty mask still leaves the destination
  // folder behind.
  if (FOptions.Mask.empty()) {
    if (FHooks.ShowMessage) FHooks.ShowMessage("Invalid mask \"" + FOptions.Mask + "\" entered, see documentation");
    return false;
  }
  // The entries are read first, so that files this walk writes into a
  // destination inside the source are not met again.
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  bool ok = true;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // "." and ".." are never listed by the iterator; names beginning with
    // "." are left out like them.
    if (name.empty() || name[0] == '.') continue;
    const std::string upper = Upper(name);
    if (upper == "RECYCLED" || upper == "$RECYCLE") continue;
    std::error_code typeError;
    if (entry.is_directory(typeError)) {
      if (!FOptions.Recurse) continue;
      // A destination inside the source is not walked into.
      if (SameFolder(entry.path(), topDestination) || SameFolder(entry.path(), destination)) continue;
      // With Flatten, a/x.txt and b/x.txt both aim at destination/x.txt; the second then meets an
      // existing file and is treated by Mode.
      const fs::path sub = FOptions.Flatten ? destination : destination / name;
      // Leaving at once lets a Cancel in a deep folder stop the remaining entries at every level
      // above.
      if (!Folder(entry.path(), sub, topDestination)) return false;
      continue;
    }
    // The mask is tested on files only. With "*.cpp" every subfolder is still entered, and its
    // counterpart is created even if nothing in it matches.
    if (!MatchesMask(name, FOptions.Mask)) continue;
    const fs::path target = destination / name;
    std::error_code existsError;
    const bool exists = fs::exists(target, existsError);
    if (!exists) {
      if (!CopyOne(entry.path(), target, false)) ok = false;
      continue;
    }
    std::error_code timeError;
    const auto targetTime = fs::last_write_time(target, timeError);
    if (timeError) continue;  // an existing file that cannot be read is skipped
    const auto sourceTime = fs::last_write_time(entry.path(), timeError);
    bool copy = false;
    switch (FOptions.Mode) {
      case cmAlways:
        copy = true;
        break;
      case cmIfNewer:
        // Contents are read only when the times are equal, since the conditions before SameContent
        // end the test early.
        copy = !timeError && (sourceTime > targetTime || (FOptions.CopyEqualTimesWhenDifferent &&
                                                          sourceTime == targetTime &&
                                                          !SameContent(entry.path(), target)));
        break;
      case cmAsk: {
        // Once either "to all" answer is stored, no more questions are asked; after NoToAll, copy
        // stays false and the file counts as left alone.
        if (FState.YesToAll) {
          copy = true;
        } else if (!FState.NoToAll) {
          const std::string question = "Replace " + target.generic_string() + " created " + FileTimeText(targetTime) +
                                       "\r" + "with " + entry.path().generic_string() + " created " +
                                       FileTimeText(sourceTime);
          const TOverwriteAnswer answer = FHooks.AskOverwrite ? FHooks.AskOverwrite(question) : TOverwriteAnswer::No;
          if (answer == TOverwriteAnswer::YesToAll) FState.YesToAll = true;
          if (answer == TOverwriteAnswer::NoToAll) FState.NoToAll = true;
          if (answer == TOverwriteAnswer::Cancel) {
            ++FState.LeftAlone;
            return false;
          }
          copy = answer == TOverwriteAnswer::Yes || answer == TOverwriteAnswer::YesToAll;
        }
        break;
      }
      default:
        break;
    }
    if (!copy) {
      ++FState.LeftAlone;
      continue;
    }
    if (!CopyOne(entry.path(), target, true)) ok = false;
  }
  return ok;
}

bool TWalk::CopyOne(const fs::path& from, const fs::path& to, bool exists) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(from, ec);
  // A refusal returns true because it is a choice, not a failure, and leaves the walk's result
  // untouched. A size that cannot be read is passed as 0.
  if (FHooks.Approve && !FHooks.Approve(from.generic_string(), to.generic_string(), ec ? 0 : size)) {
    ++FState.Refused;
    return true;
  }
  // A failed copy is counted as such and named: the walk's answer is then
  // false, so that nobody takes a half-made copy for a complete one.
  // The copy replaces the old file only once it is whole.
  if (!platform::CopyFileReplacing(from.string(), to.string())) {
    FState.Failed.push_back(from.generic_string() + ": " + std::generic_category().message(errno));
    return false;
  }
  ++FState.Copied;
  if (exists) ++FState.Overwritten;
  if (FOptions.ClearReadOnly) {
    std::error_code permError;
    // The source's permissions decide: if its owner cannot write, the target gets the same bits
    // plus owner write.
    const fs::perms perms = fs::status(from, permError).permissions();
    if (!permError && (perms & fs::perms::owner_write) == fs::perms::none)
      fs::permissions(to, perms | fs::perms::owner_write, permError);
  }
  return true;
}

}  // namespace

// For "ab.cpp" and "*.cpp", the star first takes nothing; "a" and then "b" fail against ".", so
// starName moves to 1 and 2, and from there ".cpp" matches to the end.
bool MatchesMask(const std::string& name, const std::string& mask) {
  // Iterative matching with one back-track point for the last "*".
  size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && Lower(mask[m]) == Lower(name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      // Lets the last star take one more character and retries the mask just after it. Earlier
      // stars need no second try.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool CopyFolder(const std::string& source, const std::string& destination, const TCopyFolderOptions& options,
                const TCopyFolderHooks& hooks, TCopyFolderState* state) {
  TCopyFolderState local;
  TCopyFolderState& walkState = state ? *state : local;
  // Clears a state the caller reuses, so neither counts nor "to all" answers carry over from an
  // earlier call.
  walkState = TCopyFolderState{};
  const fs::path from(platform::NormalizePath(source));
  const fs::path to(platform::NormalizePath(destination));
  TWalk walk(options, hooks, walkState);
  return walk.Folder(from, to, to);
}

}  // namespace qb::designer
