// The controls' windows as the page's process asks for them: it sends, with
// each frame it paints, where its boxes' windows go (places, shapes,
// stacking), before the frame's picture, and may paint its next frame before
// the program showed this one. The placements wait until the picture they
// were sent with reaches the view, then go on the display as the view shows
// it: window and page reach the display together; those of a frame that
// changed nothing of the picture go once the page's process says it painted
// that frame. Only windows of the
// page's process inside the view's window are placed: no other window of
// the display, another program's included.
#pragma once

#include <glib.h>

#include <set>
#include <vector>

typedef struct _XDisplay Display;

namespace kybrowser {

// What a message "KyVideo.Windows" carries: for each window its place (in
// its parent's pixels), whether it shows, whether it goes above its
// siblings, and its shape (rectangles in its pixels; none: all of it); then
// the windows stacked each directly above the one before; then whether a
// frame of the page sent them (its picture follows) or not (nothing to
// wait for).
inline constexpr char kPlacementsType[] = "(a(uiiiibba(iiii))aub)";

class WindowPlacer {
 public:
  // Placements sent with a frame, or without one (due at once unless others
  // wait for a frame: they go with it); false (nothing taken) for another
  // form.
  bool Take(GVariant* params);
  // Something is due to be placed.
  bool Due() const { return !m_due.Empty(); }
  // A picture of the page reached the view: what was sent before it is due.
  void FrameArrived();
  // The page's process has painted the frames it sent placements with: a
  // picture of each that changed any came before this, and what still waits
  // belongs to frames that changed nothing of the page's picture, which no
  // picture follows. It is due all the same.
  void FramesEnded();
  bool Waiting() const { return !m_waiting.Empty(); }
  // Puts what is due on the display, for windows inside `top` (the view's
  // window) only; the windows raised go above the others last.
  void Place(Display* display, unsigned long top);
  // The page's process ended: the display may give its windows' ids to
  // other programs.
  void Forget();

 private:
  struct Placement {
    unsigned long window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool shown = false;
    bool raised = false;
    std::vector<short> shape;  // x, y, width, height each
  };
  // The latest of each window, in order, and the latest stacking.
  struct Batch {
    std::vector<Placement> placed;
    std::vector<unsigned long> stacking;
    bool restack = false;
    void Add(Placement p);
    void Take(Batch& later);
    bool Empty() const { return placed.empty() && !restack; }
  };
  bool Ours(Display* display, unsigned long top, unsigned long window);

  Batch m_waiting;                 // sent with a frame whose picture has not arrived yet
  Batch m_due;                     // to be placed as the view shows the page next
  std::set<unsigned long> m_ours;  // windows found inside the view's window
};

}  // namespace kybrowser
