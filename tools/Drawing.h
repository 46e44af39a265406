#pragma once
// How faceid-inspect --draw reaches the toolkit. faceid-inspect links no
// toolkit, so that a call without --draw starts as fast as a program without
// Qt: its StartDrawing hands the whole call to faceid-inspect-draw, the same
// program linked with Qt, whose StartDrawing starts Qt's offscreen platform.
//
// A helper program rather than a library loaded on demand: the picture
// readers, the metafile player and the drawing are static libraries the
// window links too, and a loaded library would carry a second copy of the
// readers beside the program's own (or need the program to export them and
// every library built position-independent); the helper is simply the whole
// program with Qt, so what it draws is what the one program drew, and the
// call costs one exec more, beside Qt's own start.
#include <memory>
#include <string>

#include "pictures/Graphic.h"

namespace tools {

class TDrawing {
 public:
  virtual ~TDrawing() = default;
  // Writes `graphic` drawn as the picture box draws it to a PNG at `path`.
  // Returns an empty string, or what went wrong.
  virtual std::string Write(const pictures::TGraphic& graphic, const std::string& path) const = 0;
};

// Readies drawing for a call given `argv`; in faceid-inspect it does not
// return but runs the helper with the same arguments. Throws
// std::runtime_error when the helper cannot be run.
std::unique_ptr<TDrawing> StartDrawing(char** argv);

}  // namespace tools
