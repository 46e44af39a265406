#include "app/Report.h"

#include <array>
#include <cstdint>

#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"

namespace app {
namespace {

// Every byte replaced lies below 0x40: no byte of a Big5 double-byte
// character does (lead bytes start at 0x81, trail bytes at 0x40), so such
// characters pass untouched in every code page the program uses.
constexpr unsigned char kFirstSafeByte = 0x40;

using ReferenceTable = std::array<const char*, kFirstSafeByte>;

constexpr ReferenceTable MakeTextReferences() {
  ReferenceTable t{};
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['"'] = "&quot;";
  t['\''] = "&#39;";
  return t;
}

// A browser ends an unquoted value at any white space (form feed included)
// and reads "=" there as the start of a value, so these go as well.
constexpr ReferenceTable MakeAttributeReferences() {
  ReferenceTable t = MakeTextReferences();
  t[' '] = "&#32;";
  t['\t'] = "&#9;";
  t['\n'] = "&#10;";
  t['\f'] = "&#12;";
  t['\r'] = "&#13;";
  t['='] = "&#61;";
  return t;
}

constexpr ReferenceTable kTextReferences = MakeTextReferences();
constexpr ReferenceTable kAttributeReferences = MakeAttributeReferences();

void AppendEscaped(std::string& out, std::string_view in, const ReferenceTable& references) {
  for (char c : in) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstSafeByte && references[byte] != nullptr)
      out += references[byte];
    else
      out += c;
  }
}

std::string Escape(std::string_view in, const ReferenceTable& references) {
  std::string out;
  out.reserve(in.size());
  AppendEscaped(out, in, references);
  return out;
}

}  // namespace

std::string EscapeHtmlText(std::string_view text) { return Escape(text, kTextReferences); }

std::string EscapeUnquotedAttribute(std::string_view value) { return Escape(value, kAttributeReferences); }

std::string IdentifiedSentence(std::string_view label) {
  std::string line = rt::Text(rt::TextId::ThisIs);
  line += label;
  line += rt::Text(rt::TextId::Classmate);
  return line;
}

void WriteReportEntryLines(std::string_view path, std::string_view label, const FeatureVector& row,
                           const std::function<void(std::string_view)>& add) {
  const std::string& lineBreak = rt::Text(rt::TextId::ReportBreak);
  // One buffer for every line: a block is written at each identification.
  std::string line = rt::Text(rt::TextId::ReportImage);
  AppendEscaped(line, path, kAttributeReferences);
  add(line);
  add(lineBreak);
  add(IdentifiedSentence(EscapeHtmlText(label)));
  for (std::size_t j = 0; j < row.size(); ++j) {
    add(lineBreak);
    line = rt::Text(rt::TextId::FeatureVectorWord);
    line += rt::IntToStr(static_cast<std::int32_t>(j + 1));
    line += rt::Text(rt::TextId::EqualsSign);
    rt::AppendFloatText(line, row[j]);
    add(line);
  }
}

std::vector<std::string> ReportEntryLines(std::string_view path, std::string_view label, const FeatureVector& row) {
  std::vector<std::string> lines;
  lines.reserve(3 + 2 * row.size());
  WriteReportEntryLines(path, label, row, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace app
