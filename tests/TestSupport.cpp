#include "tests/TestSupport.h"

#include <unistd.h>

#include <clocale>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "runtime/text/CodePage.h"
#include "runtime/text/Exception.h"

namespace testing_support {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "faceid-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

CodePageScope::CodePageScope(const std::string& name) : previous_(rt::CodePage()), ok_(rt::UseCodePage(name)) {}

CodePageScope::~CodePageScope() { rt::UseCodePage(previous_); }

CtypeLocaleScope::CtypeLocaleScope(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
  ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
}

CtypeLocaleScope::~CtypeLocaleScope() { std::setlocale(LC_CTYPE, previous_.c_str()); }

std::string TestData(std::string_view relative) { return std::string(FACEID_TESTDATA) + "/" + std::string(relative); }

std::vector<std::vector<std::string>> ReadManifest(std::string_view set) {
  std::ifstream in(TestData(std::string(set) + "/MANIFEST.tsv"));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    rows.push_back(std::move(fields));
  }
  return rows;
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const rt::Exception& e) {
    return e.Message;
  }
  return "(no exception)";
}

}  // namespace testing_support
