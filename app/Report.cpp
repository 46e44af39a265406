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

std::string Escape(std::string_view in, const ReferenceTable& references) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstSafeByte && references[byte] != nullptr)
      out += references[byte];
    else
      out += c;
  }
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

std::vector<std::string> ReportEntryLines(std::string_view path, std::string_view label, const FeatureVector& row) {
  const std::string& lineBreak = rt::Text(rt::TextId::ReportBreak);
  std::vector<std::string> lines;
  lines.reserve(3 + 2 * row.size());
  lines.push_back(rt::Text(rt::TextId::ReportImage) + EscapeUnquotedAttribute(path));
  lines.push_back(lineBreak);
  lines.push_back(IdentifiedSentence(EscapeHtmlText(label)));
  for (std::size_t j = 0; j < row.size(); ++j) {
    lines.push_back(lineBreak);
    std::string feature = rt::Text(rt::TextId::FeatureVectorWord);
    feature += rt::IntToStr(static_cast<std::int32_t>(j + 1));
    feature += rt::Text(rt::TextId::EqualsSign);
    feature += rt::FloatToStr(row[j]);
    lines.push_back(std::move(feature));
  }
  return lines;
}

}  // namespace app
