// What a page's author needs to see of the page's faults, said on standard
// error (the program's: the page's process shares it) and in the diagnostic
// log: each uncaught error and each console message of warning or error
// level, with the file and line it came from, and each load the page was
// refused, with what and why (page_report.h says how).
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace kywebext {

// Says the page's console messages of warning and error level from now on.
void ReportPageMessages(WebKitWebPage* page);

// Says that a load of `uri`, outside its folder, was refused to the page:
// once per document and URL.
void ReportRefusedLoad(WebKitWebPage* page, const char* uri);
// The page went.
void ForgetPageMessages(guint64 pageId);

}  // namespace kywebext
