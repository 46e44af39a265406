#pragma once
// A metafile picture: the drawing records of an EMF or WMF file, kept as a
// display list that any toolkit can draw.
//
// Coordinates. Every record keeps its geometry in the logical units of the
// file and names the transform that was in effect when it was recorded; the
// transform takes logical units to picture units:
//   - EMF: picture units are the pixels of the reference device the file was
//     recorded on (the units of the header's bounds);
//   - WMF: picture units are the units of the placeable header's bounding box,
//     or, without that header, the logical units of the first window the file
//     sets up.
// Frame() is the rectangle of picture units the picture shows. Drawing the
// picture into a rectangle maps Frame() onto that rectangle (MapFrameTo).
//
// Size. Width() and Height() are the picture's size in screen pixels at
// kScreenPixelsPerInch:
//   - EMF: the header's frame (hundredths of a millimetre), or the bounds
//     when the frame is empty;
//   - placeable WMF: the bounding box at the header's units per inch;
//   - WMF without that header: the first window extent (SetWindowExt), taken
//     in hundredths of a millimetre, or the extent of what it draws when it
//     sets no window.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pictures/Canvas.h"
#include "pictures/Graphic.h"

namespace rt {

enum class MetafileFormat { Enhanced, Windows };

// The resolution at which a metafile's physical size becomes pixels: the
// standard screen resolution, which the picture box draws at.
inline constexpr int kScreenPixelsPerInch = 96;

struct TMetaPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TMetaPoint&, const TMetaPoint&) = default;
};

// Edges as written: Left may exceed Right (and Top Bottom) when a file maps
// its drawing mirrored.
struct TMetaRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  friend bool operator==(const TMetaRect&, const TMetaRect&) = default;
};

// An affine map: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TMetaTransform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

  TMetaPoint Map(TMetaPoint p) const { return {M11 * p.X + M21 * p.Y + Dx, M12 * p.X + M22 * p.Y + Dy}; }
  // This map followed by `then`.
  TMetaTransform Then(const TMetaTransform& then) const {
    return {M11 * then.M11 + M12 * then.M21, M11 * then.M12 + M12 * then.M22,
            M21 * then.M11 + M22 * then.M21, M21 * then.M12 + M22 * then.M22,
            Dx * then.M11 + Dy * then.M21 + then.Dx, Dx * then.M12 + Dy * then.M22 + then.Dy};
  }
  friend bool operator==(const TMetaTransform&, const TMetaTransform&) = default;
};

enum class TMetaPenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Null, InsideFrame };
enum class TMetaPenCap : std::uint8_t { Round, Square, Flat };
enum class TMetaPenJoin : std::uint8_t { Round, Bevel, Miter };

struct TMetaPen {
  TMetaPenStyle Style = TMetaPenStyle::Solid;
  TMetaPenCap Cap = TMetaPenCap::Round;
  TMetaPenJoin Join = TMetaPenJoin::Round;
  double Width = 0;  // logical units; 0 is the thinnest line the device draws
  TColor Color = 0x000000;
};

