#pragma once
// EMF+: the GDI+ records that an EMF carries in its comment records. The
// objects of their table are read here (EmfPlusObjects.cpp) and the records
// played against the common player (EmfPlusReader.cpp). Private to this
// folder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "pictures/ByteReader.h"
#include "metafile/Budget.h"
#include "metafile/Metafile.h"
#include "metafile/MetafileBitmap.h"
#include "metafile/MetafilePlayer.h"

namespace metafile {

// "EMF+" as the first word of a comment record's data.
inline constexpr std::uint32_t kEmfPlusSignature = 0x2B464D45;

// Slots of the object table: object ids are 8 bits, GDI+ uses 64 of them.
inline constexpr std::size_t kEmfPlusObjects = 64;
// Points of one EMF+ shape or path object; a path's point types take a byte
// each beside them.
inline constexpr std::size_t kMaxPlusPoints = kMaxShapePoints;
// Nodes of one region: each is a boolean step of the clip when drawn.
inline constexpr std::size_t kMaxRegionNodes = kMaxClipSteps;
// Nesting of the states that Save and BeginContainer push.
inline constexpr std::size_t kMaxPlusStates = kMaxSavedStates;
// Colours of a gradient's blend: GDI+ interpolates them into a table of
// this size anyway.
inline constexpr std::size_t kMaxGradientStops = 256;
// A metafile held as an image may hold another; deeper nesting is no
// drawing anyone makes, and each level costs a whole reading.
inline constexpr int kMaxImageNesting = 2;

// A GDI+ colour: 0x00BBGGRR and its opacity.
struct TPlusColor {
  pictures::TColor Color = 0x000000;
  std::uint8_t Alpha = 255;
};
// An ARGB as the file stores it: blue, green, red, alpha.
TPlusColor PlusColor(std::uint32_t argb);

// GDI+ units (UnitWorld 0 .. UnitMillimeter 6).
enum class TPlusUnit : std::uint8_t { World, Display, Pixel, Point, Inch, Document, Millimeter };
TPlusUnit PlusUnit(std::uint32_t v);
// Device pixels one unit spans at `dpi`; World and Display count as pixels.
double PixelsPerUnit(TPlusUnit unit, double dpi);

// A brush. Colour is what it paints with where a single colour is asked for
// (a pen, text): the solid colour, a hatch's foreground, a gradient's
// first colour.
struct TPlusBrush {
  enum class TKind : std::uint8_t { Solid, Hatch, Texture, PathGradient, LinearGradient };
  TKind Kind = TKind::Solid;
  TPlusColor Color;
  // Hatch.
  TMetaHatch Hatch = TMetaHatch::Horizontal;
  TPlusColor Back;
  // Gradients and textures, in the brush's own space (Placement takes it to
  // world units).
  TMetaPaint Paint;
  std::vector<pictures::TColor> Pixels;  // Texture: Paint.Width x Paint.Height, alpha in the high byte
};

struct TPlusPen {
  TMetaPen Pen;  // Width in `Unit`
  TPlusUnit Unit = TPlusUnit::World;
  std::uint8_t Alpha = 255;
};

// A path in world units. Figures that are not closed stay open: filling
// closes them, as GDI+ does.
struct TPlusPath {
  TMetaPath Path;
};

// A region: a tree of boolean nodes over rectangles and paths, kept in the
// order the file writes it (a node, then its left and right subtrees).
struct TPlusRegionNode {
  enum class TKind : std::uint8_t { And, Or, Xor, Exclude, Complement, Rect, Path, Empty, Infinite };
  TKind Kind = TKind::Empty;
  TMetaRect Rect;  // Rect
  TMetaPath Path;  // Path
  std::size_t Right = 0;  // combining nodes: the index of the right subtree; the left one follows the node
};
struct TPlusRegion {
  std::vector<TPlusRegionNode> Nodes;
};

// An image: a bitmap decoded to colours, or a metafile read as a picture.
struct TPlusImage {
  TDib Bitmap;  // no pixels for a metafile or an image not read
  std::shared_ptr<const TMetafile> Picture;
};

struct TPlusFont {
  double EmSize = 0;
  TPlusUnit Unit = TPlusUnit::World;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  std::u16string Family;
};

struct TPlusStringFormat {
  std::uint32_t Flags = 0;
  std::uint32_t Align = 0;      // StringAlignmentNear 0, Center 1, Far 2
  std::uint32_t LineAlign = 0;
};

struct TPlusOther {};
using TPlusObject = std::variant<std::monostate, TPlusBrush, TPlusPen, TPlusPath, TPlusRegion, TPlusImage, TPlusFont,
                                 TPlusStringFormat, TPlusOther>;

// What reading an object may take: the pixels of its bitmaps, charged to
// the budget of the whole file, and the nesting of metafiles in images.
struct TPlusObjectLimits {
  TBudget* Budget = nullptr;
  int Nesting = 0;
};

// The object of `type` (EmfPlusObjectType, 1 Brush .. 9 CustomLineCap) in
// `data`. Throws DecodeError for a damaged one.
TPlusObject ReadPlusObject(std::uint32_t type, std::span<const std::uint8_t> data, TPlusObjectLimits& limits);

// Points as EMF+ drawing records store them: 16-bit integers (compressed),
// floats, or each relative to the one before (relative).
std::vector<TMetaPoint> ReadPlusPoints(pictures::ByteReader& r, std::size_t count, bool compressed, bool relative);
TMetaRect ReadPlusRect(pictures::ByteReader& r, bool compressed);  // x, y, width, height as edges
float ReadFloat(pictures::ByteReader& r);
TMetaTransform ReadPlusMatrix(pictures::ByteReader& r);

// Plays the EMF+ records of a file's comments. The GDI records between them
// are drawn only where the EMF+ records say so (after EmfPlusGetDC), as
// GDI+ plays such a file.
class TEmfPlusReader {
 public:
  // toPicture: EMF+ device units (pixels at the header's resolution) to
  // picture units; frame: the picture's frame in picture units, which a
  // Clear fills.
  TEmfPlusReader(TPlayer& player, const TMetaRect& frame, double pixelsPerMmX, double pixelsPerMmY, int nesting);
  ~TEmfPlusReader();

  // Whether the data of a comment record is EMF+ records.
  static bool IsPlus(std::span<const std::uint8_t> commentData);
  // Whether the comment opens an EMF+ file: its first record is the header.
  // dual: the file holds GDI records that draw it too.
  static bool IsHeader(std::span<const std::uint8_t> commentData, bool& dual);

  // The EMF+ records of one comment's data, signature included.
  void PlayComment(std::span<const std::uint8_t> commentData);
  // GDI records are drawn: the last EMF+ record was EmfPlusGetDC.
  bool GdiRecordsDraw() const { return gdiDraws_; }
  // The EMF+ records drew something.
  bool Drew() const { return drew_; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  bool gdiDraws_ = false;
  bool drew_ = false;
};

}  // namespace metafile
