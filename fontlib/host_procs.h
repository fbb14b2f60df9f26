// The host's report and progress procedures, set through the C interface.
#pragma once

#include "fontlib/glyphforge.h"

namespace glyphforge {

struct THostProcs {
  GlyphForgeReportProc Report = nullptr;
  void* ReportData = nullptr;
  GlyphForgeProgressProc Progress = nullptr;
  void* ProgressData = nullptr;
};

THostProcs HostProcs();
void SetHostReport(GlyphForgeReportProc proc, void* data);
void SetHostProgress(GlyphForgeProgressProc proc, void* data);

}  // namespace glyphforge
