#include "tools/EvaluationPage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "app/DataFile.h"
#include "app/Report.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/Folder.h"
#include "runtime/text/NumberText.h"
#include "tools/CountText.h"
#include "tools/EvaluationText.h"

namespace tools {
namespace {


// A text of the code page as page text.
std::string Html(const std::string& text) { return app::EscapeHtmlText(rt::ToUtf8(text)); }

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

std::string PercentEncoded(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

struct TColour {
  int Red, Green, Blue;
};
constexpr TColour kRight{33, 102, 172};  // the diagonal: entries named right
constexpr TColour kWrong{178, 24, 43};   // off the diagonal

// The colour at `share` of the way from white to `full`, as CSS.
std::string Shade(TColour full, double share) {
  auto mix = [share](int c) { return std::to_string(static_cast<int>(std::lround(255.0 + (c - 255) * share))); };
  std::string css = "background:rgb(" + mix(full.Red) + "," + mix(full.Green) + "," + mix(full.Blue) + ")";
  if (share >= 0.6) css += ";color:#fff";
  return css;
}

constexpr const char* kHead =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n";

constexpr const char* kStyle =
    "<style>\n"
    "body { font-family: \"Noto Sans CJK TC\", \"Noto Sans\", sans-serif; margin: 1.5em 2em; color: #222; }\n"
    "h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }\n"
    "table { border-collapse: collapse; }\n"
    "th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; }\n"
    "th { background: #f3f3f3; text-align: left; font-weight: normal; }\n"
    "td { text-align: right; font-variant-numeric: tabular-nums; }\n"
    ".accuracy { font-size: 1.2em; }\n"
    ".miss { display: flex; gap: 1.5em; align-items: flex-start; margin: 0.8em 0; padding: 0.6em;"
    " border: 1px solid #ddd; }\n"
    "figure { margin: 0; text-align: center; }\n"
    "figcaption { margin-top: 0.3em; }\n"
    "img { height: 96px; image-rendering: pixelated; border: 1px solid #999; }\n"
    ".none { display: inline-block; width: 96px; height: 96px; line-height: 96px; border: 1px dashed #999;"
    " color: #777; }\n"
    "code { color: #555; font-size: 0.9em; }\n"
    "</style>\n";

std::string LabelSection(const TEvaluation& evaluation) {
  std::string html = "<h2>Each label</h2>\n<table>\n<tr><th>Label</th><th>Entries</th><th>Named right</th>"
                     "<th>Share</th></tr>\n";
  for (std::size_t l = 0; l < evaluation.Rows(); ++l) {
    const TLabelTally& tally = evaluation.Tallies[l];
    html += "<tr><th>" + Html(evaluation.Labels[l]) + "</th><td>" + CountText(tally.Entries) + "</td><td>" +
            CountText(tally.Right) + "</td><td>" + Percentage(tally.Right, tally.Entries) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

std::string ConfusionSection(const TEvaluation& evaluation) {
  std::string html = "<h2>Confusion</h2>\n";
  if (evaluation.Labels.size() > MAX_CONFUSION_LABELS) {
    html += "<p>" + CountText(evaluation.Labels.size()) +
            " labels are too many for a table; these are the labels entries were named as instead of "
            "their own.</p>\n<table>\n<tr><th>Label</th><th>Named as</th><th>Entries</th></tr>\n";
    for (const auto& [at, entries] : evaluation.Confusion) {
      if (at.first == at.second) continue;
      const double share = static_cast<double>(entries) / static_cast<double>(evaluation.Tallies[at.first].Entries);
      html += "<tr><th>" + Html(evaluation.Labels[at.first]) + "</th><th>" + Html(evaluation.Labels[at.second]) +
              "</th><td style=\"" + Shade(kWrong, share) + "\">" + CountText(entries) + "</td></tr>\n";
    }
    return html + "</table>\n";
  }
  html += "<p>A row holds the entries of one label, a column the label they were named as; a cell is shaded "
          "by its share of the row.</p>\n<table>\n<tr><th></th>";
  for (const std::string& label : evaluation.Labels) html += "<th>" + Html(label) + "</th>";
  html += "</tr>\n";
  for (std::size_t r = 0; r < evaluation.Rows(); ++r) {
    const std::size_t total = evaluation.Tallies[r].Entries;
    html += "<tr><th>" + Html(evaluation.Labels[r]) + "</th>";
    for (std::size_t c = 0; c < evaluation.Labels.size(); ++c) {
      const auto found = evaluation.Confusion.find({r, c});
      const std::size_t entries = found == evaluation.Confusion.end() ? 0 : found->second;
      const double share = total == 0 ? 0.0 : static_cast<double>(entries) / static_cast<double>(total);
      html += "<td style=\"" + Shade(r == c ? kRight : kWrong, share) + "\" title=\"" + CountText(entries) + " of " +
              CountText(total) + " (" + Percentage(entries, total) + ")\">" + CountText(entries) + "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

std::string Figure(const TTrainingSet& set, std::size_t entry, const std::string& caption,
                   const std::string& pageFile) {
  const app::TDataEntry& data = set.Entries[entry];
  std::string html = "<figure>";
  if (app::NamesAPicture(data.Path))
    html += "<img src=\"" + PictureReference(set.PictureFile(entry), pageFile) + "\" alt=\"" + Html(data.Path) + "\">";
  else
    html += "<span class=\"none\">no picture</span>";
  return html + "<figcaption>" + caption + "<br><code>" + Html(data.Path) + "</code></figcaption></figure>";
}

std::string MissSection(const TTrainingSet& set, const TEvaluation& evaluation, const std::string& pageFile) {
  const std::size_t wrong = evaluation.Entries.size() - evaluation.Right;
  std::string html = "<h2>Entries named wrongly (" + CountText(wrong) + ")</h2>\n";
  if (wrong == 0) return html + "<p>Every entry was named by an entry of its own label.</p>\n";
  for (std::size_t k = 0; k < evaluation.Entries.size(); ++k) {
    if (evaluation.NamedRight(k)) continue;
    const std::size_t entry = evaluation.Entries[k];
    const app::TMatch& named = evaluation.Named[k];
    html += "<div class=\"miss\">";
    html += Figure(set, entry, Html(set.Entries[entry].Label), pageFile);
    if (named.Entry == app::NO_ENTRY) {
      html += "<p>named by no entry</p></div>\n";
      continue;
    }
    html += Figure(set, named.Entry, "named as " + Html(set.Entries[named.Entry].Label), pageFile);
    html += "<p>squared distance<br>" + Html(rt::FloatToStr(named.Distance)) + "</p></div>\n";
  }
  return html;
}

}  // namespace

std::string PictureReference(const std::string& pictureFile, const std::string& pageFile) {
  namespace fs = std::filesystem;
  const fs::path picture = fs::path(pictureFile).lexically_normal();
  const fs::path folder = fs::path(rt::FolderOf(pageFile)).lexically_normal();
  fs::path relative = picture.is_absolute() && !folder.empty() ? picture.lexically_relative(folder) : fs::path();
  return PercentEncoded(relative.empty() ? picture.string() : relative.string());
}

std::string EvaluationPage(const TTrainingSet& set, const TEvaluation& evaluation, const std::string& dataFile,
                           const std::string& pageFile) {
  std::string html = kHead;
  html += "<title>faceid-identify: " + Html(dataFile) + "</title>\n";
  html += kStyle;
  html += "</head>\n<body>\n";
  html += "<h1>Leave-one-out over " + Html(dataFile) + "</h1>\n";
  html += "<p>Each of the " + CountText(evaluation.Entries.size()) + " analysed entries (of " +
          CountText(set.Entries.size()) + ") named by the nearest of the others.</p>\n";
  html += "<p class=\"accuracy\">Accuracy: <strong>" + AccuracyText(evaluation) + "</strong></p>\n";
  html += LabelSection(evaluation);
  html += ConfusionSection(evaluation);
  html += MissSection(set, evaluation, pageFile);
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace tools
