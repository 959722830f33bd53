/*
 * Gives graphics an empty pending colour profile by default, and loads a file by opening a stream
 * over it.
 */
#include "framework/Graphic.h"

#include "framework/Stream.h"

namespace corvala {

const std::vector<std::uint8_t>& TGraphic::PendingColourProfile() const {
    static const std::vector<std::uint8_t> none;
    return none;
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName);
    LoadFromStream(stream);
}

}  // namespace corvala
