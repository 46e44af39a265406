#pragma once
// The text of a multi-line text pane: bytes in the system code page whose
// line breaks are CR LF. A line is a run of text ended by a break; an empty
// last line after a final break is not counted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class TTextPane {
 public:
  // The largest file a pane takes at once, counted in the file's bytes
  // (its breaks may double when LF becomes CR LF), measured by what the
  // window's pane then shows at once: its widget keeps about 110 bytes and
  // 2 us for every line. 4 MiB hold a data file of 200,000 entries of 20
  // bytes, shown in half a second (window_bench BM_PaneLoad); the most lines
  // a file can bring, four million empty ones, take Qt's own text box 15 s
  // and 2.8 GB (full_pane_bench BM_BarePane). A larger file, or one picked
  // by mistake, is refused at once from its size.
  static constexpr std::size_t MEMO_CAPACITY = std::size_t{4} << 20;
  // What a pane may grow to line by line, as the program appends its lines
  // and the user edits them: the widget shows each change as it comes, so
  // only memory bounds it. 64 MiB hold the listing of a training run of
  // 100,000 pictures (21 lines, about 620 bytes, each).
  static constexpr std::size_t MEMO_GROWTH_CAPACITY = std::size_t{64} << 20;

  // Adds the line and a break (a break first when the text does not end in
  // one). Throws "Text exceeds memo capacity" beyond MEMO_GROWTH_CAPACITY.
  void Add(std::string_view line);
  void Clear();
  std::int32_t Count() const;
  // Line i without its break; i must be below Count().
  std::string operator[](std::int32_t i) const;

  const std::string& Text() const { return text_; }
  // Replaces the text: each CR LF, lone CR and lone LF becomes one break and
  // the text stops at the first NUL. Throws "Text exceeds memo capacity"
  // beyond MEMO_GROWTH_CAPACITY.
  void SetText(std::string_view text);
  // The text split at its breaks: a text of n breaks has n + 1 segments, the
  // last empty when the text ends with a break, as a view shows them (one
  // block each). Where segment i starts and where it ends (before its
  // break); i below SegmentCount().
  std::size_t SegmentCount() const;
  std::size_t SegmentStart(std::size_t i) const;
  std::size_t SegmentEnd(std::size_t i) const;
  // Replaces segments `first` to `last` (their bytes, not the breaks around
  // them) with `text`, normalised as SetText does: what an edit in the
  // pane's view changed, at the cost of the edit. False when normalising
  // changed `text`. Throws "List index out of bounds (last)" unless first <=
  // last < SegmentCount(), and "Text exceeds memo capacity" beyond
  // MEMO_GROWTH_CAPACITY; the text is unchanged then.
  bool Replace(std::size_t first, std::size_t last, std::string_view text);

  // Replaces the text with a file's, as SetText does. Throws
  // "Cannot open file %s", "Stream read error", "Text exceeds memo capacity"
  // beyond MEMO_CAPACITY; the text is unchanged then.
  void LoadFromFile(const std::string& path);
  // Writes the text exactly as held, as SaveFile does. Throws
  // "Cannot create file %s", "Stream write error".
  void SaveToFile(const std::string& path) const;

  // Counts the changes: each one makes a new revision.
  std::uint64_t Revision() const { return revision_; }
  // Called after every change with the byte offset from which the text
  // changed, and whether the change only appended (Add).
  std::function<void(std::size_t from, bool appended)> OnChange;

  // For one that follows the lines added: how many of the changes were Add's,
  // and how many lines those added.
  std::uint64_t AddCount() const { return adds_; }
  std::uint64_t AddedLines() const { return addedLines_; }

 private:
  void Changed(std::size_t from, bool appended = false);
  void Index() const;
  // Adds the starts of the lines from `pos` (a line's start) to the text's end.
  void IndexFrom(std::size_t pos) const;
  std::string text_;
  // Byte offset of each line's start; valid when indexed_.
  mutable std::vector<std::size_t> starts_;
  mutable bool indexed_ = true;
  std::uint64_t revision_ = 0;
  std::uint64_t adds_ = 0;
  std::uint64_t addedLines_ = 0;
};

// The normal form of a pane's text: CR LF breaks, nothing from the first NUL on.
std::string NormaliseBreaks(std::string_view text);

}  // namespace rt
