#pragma once
// The HTML report: the lines one identification adds, and the escaping that
// keeps a label or a path from carrying markup into them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Analysis.h"

namespace app {

// One identification adds this many lines: the closing pair, the picture, the
// sentence, 20 features each after a break, and the closing pair again.
inline constexpr int REPORT_BLOCK_LINES = 47;

// Text content: & < > " ' become character references.
std::string EscapeHtmlText(std::string_view text);

// An unquoted attribute value: as text content, and every byte that would end
// the value or start another attribute (white space, line breaks, "=") too.
std::string EscapeUnquotedAttribute(std::string_view value);

// "這是" + label + "同學": the log's sentence, the label as it is.
std::string IdentifiedSentence(std::string_view label);

// Lines 3 to 45 of the block: the matched entry's picture, the sentence and
// its features. Lines 1-2 and 46-47 are the closing pair the window adds
// around them, the last pair after the second tick reading.
std::vector<std::string> ReportEntryLines(std::string_view path, std::string_view label, const FeatureVector& row);
// The same lines handed to `add` one by one, with no copy of each.
void WriteReportEntryLines(std::string_view path, std::string_view label, const FeatureVector& row,
                           const std::function<void(std::string_view)>& add);

}  // namespace app
