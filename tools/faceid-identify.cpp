// faceid-identify: names many probes at once, or measures how well the
// features tell the people of a data set apart.
//
//   faceid-identify [--top K] DATAFILE PROBE...
//   faceid-identify --evaluate DATAFILE [--html REPORT]
//
// Trains on DATAFILE exactly as the window's training run does, then prints
// for each probe the probe, the label named, the squared distance and the
// matched entry's path, tab-separated; or leaves every analysed entry out in
// turn and prints the accuracy, each label's entries named right and the
// confusion table, with a page to look at on request.
// Exit status: 0 when every probe was named, 1 when a file or picture failed,
// 2 for wrong usage.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/Search.h"
#include "runtime/components/ErrorBox.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/Exception.h"
#include "runtime/text/NumberText.h"
#include "runtime/text/SaveFile.h"
#include "tools/CommandLine.h"
#include "tools/CountText.h"
#include "tools/Evaluation.h"
#include "tools/EvaluationPage.h"
#include "tools/EvaluationText.h"
#include "tools/Progress.h"
#include "tools/TrainingSet.h"
#include "tools/Translation.h"

namespace {

const tools::TProgram kProgram{
    "faceid-identify",
    {"[--top K] DATAFILE PROBE...", "--evaluate DATAFILE [--html REPORT]"},
    N_("Trains on DATAFILE exactly as faceid's training run does, then names the\n"
    "person each PROBE picture shows: one line for each probe with the probe as\n"
    "given, the label named, the squared distance and the matched entry's path as\n"
    "written in the data file, separated by tabs.\n"
    "\n"
    "With --evaluate, names every analysed entry of DATAFILE by the nearest of the\n"
    "other entries, and prints the accuracy, how many entries of each label were\n"
    "named right, and a confusion table of labels against labels.\n"
    "\n"
    "  --top K          print the K nearest entries of each probe, nearest first,\n"
    "                   each line with its rank after the probe\n"
    "  --evaluate       leave each analysed entry out in turn and measure the method\n"
    "  --html REPORT    with --evaluate, also write a page to look at in a browser\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "Exit status: 0 when every probe was named, 1 when a file or a picture failed,\n"
    "2 for wrong usage.\n"),
    {{"--top", true}, {"--evaluate", false}, {"--html", true}}};

void Report(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram.Name, file.c_str(), rt::ErrorBoxText(message).c_str());
}

void Report(const tools::TFailure& failure) { Report(failure.File, failure.Message); }

// Standard output is checked once at the end: a full disk or a closed pipe
// is a failure, not a success.
int Finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: %s\n", kProgram.Name, tools::Say("cannot write the results").c_str());
    return 1;
  }
  return status;
}

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::optional<std::size_t> Count(const std::string& text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || value == 0) return std::nullopt;
  return value;
}

std::optional<tools::TTrainingSet> TrainOrReport(const std::string& dataFile, tools::TProgress& progress) {
  tools::TFailure failure;
  std::optional<tools::TTrainingSet> set = tools::Train(dataFile, progress, failure);
  if (!set) Report(failure);
  return set;
}

int Identify(const std::string& dataFile, const std::vector<std::string>& probes, std::size_t top) {
  tools::TProgress progress = tools::TProgress::ForStandardError(kProgram.Name);
  const std::optional<tools::TTrainingSet> set = TrainOrReport(dataFile, progress);
  if (!set) return 1;
  if (set->Entries.empty()) {
    Report(dataFile, tools::Say("the data file has no entries to name a probe by"));
    return 1;
  }

  const std::vector<tools::TAnalysis> analyses = tools::AnalyseFiles(probes, false, progress);

  int status = 0;
  for (std::size_t p = 0; p < probes.size(); ++p) {
    const tools::TAnalysis& analysis = analyses[p];
    if (analysis.Failure) {
      Report(probes[p], *analysis.Failure);
      status = 1;
      continue;
    }
    const std::vector<app::TMatch> nearest =
        app::NearestEntries(analysis.Features, set->Features, set->Entries.size(), top == 0 ? 1 : top);
    std::string lines;
    for (std::size_t rank = 0; rank < nearest.size(); ++rank) {
      const app::TDataEntry& entry = set->Entries[nearest[rank].Entry];
      lines += probes[p];
      if (top != 0) lines += "\t" + tools::CountText(rank + 1);
      lines += "\t" + entry.Label + "\t" + rt::FloatToStr(nearest[rank].Distance) + "\t" + entry.Path + "\n";
    }
    Write(lines);
  }
  return status;
}

int Evaluate(const std::string& dataFile, const std::string* page) {
  tools::TProgress progress = tools::TProgress::ForStandardError(kProgram.Name);
  const std::optional<tools::TTrainingSet> set = TrainOrReport(dataFile, progress);
  if (!set) return 1;
  if (set->Entries.size() < 2 || set->Analysed.empty()) {
    Report(dataFile, tools::Say("leaving one out needs two entries or more, one of them with a picture"));
    return 1;
  }
  const tools::TEvaluation evaluation = tools::Evaluate(*set, progress);
  Write(tools::EvaluationText(*set, evaluation));
  if (page) {
    try {
      rt::SaveFile(*page, tools::EvaluationPage(*set, evaluation, dataFile, *page));
    } catch (const rt::Exception& e) {
      Report(*page, e.Message);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The code page and the language first: --help speaks it too.
  try {
    rt::InitCodePage();
    tools::InitTranslation();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram.Name, e.what());
    return 1;
  }
  int status = 0;
  const std::optional<tools::TCommandLine> line = tools::TCommandLine::Parse(kProgram, argc, argv, status);
  if (!line) return status;
  const std::vector<std::string>& operands = line->Operands();
  const bool evaluate = line->Has("--evaluate");
  std::size_t top = 0;
  if (const std::string* value = line->Value("--top")) {
    const std::optional<std::size_t> k = Count(*value);
    if (!k) return tools::UsageError(kProgram, tools::Fill(tools::Say("--top needs a whole number of 1 or more, not '%s'"), {*value}));
    top = *k;
  }
  if (evaluate) {
    if (line->Has("--top")) return tools::UsageError(kProgram, tools::Say("--top names probes; --evaluate takes none"));
    if (operands.size() != 1) return tools::UsageError(kProgram, tools::Say("--evaluate takes one data file and no probes"));
  } else {
    if (line->Has("--html")) return tools::UsageError(kProgram, tools::Say("--html comes with --evaluate"));
    if (operands.size() < 2) return tools::UsageError(kProgram, tools::Say("a data file and at least one probe are needed"));
  }
  try {
    if (evaluate) return Finish(Evaluate(operands[0], line->Value("--html")));
    return Finish(Identify(operands[0], {operands.begin() + 1, operands.end()}, top));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram.Name, e.what());
    return 1;
  }
}
