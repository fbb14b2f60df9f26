// One parse tick of an editor page without its window: the background parse
// of a generated unit and the code explorer's fill, for units of 5,000 to
// 100,000 lines, printed in milliseconds (best and median of five ticks) and
// per 1,000 lines, which stays about the same while the tick grows linearly.
// A tick should stay well under the 400 ms pause before it; the target is
// below 100 ms for 100,000 lines. The times are the thread's processor time,
// so that the figures stay comparable on a busy machine.
#include <QApplication>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ide/editor/control/code_folding.h"
#include "ide/editor/control/syn_edit_string_list.h"
#include "ide/editor/explorer/code_explorer.h"
#include "ide/editor/parse/no_emit_compiler.h"

namespace {

using namespace qb::ide::editor;

// The thread's processor time in milliseconds.
double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A program of about `lines` lines: globals, structures, constants and
// routines whose bodies hold nested blocks, comments and links.
std::vector<std::string> Unit(int lines) {
  std::vector<std::string> out = {"program bench", "' generated: http://example.org/bench", "' ac:marker"};
  int n = 0;
  while (static_cast<int>(out.size()) < lines / 5) {
    const std::string k = std::to_string(n++);
    out.push_back("dim counter" + k + " as word");
    out.push_back("const limit" + k + " = " + k + " + 1");
    if (n % 10 == 0) {
      out.push_back("structure rec" + k);
      out.push_back("  dim a as byte");
      out.push_back("  dim b as word");
      out.push_back("end structure");
    }
  }
  int r = 0;
  while (static_cast<int>(out.size()) < lines - 8) {
    const std::string k = std::to_string(r++);
    out.push_back("sub function work" + k + "(dim byref v as word, dim n as byte) as word");
    out.push_back("  dim i as byte");
    out.push_back("  dim total as word");
    out.push_back("  total = 0");
    out.push_back("  for i = 0 to n");
    out.push_back("    if i > 3 then");
    out.push_back("      total = total + v  ' add");
    out.push_back("    else");
    out.push_back("      total = total - 1");
    out.push_back("    end if");
    out.push_back("    while total > 1000");
    out.push_back("      total = total >> 1");
    out.push_back("    wend");
    out.push_back("  next i");
    out.push_back("  done" + k + ":");
    out.push_back("  result = total");
    out.push_back("end sub");
  }
  out.push_back("main:");
  out.push_back("  counter0 = work0(counter0, 3)");
  out.push_back("end.");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TFoldDefinitions definitions;
  const char* pairs[][2] = {{"if", "end if"}, {"asm", "end asm"}, {"while", "wend"}, {"do", "loop until"},
                            {"for", "next"}, {"sub", "end sub"}, {"structure", "end structure"},
                            {"select", "end select"}};
  for (auto& pair : pairs) {
    auto d = std::make_unique<TFoldRangeDefinition>();
    d->SetOpenText(pair[0]);
    d->SetCloseText(pair[1]);
    definitions.push_back(std::move(d));
  }
  std::printf("%-8s %10s %10s %10s %12s %8s %8s %8s\n", "lines", "best ms", "median ms", "(parse ms)",
              "ms/1000 ln", "regions", "routines", "errors");
  for (int size : {5000, 10000, 20000, 40000, 100000}) {
    const std::vector<std::string> unit = Unit(size);
    std::string text;
    TSynEditStringList lines;
    for (const std::string& l : unit) {
      text += l + "\r\n";
      lines.Add(l);
    }
    TNoEmitCompilerQPQB parser;
    parser.SetFoldDefinitions(&definitions);
    TCodeExplorer explorer;
    qb::TSymbol errorSymbol;
    std::vector<double> times, parseTimes;
    int32_t errors = 0;
    for (int run = 0; run < 5; ++run) {
      const double start = CpuMilliseconds();
      TParseSetup setup;
      setup.MessageHandler = [&](qb::PErrorStructure e) {
        TNoEmitCompilerQPQB::RecordFirstError(parser.ErrorCount, *e, errorSymbol);
      };
      setup.FileName = "bench.qbas";
      setup.Text = text;
      parser.Parse(setup);
      parseTimes.push_back(CpuMilliseconds() - start);
      errors = parser.ErrorCount;
      explorer.FillCodeExplorer(parser, lines, &errorSymbol, errors);
      times.push_back(CpuMilliseconds() - start);
    }
    std::sort(times.begin(), times.end());
    std::sort(parseTimes.begin(), parseTimes.end());
    const double median = times[times.size() / 2];
    std::printf("%-8zu %10.1f %10.1f %10.1f %12.2f %8zu %8d %8d\n", unit.size(), times.front(), median,
                parseTimes[parseTimes.size() / 2], median * 1000.0 / static_cast<double>(unit.size()),
                parser.FoldRegions().size(), parser.Routines->Count(), errors);
    if (errors > 0) std::printf("  first error: %s\n", errorSymbol.Name.c_str());
  }
  return 0;
}
