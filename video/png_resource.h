// Loading the module's PNG resources by id as GDI+ images.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/gdiplus.h"

// The folder holding the PNG files (with its trailing separator). Defaults to
// "resources/png/" in the module folder; tests point it at the source tree.
void SetPngResourceFolder(const std::string& folderUtf8);
std::string PngResourceFolder();

// The resource's bytes decoded as a picture; null for an unknown id, a
// missing file or bytes that are not a PNG.
std::unique_ptr<Gdiplus::Image> LoadPngResource(int id);
