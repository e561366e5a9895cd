#include "platform/browser/webext/page_messages.h"

#include <map>
#include <set>
#include <string>

#include "platform/browser/page_report.h"
#include "platform/browser/webext/page_confinement.h"

namespace kywebext {
namespace {

// The longest message said, in bytes.
constexpr std::size_t kMostText = 1000;
// Refused URLs remembered per page, so that each is said once per document.
constexpr std::size_t kMostRemembered = 1000;

std::string PageUri(WebKitWebPage* page) {
  const char* uri = webkit_web_page_get_uri(page);
  return uri ? uri : "";
}

void OnConsoleMessage(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer) {
  const WebKitConsoleMessageLevel level = webkit_console_message_get_level(message);
  if (level != WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR &&
      level != WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING) {
    return;
  }
  const bool error = level == WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR;
  const char* source = webkit_console_message_get_source_id(message);
  const char* text = webkit_console_message_get_text(message);
  const guint line = webkit_console_message_get_line(message);
  // A message of no script (an unhandled rejection) is the page's.
  const std::string file = source && *source ? source : PageUri(page);
  std::string where = kybrowser::SafeLine(
      kybrowser::PlaceInFolder(file, ConfinedFolder(webkit_web_page_get_id(page))), kMostText);
  if (where.empty()) where = "(page)";
  if (line > 0) where += ":" + std::to_string(line);
  kybrowser::TellPageAuthor(error, where + (error ? ": error: " : ": warning: ") +
                                       kybrowser::SafeLine(text ? text : "", kMostText));
}

// The URLs refused to each page's document, by page.
struct Refused {
  std::string document;
  std::set<std::string> urls;
};

std::map<guint64, Refused>& RefusedOf() {
  static auto* refused = new std::map<guint64, Refused>;  // main thread only
  return *refused;
}

}  // namespace

void ReportPageMessages(WebKitWebPage* page) {
  g_signal_connect(page, "console-message-sent", G_CALLBACK(OnConsoleMessage), nullptr);
}

void ReportRefusedLoad(WebKitWebPage* page, const char* uri) {
  const guint64 id = webkit_web_page_get_id(page);
  const std::string document = PageUri(page);
  Refused& refused = RefusedOf()[id];
  // A document asks again (its preloads, then its elements): said once.
  if (refused.document != document || refused.urls.size() >= kMostRemembered) {
    refused = Refused{document, {}};
  }
  if (!refused.urls.insert(uri ? uri : "").second) return;
  kybrowser::TellRefusedLoad(document, uri ? uri : "", ConfinedFolder(id));
}

void ForgetPageMessages(guint64 pageId) { RefusedOf().erase(pageId); }

}  // namespace kywebext
