#pragma once

namespace corvala {

// Registers the program's pictures (icon, splash). The resources sit in a
// static library, whose registration the linker would otherwise drop.
void LoadResources();

}  // namespace corvala
