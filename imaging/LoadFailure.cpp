/*
 * Turns a load exception into a short reason by testing its dynamic type in a fixed order. Only
 * when no known type matches does it search the message text, so error wording decides between
 * "Unsupported file" and "Damaged file".
 */
#include "imaging/LoadFailure.h"

#include <new>

#include "framework/Exceptions.h"

namespace corvala {

std::string LoadFailureReason(const std::exception& error) {
    if (const auto* unsupported = dynamic_cast<const EUnsupportedGraphic*>(&error)) {
        return "Unsupported: " + unsupported->Feature();
    }
    if (dynamic_cast<const EFOpenError*>(&error) != nullptr) {
        return "Cannot open file";
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const ETooLargeGraphic*>(&error) != nullptr) {
        return "Picture too large";
    }
    const std::string message = error.what();
    // The search is case-sensitive and matches anywhere in the text. For example, "Compression is
    // Not Supported" falls through to "Damaged file".
    if (message.find("not supported") != std::string::npos) {
        return "Unsupported file";
    }
    return "Damaged file";
}

}  // namespace corvala
