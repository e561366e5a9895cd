// The person at the display that Tessera shows its page on: a hand that
// moves the pointer and presses its buttons there (through the display's
// test extension, as real input that the display delivers to whichever
// window is under the pointer), and an eye on what the display shows: the
// windows over the page and the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win32.h"

class DisplayHand {
 public:
  DisplayHand();  // its own connection to the display DISPLAY names
  ~DisplayHand();
  DisplayHand(const DisplayHand&) = delete;
  DisplayHand& operator=(const DisplayHand&) = delete;

  bool IsOpen() const { return m_display != nullptr; }

  // Points in the pixels of `window` (a window of the display, Tessera's).
  void MoveTo(unsigned long window, int x, int y);
  // Buttons as the display counts them: 1 left, 3 right.
  void Press(unsigned button);
  void Release(unsigned button);
  // A key pressed and released (a key symbol, XK_Return say): the display
  // gives it to the window that has the keyboard, as a person's.
  void Key(unsigned long keysym);
  // Waits until the display has handled what the hand did.
  void Sync();

  // The windows named `role` inside `window`, in the order the display
  // stacks them (the lowest first): where they lie in its pixels, whether
  // they are shown and the parts of them that show (their shape).
  struct Seen {
    unsigned long id = 0;
    unsigned long parent = 0;
    RECT rect{};
    bool shown = false;
    std::vector<RECT> parts;
  };
  std::vector<Seen> Windows(unsigned long window, const std::string& role);
  // The windows of the screen that stand for `window` (a top-level window):
  // those that say they are its dialogs, where they lie on the screen and
  // whether they show.
  std::vector<Seen> DialogsOf(unsigned long window);
  // What the screen shows in a rectangle of it: its pixels as 0xRRGGBB, a
  // row after the other; empty when it cannot be read.
  std::vector<std::uint32_t> Screen(const RECT& r);
  // The name of the cursor the display shows now ("" for an unnamed one).
  std::string CursorName();
  // What the display shows of a window of its (it lies whole on the
  // screen): its pixels as 0xRRGGBB; empty when it cannot be read.
  std::vector<std::uint32_t> Picture(unsigned long window, int* width, int* height);
  // Whether another program could take the pointer, or the keyboard, now:
  // no program holds a grab of it (the hand holds no button down).
  bool PointerFree();
  bool KeyboardFree();

 private:
  void* m_display = nullptr;
};
