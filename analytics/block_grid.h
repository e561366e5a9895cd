// The block grid of motion-like areas: up to 36 x 44 cells marked by
// clicking and dragging, exchanged with the page as packed bits.
#pragma once

#include <json/value.h>

#include <cstdint>

#include "analytics/rubber_band.h"
#include "platform/gdi/wingdi.h"

// The grid's press is a band from the press point to the current point: a
// drag marks the block of cells between them.
struct BlockGrid : RubberBand {
  static constexpr int kMaxRows = 36;
  static constexpr int kMaxCols = 44;
  static constexpr int kJsonBytes = 200;

  int m_nMbCol = 15;
  int m_nMbRow = 15;
  uint8_t m_byCells[kMaxRows][kMaxCols] = {};
  uint8_t m_byVisited[kMaxRows][kMaxCols] = {};

  // Sizes above the model's arrays are clamped to them.
  void SetRows(uint32_t rows);
  void SetCols(uint32_t cols);
  bool Cell(int row, int col) const { return m_byCells[row][col] != 0; }

  // Bit j % 8 of element j / 8 is cell j (row-major); cells outside the
  // grid keep their values.
  void FromJson(const Json::Value& bytes);
  Json::Value ToJson() const;

  // Cell number under a point, with the grid spread over width x height; -1 none.
  int CellFromPoint(POINT point, int width, int height) const;
  // Press and drag of the mouse; each cell toggles at most once per press.
  // False when the press hit no cell.
  bool Press(POINT point, int width, int height);
  void Drag(POINT point, int width, int height);
  void Release();

  // Pixel edge k of a grid of count parts over size pixels.
  static int Edge(int size, int count, int k);
};

// The grid spread over an area of `area` pixels: a 1-pixel line at the left
// and top edge of every column and row, and the marked cells filled with
// `fill` at alpha 100.
void PaintBlockGrid(HDC dc, const BlockGrid& grid, SIZE area, COLORREF line, COLORREF fill);
