/*
 * Builds the leave-one-out report as one HTML page: a head with fixed styles, an accuracy line, a
 * table for each label, a confusion section and a section for each entry named wrongly. Texts in
 * the code page go through Html and translated texts through Page, both escaped. A template is
 * escaped before Fill when the values put in are already page text, so nothing is escaped twice.
 * The miss section reads pictures again through TFigures, which caches each entry's corner and
 * creates the engine on first need. Shade, ContrastRatio and PictureReference sit outside the
 * unnamed namespace for the cell colours and image links.
 */
#include "tools/EvaluationPage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "app/DataFile.h"
#include "app/Report.h"
#include "engine/Pwd.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/Folder.h"
#include "runtime/text/NumberText.h"
#include "tools/Corner.h"
#include "tools/CountText.h"
#include "tools/EvaluationText.h"
#include "tools/FeaturePlot.h"
#include "tools/Translation.h"

namespace tools {
namespace {

// A text of the code page as page text.
std::string Html(const std::string& text) { return app::EscapeHtmlText(rt::ToUtf8(text)); }

// A translated text as page text; the translations hold no markup.
std::string Page(const char* english) { return app::EscapeHtmlText(Tr(english)); }

// Letters, digits and -._~ pass unchanged, and '/' too, so a path keeps its separators.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// Every other byte becomes %XX in upper-case hex, one byte at a time: a space becomes %20, and a
// two-byte UTF-8 character becomes two escapes.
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

constexpr TColour kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr TColour kRight{33, 102, 172};  // the diagonal: entries named right
constexpr TColour kWrong{178, 24, 43};   // off the diagonal

std::string Css(TColour c) {
  return "rgb(" + std::to_string(c.Red) + "," + std::to_string(c.Green) + "," + std::to_string(c.Blue) + ")";
}

// Inline style of a shaded cell; the text is white or black as Shade chose it.
std::string ShadeStyle(TRamp ramp, double share) {
  const TCellColours colours = Shade(ramp, share);
  return "background:" + Css(colours.Background) + ";color:" + (colours.Text == kWhite ? "#fff" : "#000");
}

constexpr const char* kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"%s\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n";

// The page fits a narrow window: it scrolls only down, and a table wider or
// taller than the window scrolls in a box of its own, which the keyboard
// reaches, its header row and row labels staying in view. Header texts stay
// on one line; a long label is cut with an ellipsis and told whole in its
// tooltip. Borders are drawn by the cells themselves (the table's borders
// do not move with a cell that stays in view).
constexpr const char* kStyle =
    "<style>\n"
    "body { font-family: \"Noto Sans CJK TC\", \"Noto Sans\", sans-serif; margin: 1.5em 2em; color: #222;"
    " background: #fff; overflow-wrap: anywhere; }\n"
    "@media (max-width: 40em) { body { margin: 1em 0.6em; } }\n"
    "h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; } h3 { font-size: 1em; margin: 0; }\n"
    ".table { max-width: 100%; max-height: 85vh; overflow: auto; margin: 0.6em 0; }\n"
    ".table:focus-visible, summary:focus-visible { outline: 2px solid #1a5fb4; outline-offset: 2px; }\n"
    "table { border-collapse: separate; border-spacing: 0; }\n"
    "caption { text-align: left; padding-bottom: 0.4em; white-space: normal; }\n"
    "th, td { border: solid #bbb; border-width: 0 1px 1px 0; padding: 0.2em 0.45em; white-space: nowrap;"
    " overflow-wrap: normal; }\n"
    "thead th { border-top-width: 1px; } tr > :first-child { border-left-width: 1px; }\n"
    "th { background: #f0f0f0; text-align: left; font-weight: normal; }\n"
    ".table thead th { position: sticky; top: 0; z-index: 1; }\n"
    ".table tbody th { position: sticky; left: 0; z-index: 1; }\n"
    ".table thead th:first-child { left: 0; z-index: 2; }\n"
    "th.label { max-width: 8em; overflow: hidden; text-overflow: ellipsis; }\n"
    "thead th.label { max-width: 4.5em; }\n"
    "td { text-align: right; font-variant-numeric: tabular-nums; }\n"
    ".confusion th, .confusion td { padding: 0.2em 0.35em; } .confusion th.label { max-width: 6em; }\n"
    ".confusion thead th.label { max-width: 4.5em; }\n"
    ".accuracy { font-size: 1.2em; }\n"
    ".miss { margin: 0.8em 0; padding: 0.6em; border: 1px solid #bbb; }\n"
    ".compare { display: flex; flex-wrap: wrap; gap: 0.8em 1.5em; align-items: flex-start; margin-top: 0.6em; }\n"
    ".compare > * { min-width: 0; max-width: 100%; }\n"
    "figure { margin: 0; } figure.entry { width: min-content; } figure.comparison { width: 260px; }\n"
    "figcaption { margin-top: 0.3em; }\n"
    ".pictures { display: flex; gap: 0.4em; }\n"
    ".pictures img { height: 120px; border: 1px solid #767676; }\n"
    "img.corner { width: 120px; image-rendering: pixelated; }\n"
    ".none { display: inline-block; width: 120px; height: 120px; padding: 0.3em; box-sizing: border-box;"
    " border: 1px dashed #767676; color: #595959; font-size: 0.9em; }\n"
    "svg.plot { max-width: 100%; height: auto; }\n"
    ".plot line, .plot polyline { fill: none; stroke-width: 1.5; } .axes line { stroke: #ccc; stroke-width: 1; }\n"
    ".plot text { font-size: 10px; fill: #222; }\n"
    ".a polyline, .a line { stroke: rgb(33,102,172); } .a circle { fill: rgb(33,102,172); }\n"
    ".b polyline, .b line { stroke: rgb(178,24,43); stroke-dasharray: 4 2; } .b rect { fill: rgb(178,24,43); }\n"
    ".mark { vertical-align: middle; margin-right: 0.2em; }\n"
    ".numbers th { white-space: normal; }\n"
    "details { margin-top: 0.5em; } .numbers { margin-top: 0.4em; }\n"
    "code { color: #555; font-size: 0.9em; }\n"
    "</style>\n";

// A label as a header cell: cut to the cell's width, whole in the tooltip.
std::string LabelCell(const std::string& label, const char* scope) {
  // The same escaped label fills both the title attribute, which shows it whole, and the cell,
  // which may cut it.
  const std::string text = Html(label);
  return std::string("<th scope=\"") + scope + "\" class=\"label\" title=\"" + text + "\">" + text + "</th>";
}

std::string ColumnHeader(const char* english) { return "<th scope=\"col\">" + Page(english) + "</th>"; }

// A table in a box of its own that scrolls when it is wider or taller than
// the window: focusable, so that the keyboard scrolls it, and a region named
// by the table's caption.
std::string ScrollBox(const std::string& id, const std::string& tableClass, const std::string& caption,
                      const std::string& head, const std::string& body) {
  // The caption's id names the region through aria-labelledby, so each id passed here must be
  // distinct in the page; the callers use "labels" and "confusion".
  return "<div class=\"table\" tabindex=\"0\" role=\"region\" aria-labelledby=\"" + id + "\"><table" +
         (tableClass.empty() ? "" : " class=\"" + tableClass + "\"") + "><caption id=\"" + id + "\">" + caption +
         "</caption>\n<thead><tr>" + head + "</tr></thead>\n<tbody>\n" + body + "</tbody></table></div>\n";
}

// One row per left-out label, Rows() of them; labels that were only named have no tally and no
// row.
std::string LabelSection(const TEvaluation& evaluation) {
  std::string body;
  for (std::size_t l = 0; l < evaluation.Rows(); ++l) {
    const TLabelTally& tally = evaluation.Tallies[l];
    body += "<tr>" + LabelCell(evaluation.Labels[l], "row") + "<td>" + CountText(tally.Entries) + "</td><td>" +
            CountText(tally.Right) + "</td><td>" + Html(Percentage(tally.Right, tally.Entries)) + "</td></tr>\n";
  }
  return "<h2>" + Page("Each label") + "</h2>\n" +
         ScrollBox("labels", "", Page("Entries of each label, and how many of them were named right"),
                   ColumnHeader("Label") + ColumnHeader("Entries") + ColumnHeader("Named right") +
                       ColumnHeader("Share"),
                   body);
}

// Up to MAX_CONFUSION_LABELS labels, a table of every label against every
// label; beyond, the cells off its diagonal, most entries first: the few that
// are not 0 in a table of thousands, which no reader could find there.
std::string ConfusionSection(const TEvaluation& evaluation) {
  std::string html = "<h2>" + Page("Confusion") + "</h2>\n";
  // Counts every label, the only-named ones too, since each would be a column of the table.
  if (evaluation.Labels.size() > MAX_CONFUSION_LABELS) {
    struct TCell {
      std::size_t Row, Column, Entries;
    };
    std::vector<TCell> cells;
    // Only off-diagonal cells are listed; cells of 0 are already absent from the map.
    for (const auto& [at, entries] : evaluation.Confusion)
      if (at.first != at.second) cells.push_back({at.first, at.second, entries});
    // Stable, so cells with equal counts keep the map's order: by row label index, then column.
    std::stable_sort(cells.begin(), cells.end(), [](const TCell& a, const TCell& b) { return a.Entries > b.Entries; });
    html += "<p>" +
            app::EscapeHtmlText(Fill(Tr("%s labels are too many for a table; these are the labels entries were "
                                        "named as instead of their own, most entries first."),
                                     {CountText(evaluation.Labels.size())})) +
            "</p>\n";
    if (cells.empty()) return html + "<p>" + Page("No entry was named as another label.") + "</p>\n";
    std::string body;
    for (const TCell& cell : cells) {
      const std::size_t total = evaluation.Tallies[cell.Row].Entries;
      // The row is a left-out label whose tally counts at least the entries of this cell, so total
      // is not 0 here.
      const double share = static_cast<double>(cell.Entries) / static_cast<double>(total);
      body += "<tr>" + LabelCell(evaluation.Labels[cell.Row], "row") + LabelCell(evaluation.Labels[cell.Column], "row") +
              "<td style=\"" + ShadeStyle(TRamp::Wrong, share) + "\">" + CountText(cell.Entries) + "</td></tr>\n";
    }
    return html + ScrollBox("confusion", "",
                            Page("Labels named instead of the entries' own; a cell is shaded by its share of "
                                 "the entries of the label"),
                            ColumnHeader("Label") + ColumnHeader("Named as") + ColumnHeader("Entries"), body);
  }
  std::string head = ColumnHeader("Left out \\ named");
  // Columns are all labels, only-named ones included, while rows stop at Rows(), so the table can
  // be wider than it is tall.
  for (const std::string& label : evaluation.Labels) head += LabelCell(label, "col");
  std::string body;
  for (std::size_t r = 0; r < evaluation.Rows(); ++r) {
    const std::size_t total = evaluation.Tallies[r].Entries;
    body += "<tr>" + LabelCell(evaluation.Labels[r], "row");
    for (std::size_t c = 0; c < evaluation.Labels.size(); ++c) {
      const auto found = evaluation.Confusion.find({r, c});
      const std::size_t entries = found == evaluation.Confusion.end() ? 0 : found->second;
      // Share of the row: 3 of 12 entries named as label c shade that cell a quarter of the way
      // from white to the full colour.
      const double share = total == 0 ? 0.0 : static_cast<double>(entries) / static_cast<double>(total);
      // Diagonal cells use the ramp for right and the others the ramp for wrong; the tooltip reads
      // as entries of total with the percentage.
      body += "<td style=\"" + ShadeStyle(r == c ? TRamp::Right : TRamp::Wrong, share) + "\" title=\"" +
              app::EscapeHtmlText(Fill(Tr("%s of %s (%s)"), {CountText(entries), CountText(total),
                                                             rt::ToUtf8(Percentage(entries, total))})) +
              "\">" + CountText(entries) + "</td>";
    }
    body += "</tr>\n";
  }
  return html + ScrollBox("confusion", "confusion",
                          Page("A row holds the entries of one label, a column the label they were named as; a "
                               "cell is shaded by its share of the row."),
                          head, body);
}

// What the page shows of the entries it compares, each read once.
class TFigures {
 public:
  // Keeps references to the set and the page path, so both must outlive the object.
  TFigures(const TTrainingSet& set, const std::string& pageFile) : set_(set), pageFile_(pageFile) {}

