/*
 * Keeps a log of driver events as fixed-size binary records and builds a compressed report from
 * such events. TDriverEventLog::Append reads the existing records, adds one, drops the oldest
 * beyond the limit and replaces the file by renaming a new one over it. WriteDriverLogFile joins
 * an environment text, a system record and the encoded events into one block, then packs it with
 * zlib behind a small header. Both paths share EncodeDriverEvent, whose byte offsets must agree
 * with those in DecodeDriverEvent. Event times are day counts with the time of day as the
 * fraction, which the last two functions turn into text.
 */
#include "programmer/core/app/driver_log.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "platform/user_folders.h"

namespace qb::programmer {

namespace {

// Stores the low byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
void PutWord(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t* at) {
  // The top byte is widened to unsigned before the shift, because a value from 0x80 up shifted by
  // 24 would not fit a signed int.
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// A text field is a length byte followed by the characters, so a field of 128 holds at most 127
// and longer texts are cut. The field must not exceed 256, or the length would not fit its byte.
// Bytes after the text are left as they were.
void PutText(std::uint8_t* at, std::size_t field, const std::string& text) {
  const std::size_t n = std::min(text.size(), field - 1);
  at[0] = static_cast<std::uint8_t>(n);
  std::memcpy(at + 1, text.data(), n);
}

std::string GetText(const std::uint8_t* at, std::size_t field) {
  // The stored length is limited to the field, so a damaged length byte of 200 in a field of 128
  // reads 127 characters and not the neighbouring field.
  const std::size_t n = std::min<std::size_t>(at[0], field - 1);
  return std::string(reinterpret_cast<const char*>(at + 1), n);
}

void Append(std::vector<std::uint8_t>& out, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t w[4];
  PutWord(w, v);
  Append(out, w, 4);
}

bool WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The civil date of a day count since 30.12.1899.
void CivilFromDays(double days, int& y, unsigned& m, unsigned& d, unsigned& hh, unsigned& mm, unsigned& ss) {
  // floor puts the whole days on one side and a fraction from 0 up to 1 on the other, also for
  // negative counts.
  const double whole = std::floor(days);
  // 25569 is the day count of 1 January 1970 and 719468 the days from 1 March of year 0 to that
  // date. Years start in March here, so the leap day comes last and does not shift the months. For
  // 25569.5, z is 719468.
  long z = static_cast<long>(whole) - 25569 + 719468;  // days since 0000-03-01
  // An era is 400 years or 146097 days. The adjustment for negative z makes the division round
  // down instead of towards zero, which keeps doe within 0 to 146096.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that a division by 365 gives the year of the era. With z 719468 the
  // era is 4, doe 135080 and yoe 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The months from March on follow a pattern of 153 days in five months. Day 306 of the year
  // gives mp 10 and d 1, which is 1 January.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they add one: 369 + 1600 + 1 is
  // 1970.
  y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2);
  const long seconds = std::lround((days - whole) * 86400.0);
  hh = static_cast<unsigned>(seconds / 3600 % 24);
  mm = static_cast<unsigned>(seconds / 60 % 60);
  ss = static_cast<unsigned>(seconds % 60);
}

}  // namespace

// The array starts zeroed, so unused text bytes are zero and equal events give equal records. The
// fields fill offsets 0 to 927 without gaps; a changed width moves everything behind it and must
// be repeated in DecodeDriverEvent.
std::array<std::uint8_t, kDriverEventSize> EncodeDriverEvent(const TDriverEvent& e) {
  std::array<std::uint8_t, kDriverEventSize> r{};
  std::memcpy(r.data(), &e.Time, 8);
  PutText(r.data() + 8, 128, e.Type);
  PutText(r.data() + 136, 128, e.User);
  PutText(r.data() + 264, 128, e.Computer);
  PutText(r.data() + 392, 16, e.Source);
  PutWord(r.data() + 408, e.Category);
  // The top four bits are dropped on writing, so an id of 0xC0000005 reads back as 5.
  PutWord(r.data() + 412, e.EventId & 0x0FFFFFFF);
  PutText(r.data() + 416, 256, e.Message);
  PutText(r.data() + 672, 256, e.Strings);
  return r;
}

// Reads the same offsets as EncodeDriverEvent. The caller has to supply a full record, as no
// length is passed to check against.
TDriverEvent DecodeDriverEvent(const std::uint8_t* r) {
  TDriverEvent e;
  std::memcpy(&e.Time, r, 8);
  e.Type = GetText(r + 8, 128);
  e.User = GetText(r + 136, 128);
  e.Computer = GetText(r + 264, 128);
  e.Source = GetText(r + 392, 16);
  e.Category = GetWord(r + 408);
  e.EventId = GetWord(r + 412);
  e.Message = GetText(r + 416, 256);
  e.Strings = GetText(r + 672, 256);
  return e;
}

std::string DriverLogEnvironmentText() {
  utsname u{};
  ::uname(&u);
  // The call gets one byte less than the array, so the zero at the end survives a host name that
  // fills it.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  // The fallback applies only to a variable that is not set; one set to an empty text stays empty.
  auto env = [](const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : fallback;
  };
  const std::string user = env("USER", env("LOGNAME", ""));
  const std::pair<const char*, std::string> lines[] = {
      {"COMPUTERNAME", env("COMPUTERNAME", host)},
      {"ComSpec", env("ComSpec", env("SHELL", ""))},
      {"LOGONSERVER", env("LOGONSERVER", "")},
      {"NUMBER_OF_PROCESSORS", env("NUMBER_OF_PROCESSORS", std::to_string(std::thread::hardware_concurrency()))},
      {"OS", env("OS", u.sysname)},
      {"PROCESSOR_ARCHITECTURE", env("PROCESSOR_ARCHITECTURE", u.machine)},
      {"PROCESSOR_IDENTIFIER", env("PROCESSOR_IDENTIFIER", u.machine)},
      {"PROCESSOR_LEVEL", env("PROCESSOR_LEVEL", "")},
      {"PROCESSOR_REVISION", env("PROCESSOR_REVISION", "")},
      {"USERDOMAIN", env("USERDOMAIN", host)},
      {"USERNAME", env("USERNAME", user)}};
  std::string text;
  for (const auto& [label, value] : lines) {
    // The line end goes between the entries, so the text does not end with one.
    if (!text.empty()) text += "\r\n";
    text += std::string(label) + ": " + value;
  }
  return text;
}

std::array<std::uint8_t, kSystemRecordSize> SystemRecord() {
  std::array<std::uint8_t, kSystemRecordSize> r{};
  utsname u{};
  ::uname(&u);
  unsigned major = 0, minor = 0, build = 0;
  // Reads the leading numbers of the release: "6.8.0-45-generic" gives 6, 8 and 0. Parts that
  // cannot be read stay 0.
  std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
  PutWord(r.data(), kSystemRecordSize);
  PutWord(r.data() + 4, major);
  PutWord(r.data() + 8, minor);
  PutWord(r.data() + 12, build);
  PutWord(r.data() + 16, 0);  // not one of the Windows platforms
  const std::string name = std::string(u.sysname) + " " + u.release;
  // At most 127 bytes are copied into the zeroed record, which leaves a zero after the name within
  // 128 bytes.
  std::memcpy(r.data() + 20, name.data(), std::min<std::size_t>(name.size(), 127));
  return r;
}

// The layout is a fixed word, the length and bytes of the environment text, the system record, the
// event count and then the records. The two counts let a reader find where each variable part
// ends.
std::vector<std::uint8_t> BuildDriverLogFile(const std::string& environment,
                                             const std::array<std::uint8_t, kSystemRecordSize>& system,
                                             const std::vector<TDriverEvent>& events) {
  std::vector<std::uint8_t> out;
  AppendWord(out, 0x01000000);
  AppendWord(out, static_cast<std::uint32_t>(environment.size()));
  Append(out, environment.data(), environment.size());
  Append(out, system.data(), system.size());
  AppendWord(out, static_cast<std::uint32_t>(events.size()));
  for (const TDriverEvent& e : events) {
    const auto r = EncodeDriverEvent(e);
    Append(out, r.data(), r.size());
  }
  return out;
}

std::vector<std::uint8_t> PackDriverLog(const std::string& name, const std::vector<std::uint8_t>& content) {
  // compressBound gives the largest size the result can take. compress2 then overwrites packedSize
  // with the real size, and the buffer is cut down to it.
  uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, content.data(), static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) !=
          Z_OK ||
      name.size() > 255)
    return {};
  packed.resize(packedSize);
  std::vector<std::uint8_t> out;
  // The header is a length byte, the name, a zero byte and the packed size as a word, followed by
  // the zlib stream. The length byte is why names over 255 bytes are refused above; an empty
  // result reports failure.
  out.push_back(static_cast<std::uint8_t>(name.size()));
  Append(out, name.data(), name.size());
  out.push_back(0);
  AppendWord(out, static_cast<std::uint32_t>(packed.size()));
  Append(out, packed.data(), packed.size());
  return out;
}

