/*
 * Keeps a process-wide map from page id to the folder that page may load from. TakeStartFolders
 * fills it at start, and the browser's folder message updates it. ConfinePage hooks send-request
 * so each outgoing request is checked against the map; refused ones are reported and cancelled.
 * ForgetPage removes a page's entry.
 */
#include "platform/browser/webext/page_confinement.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/browser/page_source.h"
#include "platform/browser/webext/page_messages.h"

namespace kywebext {
namespace {

std::map<guint64, std::string>& Folders() {
  static auto* folders = new std::map<guint64, std::string>;  // lives as long as the process
  return *folders;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// data:, blob: and about: URIs pass for any page. Everything else needs a folder for this page and
// UrlInsideFolder's consent, so a page with no entry loads nothing else.
bool Allowed(guint64 page, const char* uri) {
  if (!uri) return false;
  // What the process makes itself never leaves it.
  if (StartsWith(uri, "data:") || StartsWith(uri, "blob:") || StartsWith(uri, "about:")) {
    return true;
  }
  auto it = Folders().find(page);
  return it != Folders().end() && kybrowser::UrlInsideFolder(uri, it->second);
}

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*,
                       gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  // FALSE lets the request go on unchanged.
  if (Allowed(webkit_web_page_get_id(page), uri)) return FALSE;
  // The page learns only that the load failed: its author reads why here.
  ReportRefusedLoad(page, uri);
  return TRUE;  // cancelled
}

}  // namespace

void TakeStartFolders(GVariant* folders) {
  // Anything that is not a dictionary of uint64 to string is ignored. A later entry for the same
  // page replaces an earlier one.
  if (!folders || !g_variant_is_of_type(folders, G_VARIANT_TYPE("a{ts}"))) return;
  GVariantIter iter;
  g_variant_iter_init(&iter, folders);
  guint64 page = 0;
  const gchar* folder = nullptr;
  while (g_variant_iter_next(&iter, "{t&s}", &page, &folder)) Folders()[page] = folder;
}

void ConfinePage(WebKitWebPage* page) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

bool TakeFolderMessage(WebKitWebPage* page, WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), "KyVideo.Folder") != 0) return false;
  GVariant* folder = webkit_user_message_get_parameters(message);
  if (folder && g_variant_is_of_type(folder, G_VARIANT_TYPE_STRING)) {
    Folders()[webkit_web_page_get_id(page)] = g_variant_get_string(folder, nullptr);
  }
  // Replied to in every case, whether or not a folder was stored.
  webkit_user_message_send_reply(message, webkit_user_message_new("KyVideo.Folder", nullptr));
  return true;
}

void ForgetPage(guint64 pageId) { Folders().erase(pageId); }

std::string ConfinedFolder(guint64 pageId) {
  auto it = Folders().find(pageId);
  return it == Folders().end() ? std::string() : it->second;
}

}  // namespace kywebext
