// The picture the simulated player shows for a decoded frame (and the
// simulated device writes into downloaded files): a test card whose
// background colour tells the channel and whose bottom band carries the
// channel and frame number as a row of black and white cells, so a test can
// read back from pixels what was drawn. A recorded frame's card says
// "Playback" and carries its recorded time in a second band above the first.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"
#include "platform/sim/sim_frame.h"

namespace kysim {

// Background colour of a channel's card (never black or white).
COLORREF CardColour(std::uint32_t channel);

// Where a picture of that size goes in a window of that size: the whole
// window, or (keep aspect) the largest centred rectangle of the picture's
// shape, the rest being black bars.
RECT PictureRect(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight,
                 bool keepAspect);

// Draws the card of the frame into dc (a target of windowWidth x
// windowHeight): black bars, then background, text lines, a mark whose place
// follows the frame number, and the code band. The picture must be at least
// kMinCodedWidth wide in the window for the band to be drawn.
void DrawCard(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
              bool keepAspect, bool recorded = false);

// DrawCard in two steps, for a player that keeps the still part of the card
// and copies it under each new frame: DrawCardStill draws what only depends
// on the fields CardStillMatches compares (bars, background, the first text
// lines), DrawCardChanges the rest over it. Both steps on the same picture
// give DrawCard's pixels.
void DrawCardStill(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                   bool keepAspect, bool recorded = false);
void DrawCardChanges(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                     bool keepAspect, bool recorded = false);
bool CardStillMatches(const DaDedSimFrameHeader& a, const DaDedSimFrameHeader& b);
// Where DrawCardChanges draws for the frame (the changing text lines, the
// mark, the code bands): outside these the picture is the still part. Fills
// out (room for kMaxCardChanges) and returns how many there are. The first
// *putBack of them need the still part under them before the changes of
// another frame are drawn (text is drawn over the picture, the mark moves);
// the others are painted whole by every frame.
constexpr int kMaxCardChanges = 3;
int CardChanges(int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                bool keepAspect, bool recorded, RECT* out, int* putBack);

// A moving picture under the card, for measuring what showing real video
// costs: every pixel of it differs from the frame before. A texture
// kMovingSpan pixels larger than the picture each way is drawn once
// (DrawMovingTexture); each frame shows the part of it that starts at
// MovingOffset(frameNumber) across and down, and DrawCardOver draws the
// card's lines, mark and bands over that part.
constexpr int kMovingSpan = 64;
void DrawMovingTexture(HDC dc, int width, int height);
int MovingOffset(std::uint32_t frameNumber);
void DrawCardOver(HDC dc, int windowWidth, int windowHeight, const DaDedSimFrameHeader& frame,
                  bool keepAspect, bool recorded = false);

constexpr int kCodeCells = 48;
constexpr int kMinCodedWidth = 2 * kCodeCells;

struct CardCode {
  std::uint32_t channel = 0;  // low 8 bits of the frame's channel
  std::uint32_t frameNumber = 0;
  bool recorded = false;             // the time band was found
  std::uint64_t recordedTimeMs = 0;  // the frame's time, to 4 ms
};

// Reads the code band of a card drawn into rect of a premultiplied ARGB32
// picture (rows of stride pixels, at least rect.bottom rows). False when the
// start cells or the check cells are wrong (no card, or a torn one). The
// time band of a recorded frame is read as well when it is there.
bool ReadCard(const std::uint32_t* argb, int stride, const RECT& rect, CardCode* out);

}  // namespace kysim
