// The pane's on-screen text: the event letters laid out in a row along the
// bottom, the bit rate and the resolution in the right corners.
#include <cstdio>
#include <cstring>

#include "base/json_text.h"
#include "video/basic_video_dlg.h"

namespace {

// One row per pane slot: the report type that turns it on, the letters it shows, and its width.
// InitOsdTable stores that width in item.right while item.left is still 0.
struct SlotType {
  int slot;
  int32_t type;
  const char* text;
  int32_t width;
};

// The lookups scan this table in order and take the first match. Slots 8 and 9 have no row, so
// they keep empty text and OsdTypeOfSlot gives 0 for them. "PIR" needs 50 pixels where a single
// letter needs 20.
constexpr SlotType kSlotTypes[] = {
    {0, 213, "H", 20},
    {1, 212, "R", 20},
    {2, 192, "I", 20},
    {3, 191, "M", 20},
    {4, 207, "C", 20},
    {5, 215, "L", 20},
    {6, 216, "O", 20},
    {7, 218, "P", 20},
    {10, 251, "S", 20},
    {11, 187, "PIR", 50},
    {kOsdSlotResolution, kOsdTypeResolution, "", 0},
    {kOsdSlotBitRate, kOsdTypeBitRate, "", 0},
};

constexpr int kLetterHeight = 22;
constexpr int kRowStep = 25;

// Zeroing the whole buffer first, then copying at most size - 1 bytes, keeps longer text cut short
// and still terminated.
void SetText(VaVediOsdItem& item, const std::string& text) {
  std::memset(item.text, 0, sizeof item.text);
  std::strncpy(item.text, text.c_str(), sizeof item.text - 1);
}

}  // namespace

// A return of -1 means no row has the type. SetOsdItem then changes nothing.
int OsdSlotOfType(int32_t reportType) {
  for (const SlotType& entry : kSlotTypes)
    if (entry.type == reportType) return entry.slot;
  return -1;
}

int32_t OsdTypeOfSlot(int slot) {
  for (const SlotType& entry : kSlotTypes)
    if (entry.slot == slot) return entry.type;
  return 0;
}

// Every entry is reset before the table rows are filled in. Slot 3's letter is set last, so it
// follows m_look rather than the table's "M".
void CBasicVideoDlg::InitOsdTable() {
  for (OsdEntry& entry : m_osd) {
    entry = OsdEntry{};
    std::strncpy(entry.item.faceName, "Arial", sizeof entry.item.faceName - 1);
    entry.item.fontHeight = 22;
  }
  for (const SlotType& entry : kSlotTypes) {
    VaVediOsdItem& item = m_osd[static_cast<size_t>(entry.slot)].item;
    SetText(item, entry.text);
    item.right = entry.width;
  }
  SetSecondLetterSet(m_look.secondLetterSet);
}

void CBasicVideoDlg::SetSecondLetterSet(bool on) { SetText(m_osd[3].item, on ? "A" : "M"); }

void CBasicVideoDlg::SetOsdItem(int32_t reportType, bool shown, uint8_t red, uint8_t green,
                                uint8_t blue, bool picture) {
  if (reportType > kOsdTypeResolution) return;
  const int slot = OsdSlotOfType(reportType);
  if (slot < 0) return;
  OsdEntry& entry = m_osd[static_cast<size_t>(slot)];
  entry.item.red = red;
  entry.item.green = green;
  entry.item.blue = blue;
  const VaVediHandle instance = PlayInstance();
  // The corner items are measured from the render child's client area, not the dialog's, and are
  // 100 pixels wide. If the render window has no handle, rc stays zero and the box starts at -100.
  if (slot == kOsdSlotBitRate || slot == kOsdSlotResolution) {
    RECT rc{0, 0, 0, 0};
    if (m_render.GetSafeHwnd()) m_render.GetClientRect(&rc);
    VaVediOsdItem& item = entry.item;
    item.fontHeight = 16;
    if (slot == kOsdSlotBitRate) {
      SetText(item, Utf8ToAnsi(BitRateTextA(m_bitRate)));
      item.left = rc.right - 100;
      item.top = rc.bottom - kLetterHeight;
      item.right = rc.right;
      item.bottom = rc.bottom;
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "%d x %d", m_pictureWidth, m_pictureHeight);
      SetText(item, Utf8ToAnsi(text));
      item.left = rc.right - 100;
      item.top = rc.top;
      item.right = rc.right;
      item.bottom = rc.top + kLetterHeight;
    }
    if (shown)
      VaVediSetOsdString(instance, slot, &item);
    else
      VaVediRemoveOsdstring(instance, slot);
  } else {
    LayoutLetters(slot, shown);
    ApplyLetters(slot, shown);
  }
  // Stored last: layout and apply work from the slot's previous flags.
  entry.shown = shown ? 1 : 0;
  entry.picture = picture ? 1 : 0;
}

