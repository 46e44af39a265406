#pragma once
// The command line of faceid's tools, in the GNU manner: options and operands
// in any order until "--", a long option's value either after "=" or as the
// next argument, and --help and --version on standard output.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct TOption {
  const char* Name;  // with its dashes: "--top"
  bool TakesValue;
};

struct TProgram {
  const char* Name;                // "faceid-identify"
  std::vector<const char*> Usage;  // the synopsis, one form a line, without the name
  const char* Description;         // what --help prints after the synopsis, in English (translated when shown)
  std::vector<TOption> Options;    // besides --help and --version
};

class TCommandLine {
 public:
  // Reads the arguments. Returns nothing when the program has nothing left to
  // do, with its exit status in `status`: 0 after --help or --version, 2
  // after an option it does not know or one without its value, which one
  // line on standard error names.
  static std::optional<TCommandLine> Parse(const TProgram& program, int argc, const char* const* argv,
                                           int& status);

  bool Has(std::string_view option) const;
  // The value given last for the option, or null.
  const std::string* Value(std::string_view option) const;
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> operands_;
};

// Wrong usage found after parsing: "NAME: message" (in the code page) on standard error, then
// the synopsis. Returns 2, the status for wrong usage.
int UsageError(const TProgram& program, std::string_view message);

}  // namespace tools
