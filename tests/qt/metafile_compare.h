#pragma once
// How a metafile test compares faceid's drawing of a file with a reference
// rendering: faceid-inspect --draw gives the very pixels the picture box
// shows, and the two are compared after shrinking, so that anti-aliasing and
// a pixel's shift in an edge or a glyph weigh little.
#include <QImage>
#include <QTemporaryDir>
#include <string>

namespace qt_test {

// Two right drawings of one file differ by at most 10.3 (LibreOffice's
// against Inkscape's, a file's against its page's); user dashes drawn plain,
// wide WMF pens dashed, a missing photo, gradients spilt out of their shapes
// or cut short, and ignored clip paths differ by 21 to 108.
inline constexpr double kMetafileTolerance = 15.0;

// How faceid-inspect --draw ended: the drawing, or why there is none.
struct TInspectDrawing {
  QImage Image;             // null unless it drew
  bool EndedCleanly = true;  // it exited by itself, in time, with 0 or 1
  std::string Message;      // what it wrote on failure
};

// The picture as faceid-inspect --draw writes it, into the scratch folder.
TInspectDrawing DrawByInspect(const std::string& picture, const QTemporaryDir& scratch);

// Root-mean-square difference of the two images' colour channels (0-255)
// after each is shrunk 4x by averaging 4 x 4 blocks.
double ShrunkRmse(const QImage& a, const QImage& b);

}  // namespace qt_test