enum class TMetaBrushStyle : std::uint8_t { Solid, Null, Hatched, Pattern };
enum class TMetaHatch : std::uint8_t { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

struct TMetaBrush {
  TMetaBrushStyle Style = TMetaBrushStyle::Solid;
  TMetaHatch Hatch = TMetaHatch::Horizontal;
  TColor Color = 0xFFFFFF;  // of a pattern brush: the colour it is drawn with here
};

struct TMetaFont {
  // Logical units. A negative height is the character height (the em), a
  // positive one the cell height (ascent plus descent), 0 the default size.
  double Height = 0;
  double Width = 0;       // average character width; 0 for the font's own
  int Escapement = 0;     // tenths of a degree, anticlockwise
  int Weight = 400;       // 100 thin .. 400 normal .. 700 bold .. 900 heavy
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  std::uint8_t CharSet = 0;
  std::u16string FaceName;
};

// The figures of a path. MoveTo and LineTo take one point, CubicTo three
// (two control points and the end point), Close none.
enum class TMetaVerb : std::uint8_t { MoveTo, LineTo, CubicTo, Close };
struct TMetaPath {
  std::vector<TMetaVerb> Verbs;
  std::vector<TMetaPoint> Points;
};

enum class TMetaFillRule : std::uint8_t { Alternate, Winding };
enum class TMetaHAlign : std::uint8_t { Left, Center, Right };
enum class TMetaVAlign : std::uint8_t { Top, Baseline, Bottom };

enum class TMetaRecordKind : std::uint8_t {
  Rectangle,  // Box
  RoundRect,  // Box, Corner (the width and height of the corner ellipse)
  Ellipse,    // Box
  Path,       // Path: polylines, polygons, poly-polygons, lines, Bézier curves, arcs, GDI paths
  Text,       // Origin, Text, Advances, Font, ...
};

struct TMetaRecord {
  TMetaRecordKind Kind = TMetaRecordKind::Path;
  std::uint32_t Transform = 0;  // index into TMetafile::Transforms()

  // The clip rectangle in picture units, when one was set.
  bool Clipped = false;
  TMetaRect Clip;

  // Shapes: whether the outline is drawn with Pen and the inside with Brush.
  bool Stroke = false;
  bool Fill = false;
  TMetaPen Pen;
  TMetaBrush Brush;
  TMetaFillRule FillRule = TMetaFillRule::Alternate;
  // Opaque background mode: the gaps of dashed lines, hatched fills and the
  // cells of text are filled with BackColor.
  bool OpaqueBackground = false;
  TColor BackColor = 0xFFFFFF;

  TMetaRect Box;
  TMetaPoint Corner;
  TMetaPath Path;

  // Text: Origin is the reference point that Align places the text at.
  TMetaPoint Origin;
  std::u16string Text;
  std::vector<double> Advances;  // per character, logical units; empty when the file gives none
  TMetaFont Font;
  TColor TextColor = 0x000000;
  TMetaHAlign HAlign = TMetaHAlign::Left;
  TMetaVAlign VAlign = TMetaVAlign::Top;
  bool FillTextBox = false;  // the box is filled with BackColor first
  bool ClipToTextBox = false;
  TMetaRect TextBox;  // logical units
};

class TMetafile final : public TGraphic {
 public:
  // An empty picture of the given size.
  TMetafile(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
  TMetafile(MetafileFormat format, std::int32_t width, std::int32_t height, TMetaRect frame,
            std::vector<TMetaTransform> transforms, std::vector<TMetaRecord> records)
      : format_(format),
        width_(width),
        height_(height),
        frame_(frame),
        transforms_(std::move(transforms)),
        records_(std::move(records)) {}

  TGraphicKind Kind() const override { return TGraphicKind::Metafile; }
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }

  MetafileFormat Format() const { return format_; }
  const TMetaRect& Frame() const { return frame_; }
  const std::vector<TMetaTransform>& Transforms() const { return transforms_; }
  const std::vector<TMetaRecord>& Records() const { return records_; }

  // Picture units to a target rectangle: Frame() onto `target`. An empty
  // frame maps everything onto the target's top-left corner.
  TMetaTransform MapFrameTo(const TMetaRect& target) const {
    TMetaTransform m;
    m.M11 = frame_.Width() != 0 ? target.Width() / frame_.Width() : 0;
    m.M22 = frame_.Height() != 0 ? target.Height() / frame_.Height() : 0;
    m.Dx = target.Left - frame_.Left * m.M11;
    m.Dy = target.Top - frame_.Top * m.M22;
    return m;
  }
  // A record's logical units to picture units.
  const TMetaTransform& TransformOf(const TMetaRecord& record) const { return transforms_.at(record.Transform); }

 private:
  MetafileFormat format_ = MetafileFormat::Enhanced;
  std::int32_t width_;
  std::int32_t height_;
  TMetaRect frame_;
  std::vector<TMetaTransform> transforms_{TMetaTransform{}};
  std::vector<TMetaRecord> records_;
};

}  // namespace rt
