#pragma once
// Helpers shared by the tests: scratch folders and files, hex bytes, and the
// code page a test needs.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temp folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// "B3 6F AC 4F" → the bytes.
std::string Hex(std::string_view hex);

// Settles a code page for the test's lifetime and restores the previous one.
class CodePageScope {
 public:
  explicit CodePageScope(const std::string& name);
  ~CodePageScope();
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_;
};

// Sets the C library's character classes (LC_CTYPE) to a locale for the
// test's lifetime and restores the previous ones.
class CtypeLocaleScope {
 public:
  explicit CtypeLocaleScope(const char* name);
  ~CtypeLocaleScope();
  CtypeLocaleScope(const CtypeLocaleScope&) = delete;
  CtypeLocaleScope& operator=(const CtypeLocaleScope&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_;
};
// The locale whose lower case of "I" is the dotless i: the C library's
// tolower leaves "I" alone there.
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

std::string TestData(std::string_view relative);

// A test data set's MANIFEST.tsv (set: "bmpsuite", "ico", ...): the fields
// of each line after the column names, split at tabs; empty lines are
// skipped, and a missing file gives no rows.
std::vector<std::vector<std::string>> ReadManifest(std::string_view set);

// The message of the rt::Exception the action throws, or "(no exception)".
std::string MessageOf(const std::function<void()>& action);

}  // namespace testing_support
