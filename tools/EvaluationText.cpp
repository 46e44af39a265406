/*
 * Builds the terminal report of a leave-one-out evaluation: a heading with the analysed and total
 * entry counts, the accuracy line, a table of each label's entries named right, and then the
 * confusions. Up to MAX_CONFUSION_LABELS labels these are a full grid; past that they are a list
 * of only the off-diagonal cells, most frequent first. Every table goes through AlignedTable,
 * which pads by display width, so labels with wide characters still line up. Words come through
 * Say and Fill, and numbers through CountText and Percentage.
 */
#include "tools/EvaluationText.h"

#include <algorithm>
#include <cstdint>

#include "runtime/text/UnicodeText.h"
#include "tools/CountText.h"
#include "tools/Translation.h"

namespace tools {
namespace {

// Rows of cells lined up in columns two spaces apart, each line ended by LF;
// rightAligned[c] says how column c is aligned. No line ends in spaces.
std::string AlignedTable(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& rightAligned) {
  // widths has one slot per entry of rightAligned, so no row may have more cells than that. Widths
  // are measured in screen columns, not bytes: in a right-aligned column holding "7" and "123",
  // "7" gets two spaces before it.
  std::vector<std::size_t> widths(rightAligned.size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], rt::DisplayWidth(row[c]));
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string padding(widths[c] - rt::DisplayWidth(row[c]), ' ');
      if (c > 0) line += "  ";
      line += rightAligned[c] ? padding + row[c] : row[c] + padding;
    }
    // This trims the padding of a left-aligned last column. On a line of only spaces,
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is cleared.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

struct TCell {
  std::size_t Row, Column, Entries;
};

// The cells off the diagonal, most entries first, then in table order.
std::vector<TCell> Confusions(const TEvaluation& evaluation) {
  std::vector<TCell> cells;
  for (const auto& [at, entries] : evaluation.Confusion)
    if (at.first != at.second) cells.push_back({at.first, at.second, entries});
  // The sort is stable, so cells with equal counts keep the order the Confusion container yields
  // them in: counts 3, 5, 3 come out as 5, 3, 3 with the two threes unswapped.
  std::stable_sort(cells.begin(), cells.end(), [](const TCell& a, const TCell& b) { return a.Entries > b.Entries; });
  return cells;
}

std::string LabelTable(const TEvaluation& evaluation) {
  std::vector<std::vector<std::string>> rows = {{Say("Label"), Say("Entries"), Say("Named right"), Say("Share")}};
  for (std::size_t l = 0; l < evaluation.Rows(); ++l) {
    const TLabelTally& tally = evaluation.Tallies[l];
    rows.push_back({evaluation.Labels[l], CountText(tally.Entries), CountText(tally.Right), Percentage(tally.Right, tally.Entries)});
  }
  return AlignedTable(rows, {false, true, true, true});
}

std::string ConfusionTable(const TEvaluation& evaluation) {
  const std::size_t columns = evaluation.Labels.size();
  // Every cell starts as "0", so a label pair absent from Confusion still shows a count. Row 0 and
  // column 0 hold the labels, and their shared corner is blanked.
  std::vector<std::vector<std::string>> rows(1 + evaluation.Rows(), std::vector<std::string>(1 + columns, "0"));
  rows[0][0].clear();
  for (std::size_t c = 0; c < columns; ++c) rows[0][1 + c] = evaluation.Labels[c];
  for (std::size_t r = 0; r < evaluation.Rows(); ++r) rows[1 + r][0] = evaluation.Labels[r];
  for (const auto& [at, entries] : evaluation.Confusion) rows[1 + at.first][1 + at.second] = CountText(entries);
  std::vector<bool> right(1 + columns, true);
  right[0] = false;
  return AlignedTable(rows, right);
}

std::string ConfusionList(const TEvaluation& evaluation) {
  std::vector<std::vector<std::string>> rows = {{Say("Label"), Say("Named as"), Say("Entries")}};
  for (const TCell& cell : Confusions(evaluation))
    rows.push_back({evaluation.Labels[cell.Row], evaluation.Labels[cell.Column], CountText(cell.Entries)});
  // Only the header row means every analysed entry was named as its own label.
  if (rows.size() == 1) return Say("No entry was named as another label.") + "\n";
  return AlignedTable(rows, {false, false, true});
}

}  // namespace

std::string AccuracyText(const TEvaluation& evaluation) {
  return Fill(Say("%s of %s entries named right (%s)"),
              {CountText(evaluation.Right), CountText(evaluation.Entries.size()),
               Percentage(evaluation.Right, evaluation.Entries.size())});
}


std::string EvaluationText(const TTrainingSet& set, const TEvaluation& evaluation) {
  std::string text = Fill(Say("Leave-one-out: each of the %s analysed entries (of %s) named by the nearest of the "
                              "others"),
                          {CountText(evaluation.Entries.size()), CountText(set.Entries.size())}) +
                     "\n";
  text += Say("Accuracy:") + " " + AccuracyText(evaluation) + "\n\n";
  text += LabelTable(evaluation);
  // Past MAX_CONFUSION_LABELS labels, a grid would be too wide for a terminal, so only the nonzero
  // off-diagonal cells are listed.
  if (evaluation.Labels.size() <= MAX_CONFUSION_LABELS) {
    text += "\n" + Say("Confusion (rows: the label of the entry left out; columns: the label named)") + "\n";
    text += ConfusionTable(evaluation);
  } else {
    text += "\n" + Fill(Say("Confusions (%s labels are too many for a table)"), {CountText(evaluation.Labels.size())}) +
            "\n";
    text += ConfusionList(evaluation);
  }
  return text;
}

}  // namespace tools
