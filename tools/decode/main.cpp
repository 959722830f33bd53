// corvala-decode: loads an image file with the reader Corvala picks for it
// and writes its pixels as a PAM file, or prints what the header says.

#include <iostream>
#include <string>
#include <vector>

#include "tools/decode/DecodeTool.h"

#ifdef CORVALA_DECODE_PLATFORM_READERS
#include "app/platform/PlatformReaders.h"
#endif

int main(int argc, char** argv) {
#ifdef CORVALA_DECODE_PLATFORM_READERS
    corvala::RegisterPlatformReaders();
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    return corvala::RunDecodeTool(args, std::cout, std::cerr);
}
