#pragma once
// Running one of the command-line tools as a user would: its arguments, an
// environment of our choosing, a working folder, and both output streams.
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct TToolRun {
  int Status = -1;  // the exit status; 128 + the signal when one ended it
  std::string Out, Err;
  std::vector<std::string> OutLines() const;
  std::vector<std::string> ErrLines() const;
};

struct TToolOptions {
  std::string Folder;                                     // the working folder; empty: the test's own
  std::vector<std::pair<std::string, std::string>> Env;  // set on top of a C.UTF-8 locale
};

TToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const TToolOptions& options = {});

}  // namespace testing_support
