// Holds each page of the web process to the folder the browser opened it
// from: its requests for anything else are cancelled here, before they leave
// the process, whatever made them (the page's script, its markup, a worker).
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace kywebext {

// The folders of the browser's views when this process started
// ({page id: folder}); nothing else is allowed to a page without one.
void TakeStartFolders(GVariant* folders);
// Cancels the page's requests outside its folder from now on.
void ConfinePage(WebKitWebPage* page);
// The browser's "KyVideo.Folder" message: the page's folder changes before
// the browser loads a page of the new one. Answered; false for another message.
bool TakeFolderMessage(WebKitWebPage* page, WebKitUserMessage* message);
// The page went.
void ForgetPage(guint64 pageId);
// The folder the page is held to; empty when it has none.
std::string ConfinedFolder(guint64 pageId);

}  // namespace kywebext
