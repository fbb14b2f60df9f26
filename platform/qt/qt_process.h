// A QProcess that starts its child with the file system's bytes. QProcess
// hands the program, the arguments and the working folder to the child
// through the locale's encoding, which cannot give back a name that is not
// UTF-8 (a window's file name holds such bytes as stand-in characters, see
// qt_file_names.h): the child is instead started with the command's own
// bytes, right after QProcess made it.
#pragma once

#include <QProcess>

#include "platform/child_process.h"

namespace qb::platform {

// Sets program, arguments and start folder of `process` (which is not
// running) for `command`; start() then runs it. The names QProcess shows
// (program(), arguments()) are the window's forms of the bytes.
void SetChildCommand(QProcess& process, const TChildCommand& command);

}  // namespace qb::platform
