// The client editions the control knows, selected by "ClientIndex".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int32_t kCustomerCount = 205;

// Row index of the table (0 to 204); nothing for any other index.
std::optional<std::u16string> CustomerName(int32_t index);
