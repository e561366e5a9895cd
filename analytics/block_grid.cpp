/*
 * Holds a grid of on/off cells, up to 36 x 44, that is edited with the mouse and exchanged with
 * the page as packed bits. The row and column counts are clamped to the arrays, and every index
 * below uses m_nMbCol as the row stride. Press toggles the cell under the point and starts a fresh
 * m_byVisited map. Drag then toggles each cell of the block between the press cell and the current
 * cell once, and Release clears that map. PaintBlockGrid spreads the same Edge() positions over a
 * drawing area to draw the lines and the marked cells.
 */
#include "analytics/block_grid.h"

#include <algorithm>
#include <cstring>

#include "base/json_text.h"

void BlockGrid::SetRows(uint32_t rows) {
  m_nMbRow = static_cast<int>(std::min<uint32_t>(rows, kMaxRows));
}

void BlockGrid::SetCols(uint32_t cols) {
  m_nMbCol = static_cast<int>(std::min<uint32_t>(cols, kMaxCols));
}

void BlockGrid::FromJson(const Json::Value& bytes) {
  // With zero columns or rows the count is 0, so the loop never divides by m_nMbCol.
  const int count = m_nMbRow * m_nMbCol;
  const Json::ArrayIndex size = bytes.isArray() ? bytes.size() : 0;
  for (int j = 0; j < count; ++j) {
    // Cell j sits in element j / 8 at bit j % 8: with 15 columns, j = 10 is row 0, column 10, read
    // from bit 2 of element 1.
    const auto index = static_cast<Json::ArrayIndex>(j / 8);
    // value starts at 0, so an element past the end of the array clears its eight cells instead of
    // keeping them.
    uint32_t value = 0;
    if (index < size) JsonToUInt(bytes[index], &value);
    m_byCells[j / m_nMbCol][j % m_nMbCol] = static_cast<uint8_t>((value >> (j % 8)) & 1u);
  }
}

Json::Value BlockGrid::ToJson() const {
  // 200 bytes hold 1600 bits, enough for the largest grid of 36 * 44 = 1584 cells; bits past the
  // current grid stay 0.
  uint8_t buffer[kJsonBytes] = {};
  const int count = m_nMbRow * m_nMbCol;
  for (int j = 0; j < count; ++j) {
    if (m_byCells[j / m_nMbCol][j % m_nMbCol])
      buffer[j / 8] = static_cast<uint8_t>(buffer[j / 8] | (1u << (j % 8)));
  }
  Json::Value out(Json::arrayValue);
  // The array always has kJsonBytes elements, whatever the grid's size.
  for (uint8_t byte : buffer) out.append(static_cast<uint32_t>(byte));
  return out;
}

int BlockGrid::Edge(int size, int count, int k) {
  const float part = static_cast<float>(size) / static_cast<float>(count);
  // Rounds size * k / count to the nearest pixel: 100 pixels in 15 parts give edge 1 = 6.67 + 0.5
  // -> 7 and edge 15 = 100.
  return static_cast<int>(part * static_cast<float>(k) + 0.5f);
}

int BlockGrid::CellFromPoint(POINT point, int width, int height) const {
  if (m_nMbRow <= 0 || m_nMbCol <= 0) return -1;
  // Returns the part whose upper edge is the first one above v: with height 100 and 15 rows, y = 7
  // is not below edge 1 (7) but is below edge 2 (13), so it is row 1. Negative v stops at r = 0
  // and gives -1, and v at or past size never finds an edge and gives -1.
  auto find = [](int v, int size, int count) {
    for (int r = 0; r <= count; ++r) {
      if (v < Edge(size, count, r)) return r - 1;
    }
    return -1;
  };
  const int row = find(point.y, height, m_nMbRow);
  const int col = find(point.x, width, m_nMbCol);
  if (row < 0 || col < 0) return -1;
  return col + m_nMbCol * row;
}

bool BlockGrid::Press(POINT point, int width, int height) {
  // The band starts even when the press misses the grid, before the hit test.
  Start(point);
  const int cell = CellFromPoint(point, width, height);
  if (cell < 0) return false;
  uint8_t& value = m_byCells[cell / m_nMbCol][cell % m_nMbCol];
  value = value ? 0 : 1;
  // The pressed cell is marked visited, so the drag that follows cannot toggle it back.
  std::memset(m_byVisited, 0, sizeof(m_byVisited));
  m_byVisited[cell / m_nMbCol][cell % m_nMbCol] = 1;
  return true;
}

void BlockGrid::Drag(POINT point, int width, int height) {
  Follow(point);
  const int start = CellFromPoint(POINT{m_rcDrag.left, m_rcDrag.top}, width, height);
  const int current = CellFromPoint(point, width, height);
  // While the pointer stays in the press cell nothing changes.
  if (start < 0 || current < 0 || start == current) return;
  const int r0 = std::min(start / m_nMbCol, current / m_nMbCol);
  const int r1 = std::max(start / m_nMbCol, current / m_nMbCol);
  const int c0 = std::min(start % m_nMbCol, current % m_nMbCol);
  const int c1 = std::max(start % m_nMbCol, current % m_nMbCol);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      // Shrinking the block does not undo cells already toggled: a visited cell is skipped until
      // the next press.
      if (m_byVisited[r][c]) continue;
      m_byCells[r][c] = m_byCells[r][c] ? 0 : 1;
      m_byVisited[r][c] = 1;
    }
  }
}

void BlockGrid::Release() {
  // A second release, or one without a press, leaves the visited map alone.
  if (!m_bPressed) return;
  m_bPressed = 0;
  std::memset(m_byVisited, 0, sizeof(m_byVisited));
}

void PaintBlockGrid(HDC dc, const BlockGrid& grid, SIZE area, COLORREF line, COLORREF fill) {
  const int rows = grid.m_nMbRow;
  const int cols = grid.m_nMbCol;
  if (rows <= 0 || cols <= 0 || area.cx <= 0 || area.cy <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, line);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // Lines go only at edges 0 to count - 1, so the right and bottom edges of the area get none.
  for (int i = 0; i < cols; ++i) {
    const int x = BlockGrid::Edge(area.cx, cols, i);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, area.cy);
  }
  for (int i = 0; i < rows; ++i) {
    const int y = BlockGrid::Edge(area.cy, rows, i);
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, area.cx, y);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);

  // One bitmap of the colour serves every cell.
  HDC mem = CreateCompatibleDC(dc);
  // If the memory DC or its bitmap cannot be made, the cells stay unfilled while the lines are
  // still drawn.
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, area.cx, area.cy) : nullptr;
  if (bitmap) {
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, area.cx, area.cy};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    // A constant alpha of 100 out of 255 lets the picture show through the fill.
    blend.SourceConstantAlpha = 100;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (!grid.Cell(r, c)) continue;
        const int left = BlockGrid::Edge(area.cx, cols, c);
        const int top = BlockGrid::Edge(area.cy, rows, r);
        const int w = BlockGrid::Edge(area.cx, cols, c + 1) - left;
        const int h = BlockGrid::Edge(area.cy, rows, r + 1) - top;
        // Every cell copies from the bitmap's origin, so one bitmap of the area's size covers any
        // cell.
        if (w > 0 && h > 0) AlphaBlend(dc, left, top, w, h, mem, 0, 0, w, h, blend);
      }
    }
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
  }
  if (mem) DeleteDC(mem);
}
