// The page Tessera opens when the person names one: a local file, given as a
// path (relative to the folder Tessera was started in) or as a file: URL.
// Like the start page beside the program, it reaches its own folder only.
#pragma once

#include <optional>
#include <string>

// The file: URL of the page `argument` names, its links followed; nothing,
// with the reason in `problem`, for anything but a readable local file.
std::optional<std::u16string> NamedPageUrl(const std::string& argument, std::string* problem);
