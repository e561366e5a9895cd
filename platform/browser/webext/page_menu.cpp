#include "platform/browser/webext/page_menu.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kywebext {
namespace {

struct OpenMenu {
  unsigned token = 0;
  HWND owner = nullptr;
  std::vector<kyplat::MenuPicture::Entry> entries;
};

struct Menus {
  ShowMenu show;
  unsigned lastToken = 0;
  OpenMenu open;
};

Menus& TheMenus() {
  static auto* menus = new Menus;  // lives as long as the process
  return *menus;
}

bool Present(const std::vector<kyplat::MenuItemInfo>& items, POINT at, HWND owner) {
  Menus& menus = TheMenus();
  if (!menus.show) return false;
  kyplat::MenuPicture picture = kyplat::DrawMenuPicture(items, owner);
  if (picture.entries.empty()) return false;
  const unsigned token = ++menus.lastToken;
  if (!menus.show(owner, at, picture, token)) return false;
  menus.open = OpenMenu{token, owner, std::move(picture.entries)};
  return true;
}

JSCValue* Rgba(JSCContext* context, const kyplat::Pixels& from) {
  const auto count = static_cast<gsize>(from.argb.size());
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8_CLAMPED, count * 4);
  gsize length = 0;
  auto* rgba = static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(array, &length));
  for (gsize i = 0; rgba && i < count && (i + 1) * 4 <= length; ++i) {
    const std::uint32_t p = from.argb[i];
    rgba[i * 4] = static_cast<std::uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
    rgba[i * 4 + 3] = 255;
  }
  return array;
}

}  // namespace

std::array<JSCValue*, 3> MenuPictureValues(JSCContext* context,
                                           const kyplat::MenuPicture& picture) {
  JSCValue* entries = jsc_value_new_array(context, G_TYPE_NONE);
  for (std::size_t i = 0; i < picture.entries.size(); ++i) {
    const kyplat::MenuPicture::Entry& e = picture.entries[i];
    JSCValue* entry = jsc_value_new_object(context, nullptr, nullptr);
    const std::pair<const char*, JSCValue*> fields[] = {
        {"top", jsc_value_new_number(context, e.top)},
        {"bottom", jsc_value_new_number(context, e.bottom)},
        {"pickable", jsc_value_new_boolean(context, e.pickable)}};
    for (const auto& [name, value] : fields) {
      jsc_value_object_set_property(entry, name, value);
      g_object_unref(value);
    }
    jsc_value_object_set_property_at_index(entries, static_cast<guint>(i), entry);
    g_object_unref(entry);
  }
  return {Rgba(context, picture.plain), Rgba(context, picture.highlighted), entries};
}

void PresentMenusInPages(ShowMenu show) {
  TheMenus().show = std::move(show);
  kyplat::SetMenuPresenter(&Present);
}

void PickMenuEntry(unsigned token, int index) {
  OpenMenu& open = TheMenus().open;
  if (open.token == 0 || token != open.token) return;
  const OpenMenu picked = std::exchange(open, OpenMenu{});
  if (index < 0 || static_cast<std::size_t>(index) >= picked.entries.size()) return;
  const kyplat::MenuPicture::Entry& entry = picked.entries[static_cast<std::size_t>(index)];
  if (!entry.pickable || !::IsWindow(picked.owner)) return;
  // What the command causes runs from the loop, outside the page's script.
  ::PostMessageW(picked.owner, WM_COMMAND, entry.id, 0);
}

}  // namespace kywebext
