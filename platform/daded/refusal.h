// The readers of profiles and records say why they refuse what they read.
#pragma once

#include <string>

namespace daded_standin {

// Puts the reason into *error, when the caller asks for it, and answers false.
inline bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace daded_standin