  // The whole picture and its corner, with a caption (page text) above the path.
  std::string Figure(std::size_t entry, const std::string& caption) {
    const app::TDataEntry& data = set_.Entries[entry];
    std::string html = "<figure class=\"entry\"><div class=\"pictures\">";
    // An entry whose path names no picture was not analysed, so there is no picture or corner to
    // show.
    if (app::NamesAPicture(data.Path)) {
      // The link is made relative to the page's folder where it can be, so the page still finds
      // the picture when opened from disk.
      html += "<img src=\"" + PictureReference(set_.PictureFile(entry), pageFile_) + "\" alt=\"" +
              Page("the whole picture") + "\">";
      const std::string& corner = CornerOf(entry);
      // An empty URL is the cached mark of a corner that could not be read or no longer matches
      // its features.
      if (!corner.empty())
        html += "<img class=\"corner\" src=\"" + corner + "\" alt=\"" +
                Page("its top-left 30 × 30 corner in grey, which the method reads, enlarged") + "\">";
      else
        html += "<span class=\"none\">" + Page("the picture no longer gives the features it was analysed with") +
                "</span>";
    } else {
      html += "<span class=\"none\">" + Page("no picture: not analysed, its features are all 0") + "</span>";
    }
    return html + "</div><figcaption>" + caption + "<br><code>" + Html(data.Path) + "</code></figcaption></figure>";
  }

