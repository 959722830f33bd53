/*
 * Throws EGraphicCompression carrying the given text when decoding fails.
 */
#include "imaging/codecs/Decoder.h"

#include "framework/Exceptions.h"

namespace corvala {

void RaiseDecoderError(const std::string& Text) {
    throw EGraphicCompression(Text);
}

}  // namespace corvala
