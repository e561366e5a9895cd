/*
 * Works the X display through a connection of its own, opened at construction and closed at
 * destruction. It fakes pointer motion, button presses and keystrokes through XTest, and reads
 * back state. Windows walks a window's subtree for descendants named `role`, giving rectangles and
 * shape parts in that window's coordinates. DialogsOf lists root children marked transient for a
 * window. Screen and Picture copy pixels row by row as 24-bit values. The input calls only flush,
 * so Sync is what waits until the server has handled them.
 */
#include "tests/shell/display_hand.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// Depth first: each child is checked, then its own subtree, so `found` lists matches in that
// order, siblings from the bottom of the stack up.
void Collect(Display* d, Window top, Window w, const std::string& role,
             std::vector<DisplayHand::Seen>* found) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {  // the lowest first
    const Window child = children[i];
    char* name = nullptr;
    // XFetchName can succeed with no name; a match needs an exact string equality.
    if (XFetchName(d, child, &name) && name && role == name) {
      XWindowAttributes attributes;
      int x = 0;
      int y = 0;
      Window ignored = 0;
      if (XGetWindowAttributes(d, child, &attributes) &&
          XTranslateCoordinates(d, child, top, 0, 0, &x, &y, &ignored)) {
        DisplayHand::Seen seen;
        seen.id = child;
        seen.parent = w;
        seen.rect = RECT{x, y, x + attributes.width, y + attributes.height};
        seen.shown = attributes.map_state == IsViewable;
        int count = 0;
        int ordering = 0;
        // Bounding-shape rectangles are shifted by the same offset into `top`'s coordinates;
        // `parts` stays empty when the call returns null.
        if (XRectangle* parts = XShapeGetRectangles(d, child, ShapeBounding, &count, &ordering)) {
          for (int k = 0; k < count; ++k) {
            seen.parts.push_back(RECT{x + parts[k].x, y + parts[k].y,
                                      x + parts[k].x + parts[k].width,
                                      y + parts[k].y + parts[k].height});
          }
          XFree(parts);
        }
        found->push_back(seen);
      }
    }
    if (name) XFree(name);
    // The recursion runs for every child, matched or not, so a matching window nested inside
    // another is found too.
    Collect(d, top, child, role, found);
  }
  if (children) XFree(children);
}

}  // namespace

DisplayHand::DisplayHand() : m_display(XOpenDisplay(nullptr)) {}

DisplayHand::~DisplayHand() {
  if (m_display) XCloseDisplay(Of(m_display));
}

void DisplayHand::MoveTo(unsigned long window, int x, int y) {
  Display* d = Of(m_display);
  int rootX = 0;
  int rootY = 0;
  Window ignored = 0;
  // XTestFakeMotionEvent on screen -1 takes root coordinates, so the window-relative point is
  // translated first.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &ignored);
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  XFlush(d);
}

// Press and Release are separate so a test can move between them and drag.
void DisplayHand::Press(unsigned button) {
  XTestFakeButtonEvent(Of(m_display), button, True, CurrentTime);
  XFlush(Of(m_display));
}

void DisplayHand::Release(unsigned button) {
  XTestFakeButtonEvent(Of(m_display), button, False, CurrentTime);
  XFlush(Of(m_display));
}

// Sends a press and release of the one keycode mapped to `keysym`, with no modifier keys.
void DisplayHand::Key(unsigned long keysym) {
  Display* d = Of(m_display);
  const KeyCode code = XKeysymToKeycode(d, keysym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

// Blocks until the server has processed every request sent so far, faked input included.
void DisplayHand::Sync() { XSync(Of(m_display), False); }

std::vector<DisplayHand::Seen> DisplayHand::DialogsOf(unsigned long window) {
  Display* d = Of(m_display);
  std::vector<Seen> found;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Only direct children of the root are checked, so `parent` is the root for each result.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    Window owner = 0;
    XWindowAttributes attributes;
    if (!XGetTransientForHint(d, children[i], &owner) || owner != window ||
        !XGetWindowAttributes(d, children[i], &attributes)) {
      continue;
    }
    Seen seen;
    seen.id = children[i];
    seen.parent = root;
    // The attributes' x and y are relative to the window's parent.
    seen.rect = RECT{attributes.x, attributes.y, attributes.x + attributes.width,
                     attributes.y + attributes.height};
    seen.shown = attributes.map_state == IsViewable;
    found.push_back(seen);
  }
  if (children) XFree(children);
  return found;
}

std::vector<std::uint32_t> DisplayHand::Screen(const RECT& r) {
  Display* d = Of(m_display);
  std::vector<std::uint32_t> pixels;
  // An empty or inverted rectangle gives an empty vector without asking the server.
  if (r.right <= r.left || r.bottom <= r.top) return pixels;
  XImage* image =
      XGetImage(d, DefaultRootWindow(d), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // The mask keeps the low 24 bits; a pixel 0xFF336699 becomes 0x336699.
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::vector<DisplayHand::Seen> DisplayHand::Windows(unsigned long window, const std::string& role) {
  std::vector<Seen> found;
  Collect(Of(m_display), window, window, role, &found);
  return found;
}

std::string DisplayHand::CursorName() {
  XFixesCursorImage* image = XFixesGetCursorImage(Of(m_display));
  // Empty when there is no cursor image or it carries no name.
  if (!image) return "";
  const std::string name = image->name ? image->name : "";
  XFree(image);
  return name;
}

std::vector<std::uint32_t> DisplayHand::Picture(unsigned long window, int* width, int* height) {
  Display* d = Of(m_display);
  std::vector<std::uint32_t> pixels;
  XWindowAttributes attributes;
  *width = *height = 0;
  if (!XGetWindowAttributes(d, window, &attributes)) return pixels;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  *width = image->width;
  *height = image->height;
  pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    }
  }
  XDestroyImage(image);
  return pixels;
}

bool DisplayHand::PointerFree() {
  Display* d = Of(m_display);
  // A grab on the root succeeds only if no other client holds the pointer grabbed; a successful
  // grab is released at once.
  const int status = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
  if (status == GrabSuccess) XUngrabPointer(d, CurrentTime);
  // The sync makes sure the ungrab has reached the server before the answer is returned.
  XSync(d, False);
  return status == GrabSuccess;
}

bool DisplayHand::KeyboardFree() {
  Display* d = Of(m_display);
  // Same probe as PointerFree, for the keyboard.
  const int status =
      XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (status == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return status == GrabSuccess;
}
