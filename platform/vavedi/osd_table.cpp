/*
 * Keeps the on-screen items and a shown flag per slot under one mutex. Set copies an item in and
 * forces its two strings to end inside their arrays. Remove only clears the flag, so GetAll still
 * returns the item's last contents. Draw copies both arrays under the lock and does all its GDI
 * work outside it.
 */
#include "platform/vavedi/osd_table.h"

#include <cstring>
#include <string>

namespace vavedi_standin {

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < VAVEDI_OSD_SLOTS; }

// The item texts are narrow; the stand-in treats them as Latin-1 so any byte
// shows as one character.
std::u16string Widen(const char* text, std::size_t size) {
  std::u16string out;
  // Stops at the first NUL or at the array's end, whichever comes first; a byte 0xE9 becomes the
  // code unit 0x00E9.
  for (std::size_t i = 0; i < size && text[i] != '\0'; ++i)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace

bool OsdTable::Set(int slot, const VaVediOsdItem& item) {
  if (!ValidSlot(slot)) return false;
  std::lock_guard lock(mu_);
  items_[static_cast<std::size_t>(slot)] = item;
  // Texts from the caller need not be terminated.
  items_[static_cast<std::size_t>(slot)].text[sizeof item.text - 1] = '\0';
  items_[static_cast<std::size_t>(slot)].faceName[sizeof item.faceName - 1] = '\0';
  // The flag is set under the same lock as the copy, so Draw never sees a shown slot with half an
  // item.
  shown_[static_cast<std::size_t>(slot)] = 1;
  return true;
}

bool OsdTable::Remove(int slot) {
  if (!ValidSlot(slot)) return false;
  std::lock_guard lock(mu_);
  // The item's data stays; a later Set overwrites it.
  shown_[static_cast<std::size_t>(slot)] = 0;
  return true;
}

void OsdTable::GetAll(VaVediOsdItem* items, unsigned char* shown) {
  std::lock_guard lock(mu_);
  // A null pointer skips that array; a non-null one must hold VAVEDI_OSD_SLOTS entries.
  if (items) std::memcpy(items, items_.data(), sizeof items_);
  if (shown) std::memcpy(shown, shown_.data(), sizeof shown_);
}

bool OsdTable::Draw(HDC dc) {
  std::array<VaVediOsdItem, VAVEDI_OSD_SLOTS> items;
  std::array<unsigned char, VAVEDI_OSD_SLOTS> shown;
  {
    std::lock_guard lock(mu_);
    bool any = false;
    for (unsigned char s : shown_) any |= s != 0;
    if (!any) return false;
    // Drawing works on these copies, so a Set or Remove during it shows only from the next Draw
    // on.
    items = items_;
    shown = shown_;
  }
  bool drew = false;
  // Transparent, so text goes over the picture without a filled box behind it; the old mode is put
  // back after the loop.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!shown[i]) continue;
    const VaVediOsdItem& item = items[i];
    const std::u16string text = Widen(item.text, sizeof item.text);
    if (text.empty()) continue;
    // A negative height asks for the characters' height rather than the cell's: fontHeight 24
    // gives -24, and 0 or less falls back to -16.
    HFONT font = CreateFontW(-(item.fontHeight > 0 ? item.fontHeight : 16), 0, 0, 0, FW_NORMAL, 0,
                             0, 0, 1, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(item.red, item.green, item.blue));
    RECT rect{item.left, item.top, item.right, item.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    // The font is deselected before it is deleted, as GDI cannot delete a font still selected into
    // a context.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    drew = true;
  }
  SetBkMode(dc, oldMode);
  return drew;
}

}  // namespace vavedi_standin