// The changed letter goes right after the nearest lower shown slot, or 10 pixels in from the left
// edge. Each higher shown slot moves right by its width when it appears and back when it goes.
// Showing a slot that was already shown moves nothing. Example: a client 300 high puts the
// baseline at 300 - 20 = 280, so letters span 258 to 280.
void CBasicVideoDlg::LayoutLetters(int slot, bool showing) {
  RECT client{0, 0, 0, 0};
  if (m_hWnd) GetClientRect(&client);
  const int baseLine = client.bottom - (client.bottom - client.top) / 15;
  const int margin = client.left + 10;
  VaVediOsdItem& item = m_osd[static_cast<size_t>(slot)].item;
  // This width holds only because each letter slot keeps right - left equal to the width set at
  // init.
  const int w = item.right - item.left;
  const bool wasShown = m_osd[static_cast<size_t>(slot)].shown != 0;
  if (showing) {
    int left = margin;
    for (int t = slot - 1; t >= 0; --t) {
      if (m_osd[static_cast<size_t>(t)].shown) {
        left = m_osd[static_cast<size_t>(t)].item.right;
        break;
      }
    }
    item.left = left;
    item.right = left + w;
    item.top = baseLine - kLetterHeight;
    item.bottom = baseLine;
  }
  for (int t = slot + 1; t < kOsdLetterSlots; ++t) {
    OsdEntry& other = m_osd[static_cast<size_t>(t)];
    if (other.shown) {
      if (showing && !wasShown) {
        other.item.left += w;
        other.item.right += w;
      } else if (!showing && wasShown) {
        other.item.left -= w;
        other.item.right -= w;
      }
    }
    // Hidden higher slots also follow the new baseline, so they sit in the right row when they are
    // shown again.
    other.item.top = baseLine - kLetterHeight;
    other.item.bottom = baseLine;
  }
}

// Lower shown slots are run through place only to move x along; nothing is sent for them. From the
// changed slot upward, every shown slot is sent again, and the changed slot is removed if it is
// being hidden.
void CBasicVideoDlg::ApplyLetters(int slot, bool showing) {
  const OsdEntry& changed = m_osd[static_cast<size_t>(slot)];
  if (!showing && !changed.shown) return;
  RECT client{0, 0, 0, 0};
  if (m_hWnd) GetClientRect(&client);
  const int margin = client.left + 10;
  const VaVediHandle instance = PlayInstance();
  int x = 0;
  int rowOffset = 0;
  // Wraps one copy onto the running line; the lower slots are replayed
  // first, so an update from the middle of the row continues where they end
  // instead of starting over at the left edge on top of them.
  auto place = [&](VaVediOsdItem& copy) {
    // Only a copy that runs past the right edge is moved. Example: right edge 200, copy at
    // 190..210, x = 190. Since 210 > 200, the row rises 25 pixels, x becomes 10, and the copy
    // lands at 10..30.
    if (copy.right > client.right) {
      const int w = copy.right - copy.left;
      if (x + w > client.right) {
        rowOffset += kRowStep;
        x = margin;
      }
      copy.left = x;
      copy.right = x + w;
      copy.bottom -= rowOffset;
      copy.top = copy.bottom - kLetterHeight;
    }
    x = copy.right;
  };
  for (int t = 0; t < slot; ++t) {
    if (!m_osd[static_cast<size_t>(t)].shown) continue;
    VaVediOsdItem copy = m_osd[static_cast<size_t>(t)].item;
    place(copy);
  }
  for (int t = slot; t < kOsdLetterSlots; ++t) {
    const OsdEntry& entry = m_osd[static_cast<size_t>(t)];
    if (t == slot && !showing) {
      if (entry.picture)
        SetPictureItem(t, nullptr);
      else
        VaVediRemoveOsdstring(instance, t);
      continue;
    }
    if (t != slot && !entry.shown) continue;
    VaVediOsdItem copy = entry.item;
    place(copy);
    // Mode 1 mirrors the copy alone: 10..30 in a client 300 wide becomes 270..290. The stored
    // layout is not changed.
    if (m_look.osdPosition == 1) {
      const int left = client.right - copy.right;
      const int right = client.right - copy.left;
      copy.left = left;
      copy.right = right;
    }
    if (entry.picture)
      SetPictureItem(t, &copy);
    else
      VaVediSetOsdString(instance, t, &copy);
  }
}

// The player's own slot table is read back. Only the lowest shown letter slot is replayed, as
// text. Both corner items are always replayed, shown or removed according to the player's flag.
void CBasicVideoDlg::RestoreOsdItems() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  VaVediOsdItem items[VAVEDI_OSD_SLOTS] = {};
  unsigned char shown[VAVEDI_OSD_SLOTS] = {};
  if (VaVediGetAllOsdstring(instance, items, shown) != VAVEDI_OK) return;
  for (int slot = 0; slot < kOsdLetterSlots; ++slot) {
    if (!shown[slot]) continue;
    const VaVediOsdItem& item = items[slot];
    // A slot without a table row maps to type 0, which SetOsdItem finds no slot for and ignores.
    SetOsdItem(OsdTypeOfSlot(slot), true, item.red, item.green, item.blue, false);
    break;
  }
  for (int slot : {kOsdSlotBitRate, kOsdSlotResolution}) {
    const VaVediOsdItem& item = items[slot];
    SetOsdItem(OsdTypeOfSlot(slot), shown[slot] != 0, item.red, item.green, item.blue, false);
  }
}
