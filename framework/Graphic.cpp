#include "framework/Graphic.h"

#include "framework/Stream.h"

namespace corvala {

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName);
    LoadFromStream(stream);
}

}  // namespace corvala
