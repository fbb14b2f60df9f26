// The driver log: the link's own record of driver events (programmer opened
// and closed, failures with the system's code and text), kept as 928-byte
// event records in the programmer's per-user folder; the log file that goes
// to the maker's support (environment text, system record, the records) and
// its packed form, a zlib container holding the one file under its name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::programmer {

inline constexpr std::size_t kDriverEventSize = 928;
inline constexpr std::size_t kSystemRecordSize = 148;
inline constexpr const char* kDriverSource = "USBQ7PRG";
inline constexpr const char* kDriverEventsFileName = "USBQ7PRG.EVT";
inline constexpr const char* kDriverLogName = "USBQ7PRG.LOG";
inline constexpr const char* kPackedLogName = "USBQ7PRG.ZOrvex";

struct TDriverEvent {
  double Time = 0;  // days since 30.12.1899, local time
  std::string Type;  // "Error", "Warning", "Information", ...
  std::string User;
  std::string Computer;
  std::string Source = kDriverSource;
  std::uint32_t Category = 0;
  std::uint32_t EventId = 0;
  std::string Message;
  std::string Strings;
};

// The record layout: time (8), type (128), user (128), computer (128),
// source (16), category (4), event id AND 0x0FFFFFFF (4), message (256),
// insertion strings (256); each text a length byte and its characters, cut
// to the field, the rest zero; little-endian.
std::array<std::uint8_t, kDriverEventSize> EncodeDriverEvent(const TDriverEvent& event);
TDriverEvent DecodeDriverEvent(const std::uint8_t* record);

// The environment text: eleven "LABEL: value" lines joined by CR LF.
std::string DriverLogEnvironmentText();
// The system record: size, major, minor and build numbers, platform, and
// the system's name and release ("Linux 6.1.0-...") in a 128-byte text.
std::array<std::uint8_t, kSystemRecordSize> SystemRecord();

// The whole log file: 0x01000000, L, the environment text, the system
// record, N and the N records.
std::vector<std::uint8_t> BuildDriverLogFile(const std::string& environment,
                                             const std::array<std::uint8_t, kSystemRecordSize>& system,
                                             const std::vector<TDriverEvent>& events);

// The packed form: a name length byte, the name, a folder length byte (0),
// the compressed length (32-bit) and the zlib stream. Empty on failure.
std::vector<std::uint8_t> PackDriverLog(const std::string& name, const std::vector<std::uint8_t>& content);

// Writes the log file into `folder`, packs it into the packed log of the same
// folder and deletes the log file. False when the folder is missing or a
// file cannot be written; else `packedPath` names the packed log.
bool WriteDriverLogFile(const std::string& folder, const std::vector<TDriverEvent>& events,
                        std::string& packedPath);

// The mail's subject and body.
inline constexpr const char* kDriverLogSubject = "Orventa, Hardware Department, USBQ7PRG.SYS Device Driver Error Log.";
std::string DriverLogMailBody(const std::string& name, const std::string& lastName, const std::string& company,
                              const std::string& invoice, const std::string& mail, const std::string& description);

// The driver events as the link reports them, kept in `folder`.
class TDriverEventLog {
 public:
  explicit TDriverEventLog(std::string folder);
  // Appends one event (the oldest ones go beyond 1000 records).
  bool Append(const TDriverEvent& event);
  // Every kept event, oldest first.
  std::vector<TDriverEvent> Read() const;
  std::string FileName() const { return folder_ + kDriverEventsFileName; }

 private:
  std::string folder_;
};

// "dd.mm.yyyy" and "hh:nn:ss" of a time stamp.
std::string DriverEventDate(double days);
std::string DriverEventTime(double days);

}  // namespace qb::programmer
