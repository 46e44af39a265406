#pragma once
// The lower half of the feature engine: reads a rectangle of pixel colours
// from a picture and turns each colour into an integer grey level.
#include <cstdint>

#include "pictures/Canvas.h"

// A plain class: no virtual operations, fixed arrays only. It exists only as
// the base of TPWD, which is the engine the window creates; its constructor
// and destructor are protected so that nobody builds one on its own (it is
// 2.4 MB) or deletes a TPWD through a TConverter pointer (there is no virtual
// destructor, and there must not be one).
class TConverter {
 public:
  // The side of the square every caller samples from the top-left corner.
  static constexpr std::int32_t SAMPLE_SIZE = 30;
  // The grids' capacity: x (columns) and y (rows) of a 640 x 480 picture.
  static constexpr std::int32_t GRID_COLUMNS = 640;
  static constexpr std::int32_t GRID_ROWS = 480;

  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  // Sets ImageWidth and ImageHeight, then reads pixel (x, y) of the device
  // into Colors[x][y] for x from 0 to width - 1 (outer) and y from 0 to
  // height - 1 (inner), one pixel read per cell, or, from a device that
  // holds its rows (a bitmap), a row at a time. Only the cells of the grid's
  // capacity are read: a size beyond it reads the part that fits.
  void Capture(std::int32_t width, std::int32_t height, const pictures::TCanvas& device);

  // Converts the captured rectangle of Colors into Gray:
  // (77 R + 151 G + 28 B) >> 8 from the low three bytes of 0x00BBGGRR.
  void ToGray();

  // Both grids are x-major: cell (x, y) is element x * GRID_ROWS + y.
  // No member has an initialiser: TPWD::Create makes the engine from zeroed
  // memory, where every member is zero and the grids' pages are not touched
  // until a capture uses them.
  std::int32_t Gray[GRID_COLUMNS][GRID_ROWS];
  std::uint32_t Colors[GRID_COLUMNS][GRID_ROWS];
  std::int32_t ImageWidth;
  std::int32_t ImageHeight;

 protected:
  TConverter() = default;
  ~TConverter() = default;
};