bool WriteDriverLogFile(const std::string& folder, const std::vector<TDriverEvent>& events,
                        std::string& packedPath) {
  // Cleared first, so the path is non-empty only when the function returns true.
  packedPath.clear();
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;
  const std::filesystem::path base(folder);
  const std::string logName = (base / kDriverLogName).string();
  const std::vector<std::uint8_t> content = BuildDriverLogFile(DriverLogEnvironmentText(), SystemRecord(), events);
  if (!WriteFile(logName, content)) return false;
  // Packs the block still in memory rather than reading the file back.
  const std::vector<std::uint8_t> packed = PackDriverLog(kDriverLogName, content);
  const std::string packedName = (base / kPackedLogName).string();
  const bool ok = !packed.empty() && WriteFile(packedName, packed);
  // The unpacked log is removed whether or not packing worked, so it does not stay beside the
  // packed one.
  std::filesystem::remove(logName, error);
  if (!ok) return false;
  packedPath = packedName;
  return true;
}

// Lines end with CR LF. Two blank lines separate the sender's details from the description.
std::string DriverLogMailBody(const std::string& name, const std::string& lastName, const std::string& company,
                              const std::string& invoice, const std::string& mail, const std::string& description) {
  return "Name: " + name + "\r\n" + "Last Name: " + lastName + "\r\n" + "Company: " + company + "\r\n" +
         "Invoice/Order Num.: " + invoice + "\r\n" + "E-Mail: " + mail + "\r\n" + "\r\n\r\n" + "Description:" +
         "\r\n" + description + "\r\n";
}

