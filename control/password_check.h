// The password check of MainType 127.
#pragma once

#include <json/value.h>

#include "base/request.h"

#include <string>

std::u16string CheckPassword(const Request& request);
