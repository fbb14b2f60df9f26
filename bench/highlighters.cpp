// The editor's syntax highlighters: each tokenizes a generated file of
// 100,000 lines of its language line by line, carrying the range state from
// line to line as the editor does. Reported as lines per second; the whole
// file should take well under a second per highlighter.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ide/editor/highlighters/highlighter_languages.h"

namespace {

constexpr int kLines = 100000;

// One block of typical lines per family; "~" stands for a running number.
const std::vector<std::string>& Block(const std::string& language) {
  // Function-local statics are built on the first call and live until the program ends, so the
  // returned reference stays valid. The blocks mix numbers, strings, escapes and nested asm with
  // comments that run over two lines, so the state handed from one line to the next matters.
  static const std::vector<std::string> pascal = {
      "{ routine ~ of the generated unit, see http://example.org/~ }",
      "procedure Work~(var Value: Integer; Count: Byte);",
      "const Limit~ = $1F + %1010 + 1.5e-3 + ~;",
      "var Text~: string = 'text ''~'' here'#13#10;",
      "begin",
      "  for I := 1 to Count do // loop img://pic~.png",
      "    if (Value >= Limit~) and (Flags <> 0) then Value := Value - 3 * I",
      "    else Value := (Value shl 1) or 1;",
      "  asm",
      "    ldi r16, ~ (* load *)",
      "    out $3F, r16 { store }",
      "  end;",
      "done~:",
      "end;",
      "(* a comment over",
      "   two lines *)",
  };
  static const std::vector<std::string> c = {
      "/* routine ~ of the generated file, see http://example.org/~",
      "   with a second comment line ac:marker~ */",
      "#define LIMIT~ (0x1F + 017 + 0b1010 + ~UL) \\",
      "  + 1 // continued",
      "static unsigned long work~(unsigned long value, unsigned char count)",
      "{",
      "  const char *text = \"text \\\"~\\\" here\"; char c = '\\n';",
      "  for (unsigned char i = 0; i < count; ++i) {",
      "    if (value >= LIMIT~ && flags != 0) value -= 3 * i; // scale img://x~.png",
      "    else value = (value << 1) | 1;",
      "  }",
      "  float f = 1.5e-3f + .5 + ~.25;",
      "  asm { ldi r16, ~ }",
      "  return value;",
      "}",
  };
  static const std::vector<std::string> assembler = {
      "; routine ~ of the generated listing",
      "work~: ldi r16, $1F",
      "  ldi r17, 0x2A ; load",
      "  add r16, r17",
      "  brne work~",
      "  movlw 0FFh",
      "  \"string ~\" 'c'",
      "  { a comment",
      "    over two lines }",
      "  /* another */ rjmp loop~",
      "loop~:",
      "  ret",
  };
  static const std::vector<std::string> html = {
      "<!-- section ~ of the generated page",
      "     over two lines -->",
      "<div class=\"section\" id='s~' data-x=\"a>b\">",
      "  <p title=\"paragraph ~\">Text &amp; more &#169; text ~</p>",
      "  <a href=\"http://example.org/~\">link ~</a><br/>",
      "  <img src=pic~.png alt=\"\">",
      "</div>",
  };
  static const std::vector<std::string> xml = {
      "<!-- fuse ~ of the generated description -->",
      "<FUSE name=\"F~\" mask='0xFF'>",
      "  <BIT n=\"~\">BIT~ &lt;on&gt;</BIT>",
      "  <![CDATA[raw <text> ~ & more]]>",
      "</FUSE>",
  };
  if (language == "pascal") return pascal;
  if (language == "c") return c;
  if (language == "html") return html;
  if (language == "xml") return xml;
  // Every name not matched above gets the assembler block, so a language without sample text of
  // its own is still measured.
  return assembler;
}

// Repeats the block with n counting up from 0 and puts n in place of each "~": with n = 12,
// "work~:" becomes "work12:". Identifiers therefore differ from block to block.
std::vector<std::string> GeneratedLines(const std::string& language) {
  const std::vector<std::string>& block = Block(language);
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int n = 0; static_cast<int>(lines.size()) < kLines; ++n) {
    const std::string number = std::to_string(n);
    for (const std::string& templ : block) {
      // The outer loop tests the count only between blocks. The 15 lines of C fit 6,666 times,
      // which makes 99,990 lines, and the next block stops after 10. The rate below relies on
      // exactly kLines lines.
      if (static_cast<int>(lines.size()) == kLines) break;
      std::string line;
      for (char ch : templ) {
        if (ch == '~') line += number;
        else line += ch;
      }
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

void BM_Highlight(benchmark::State& state, const std::string& language) {
  // Text and highlighter are made before the timed loop, so their cost stays out of the result.
  const std::vector<std::string> lines = GeneratedLines(language);
  auto h = qb::ide::CreateLanguageHighlighter(language);
  int64_t tokens = 0;
  for (auto _ : state) {
    h->ResetRangeState();
    for (size_t i = 0; i < lines.size(); ++i) {
      h->BeginLine(lines[i], static_cast<int>(i));
      for (; !h->AtLineEnd(); h->NextToken()) {
        // Kind and attributes are fetched for each token and handed to DoNotOptimize, so the
        // compiler can't drop the reads as unused.
        benchmark::DoNotOptimize(h->TokenKind());
        benchmark::DoNotOptimize(h->TokenAttributes());
        ++tokens;
      }
      // Read after the last token, when the state takes in the whole line.
      benchmark::DoNotOptimize(h->RangeState());
    }
  }
  benchmark::DoNotOptimize(tokens);
  // kIsRate divides the total by the measured time: 10 passes in 2 seconds give 1,000,000 / 2 =
  // 500,000 lines per second.
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

// The initializer runs before main, so the benchmarks are registered by the time the library looks
// for them. The bool only gives the lambda something to initialize.
const bool kRegistered = [] {
  for (const std::string& language : qb::ide::HighlighterLanguages())
    benchmark::RegisterBenchmark(("BM_Highlight/" + language).c_str(), BM_Highlight, language)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
