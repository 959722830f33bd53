#pragma once

#include <exception>
#include <string>

namespace corvala {

// A few words on why a picture could not be read, for the placeholder drawn
// in its cell and the batch mode's report: "Unsupported: 12-bit JPEG",
// "Damaged file", "Cannot open file", "Picture too large".
std::string LoadFailureReason(const std::exception& error);

}  // namespace corvala