 private:
  // Each entry's corner is read once and kept, found or not; references into a std::map stay valid
  // as more entries are added.
  const std::string& CornerOf(std::size_t entry) {
    const auto [at, added] = corners_.try_emplace(entry);
    if (added) {
      // The engine is created only when a first corner is needed, and then reused for every later
      // one.
      if (!engine_) engine_ = TPWD::Create();
      if (const std::optional<TCorner> corner = ReadCorner(set_.PictureFile(entry), set_.Features[entry], *engine_))
        at->second = DataUrl("image/png", CornerPng(*corner));
    }
    return at->second;
  }

  const TTrainingSet& set_;
  const std::string& pageFile_;
  TPWDPtr engine_;
  std::map<std::size_t, std::string> corners_;  // entry -> data: URL, empty when it cannot be shown
};

// The plot of an entry's features against another's, the squared distance,
// and the numbers as a table the plot's text equivalent points to.
std::string Comparison(const TTrainingSet& set, std::size_t entry, std::size_t other, const std::string& otherName,
                       const std::string& id) {
  const TPlotSeries first{Page("this entry"), set.Features[entry]};
  const TPlotSeries second{otherName, set.Features[other]};
  // The squared distance between the two feature vectors, the number the search ranks neighbours
  // by, shown under the plot.
  const std::string distance = Html(rt::FloatToStr(app::SquaredDistance(set.Features[entry], set.Features[other])));
  const std::string title = Page("Plot of the 20 features of this entry and the other; “The 20 features as "
                                 "numbers” below gives them as a table");
  // The id keeps the plot's element ids distinct on the page: the miss id plus "-named" or "-own".
  std::string html = "<figure class=\"comparison\">" + FeaturePlot(first, second, id, title) + "<figcaption>" +
                     FeatureLegend(first, second) + "<br>" + Page("squared distance") + " <strong>" + distance +
                     "</strong></figcaption></figure>";
  return html;
}

// The same two series as the plot, as a table folded under a summary.
std::string NumbersOf(const TTrainingSet& set, std::size_t entry, std::size_t other, const std::string& otherName) {
  const TPlotSeries first{Page("this entry"), set.Features[entry]};
  const TPlotSeries second{otherName, set.Features[other]};
  return "<details><summary>" + Page("The 20 features as numbers") + "</summary>" +
         FeatureTable(first, second, Page("The 20 features as numbers")) + "</details>";
}

std::string MissSection(const TTrainingSet& set, const TEvaluation& evaluation, const std::string& pageFile) {
  // Every entry not named right counts as wrong, those named by no entry included.
  const std::size_t wrong = evaluation.Entries.size() - evaluation.Right;
  std::string html =
      "<h2 id=\"misses\">" + app::EscapeHtmlText(Fill(Tr("Entries named wrongly (%s)"), {CountText(wrong)})) +
      "</h2>\n";
  if (wrong == 0) return html + "<p>" + Page("Every entry was named by an entry of its own label.") + "</p>\n";
  html += "<p>" +
          Page("The method reads only the top-left 30 × 30 pixels of a picture, in grey, shown enlarged beside "
               "the whole picture, and turns them into 20 features. Each entry below was nearer in those "
               "features to an entry of another label than to any of its own; the plots show the features of "
               "both, and the first entry of its own label beside it.") +
          "</p>\n";
  // The first two analysed entries of each label, to compare an entry with
  // the first of its own label other than itself.
  std::vector<std::vector<std::size_t>> firstOf(evaluation.Labels.size());
  // firstOf holds positions k in evaluation.Entries, not entry numbers; two per label, so an entry
  // that is itself the first of its label still has another to compare with.
  for (std::size_t k = 0; k < evaluation.Entries.size(); ++k)
    if (firstOf[evaluation.LabelLeftOut[k]].size() < 2) firstOf[evaluation.LabelLeftOut[k]].push_back(k);

  TFigures figures(set, pageFile);
  std::size_t number = 0;
  for (std::size_t k = 0; k < evaluation.Entries.size(); ++k) {
    if (evaluation.NamedRight(k)) continue;
    // Misses are numbered "miss-1", "miss-2" and so on, in the order of the entries.
    const std::string id = "miss-" + CountText(++number);
    const std::size_t entry = evaluation.Entries[k];
    const std::string label = Html(set.Entries[entry].Label);
    // Entries count from 0 and lines of the data file from 1.
    const std::string line = CountText(entry + 1);  // of the data file
    const app::TMatch& named = evaluation.Named[k];
    html += "<section class=\"miss\">";
    if (named.Entry == app::NO_ENTRY) {
      // The template is escaped before Fill because line and label are already page text; escaping
      // the filled text would escape the label twice.
      html += "<h3>" + Fill(app::EscapeHtmlText(Tr("Entry %s (%s)")), {line, label}) + "</h3><div class=\"compare\">" + figures.Figure(entry, label) +
              "<p>" + Page("named by no entry") + "</p></div></section>\n";
      continue;
    }
    const std::string namedLabel = Html(set.Entries[named.Entry].Label);
    html += "<h3>" + Fill(app::EscapeHtmlText(Tr("Entry %s (%s), named as %s")), {line, label, namedLabel}) + "</h3>";
    const std::string namedAs = Fill(app::EscapeHtmlText(Tr("named as %s")), {namedLabel});
    html += "<div class=\"compare\">" + figures.Figure(entry, label) + figures.Figure(named.Entry, namedAs) +
            Comparison(set, entry, named.Entry, namedAs, id + "-named") + "</div>" +
            NumbersOf(set, entry, named.Entry, namedAs);
    const std::vector<std::size_t>& own = firstOf[evaluation.LabelLeftOut[k]];
    // The first of its own label other than the entry itself; a label with a single analysed entry
    // leaves nothing to compare.
    const auto first = std::find_if(own.begin(), own.end(), [&](std::size_t o) { return o != k; });
    if (first != own.end()) {
      const std::size_t ownEntry = evaluation.Entries[*first];
      const std::string firstOfOwn = Fill(app::EscapeHtmlText(Tr("the first entry of %s")), {label});
      html += "<div class=\"compare\">" + figures.Figure(ownEntry, firstOfOwn) +
              Comparison(set, entry, ownEntry, firstOfOwn, id + "-own") + "</div>" +
              NumbersOf(set, entry, ownEntry, firstOfOwn);
    }
    html += "</section>\n";
  }
  return html;
}

// Undoes the sRGB curve on a channel of 0 to 255, giving linear light from 0 to 1.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance with the sRGB weights: 0 for black, 1 for white.
double Luminance(TColour c) { return 0.2126 * Linear(c.Red) + 0.7152 * Linear(c.Green) + 0.0722 * Linear(c.Blue); }

}  // namespace

TCellColours Shade(TRamp ramp, double share) {
  const TColour full = ramp == TRamp::Right ? kRight : kWrong;
  auto mix = [share](int c) { return static_cast<int>(std::lround(255.0 + (c - 255) * share)); };
  const TColour background{mix(full.Red), mix(full.Green), mix(full.Blue)};
  // Whichever of white and black contrasts more with the background becomes the text colour; on a
  // tie, black.
  const TColour text = ContrastRatio(background, kWhite) > ContrastRatio(background, kBlack) ? kWhite : kBlack;
  return {background, text};
}

double ContrastRatio(TColour a, TColour b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter luminance plus 0.05 over the darker plus 0.05: 21 for black on white, 1 for a
  // colour against itself.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string PictureReference(const std::string& pictureFile, const std::string& pageFile) {
  namespace fs = std::filesystem;
  // Both paths are normalised, so that "a/./b" and "a/b" compare alike.
  const fs::path picture = fs::path(pictureFile).lexically_normal();
  const fs::path folder = fs::path(rt::FolderOf(pageFile)).lexically_normal();
  // A relative path only when the picture path is absolute and the page has a folder; with a
  // picture at /data/a/p.png and a page folder /data/out this gives ../a/p.png. lexically_relative
  // gives an empty path when no relative one exists, and the picture's own path is used then.
  fs::path relative = picture.is_absolute() && !folder.empty() ? picture.lexically_relative(folder) : fs::path();
  // Percent-encoded, so that the path can stand as the URL in an img src.
  return PercentEncoded(relative.empty() ? picture.string() : relative.string());
}

std::string EvaluationPage(const TTrainingSet& set, const TEvaluation& evaluation, const std::string& dataFile,
                           const std::string& pageFile) {
  // The page's lang attribute comes from the current language tag.
  std::string html = Fill(kHead, {LanguageTag()});
  // Page escapes the template and Html escapes the file name, so each part is escaped once.
  html += "<title>" + Fill(Page("faceid-identify: %s"), {Html(dataFile)}) + "</title>\n";
  html += kStyle;
  html += "</head>\n<body>\n<main>\n";
  html += "<h1>" + Fill(Page("Leave-one-out over %s"), {Html(dataFile)}) + "</h1>\n";
  // Analysed entries are counted against all entries of the set; the difference is the entries
  // without a picture.
  html += "<p>" +
          Fill(Page("Each of the %s analysed entries (of %s) named by the nearest of the others."),
               {CountText(evaluation.Entries.size()), CountText(set.Entries.size())}) +
          "</p>\n";
  html += "<p class=\"accuracy\">" + Page("Accuracy:") + " <strong>" + Html(AccuracyText(evaluation)) +
          "</strong></p>\n";
  // The sections follow in a fixed order: labels, confusion, then misses, whose heading carries
  // the "misses" id.
  html += LabelSection(evaluation);
  html += ConfusionSection(evaluation);
  html += MissSection(set, evaluation, pageFile);
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace tools