TDriverEventLog::TDriverEventLog(std::string folder) : folder_(std::move(folder)) {}

namespace {

// The log keeps 1000 records; twice as many is the most that is read.
constexpr std::uint64_t kMaxDriverLogBytes = std::uint64_t(2000) * kDriverEventSize;

// The events of the log file; false when it exists but cannot be read (no
// regular file, too large, unreadable).
bool ReadEvents(const std::string& name, std::vector<TDriverEvent>& events) {
  std::string bytes;
  platform::TReadError why;
  // A missing file counts as an empty log and gives true, so the first Append can create it. Other
  // failures give false.
  if (!platform::ReadFileBytes(name, bytes, kMaxDriverLogBytes, &why))
    return why.Failure == platform::TReadFailure::Missing;
  // A damaged tail (a record cut short) is passed over.
  for (std::size_t at = 0; at + kDriverEventSize <= bytes.size(); at += kDriverEventSize)
    events.push_back(DecodeDriverEvent(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)));
  return true;
}

}  // namespace

bool TDriverEventLog::Append(const TDriverEvent& event) {
  std::vector<TDriverEvent> events;
  // A log that could not be read is not written over.
  if (!ReadEvents(FileName(), events)) return false;
  events.push_back(event);
  constexpr std::size_t kKept = 1000;
  // Erases from the front, where the oldest records are: with 1001 events one goes and the last
  // 1000 stay.
  if (events.size() > kKept) events.erase(events.begin(), events.end() - kKept);
  std::vector<std::uint8_t> bytes;
  for (const TDriverEvent& e : events) {
    const auto r = EncodeDriverEvent(e);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  platform::ForceFolder(folder_);
  // The new log is written beside the old one, which stays in place until the rename puts the new
  // file under its name.
  const std::string temp = FileName() + ".new";
  if (!WriteFile(temp, bytes)) return false;
  std::error_code error;
  std::filesystem::rename(temp, FileName(), error);
  return !error;
}

std::vector<TDriverEvent> TDriverEventLog::Read() const {
  std::vector<TDriverEvent> events;
  // The result is not looked at, so a missing log and an unreadable one both give an empty list.
  ReadEvents(FileName(), events);
  return events;
}

// Day, month and year with dots: 25569.5 gives "01.01.1970", and DriverEventTime gives "12:00:00"
// for the same value.
std::string DriverEventDate(double days) {
  int y = 0;
  unsigned m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  CivilFromDays(days, y, m, d, hh, mm, ss);
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", d, m, y);
  return text;
}

std::string DriverEventTime(double days) {
  int y = 0;
  unsigned m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  CivilFromDays(days, y, m, d, hh, mm, ss);
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", hh, mm, ss);
  return text;
}

}  // namespace qb::programmer
