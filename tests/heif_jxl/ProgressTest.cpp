// The load notifications of both readers: every phase that starts ends,
// and one running notification per row of the bitmap handed over, the last
// at 100 percent; a failed load still ends what it started.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/HEIFGraphic.h"
#include "imaging/formats/JXLGraphic.h"
#include "tests/heif_jxl/ModernTestSupport.h"

namespace corvala {
namespace {

using namespace modern;

// Counts notifications by stage; LastPercent stays -1 until a running notification arrives.
struct TNotifications {
    int Starting = 0;
    int Ending = 0;
    int Rows = 0;
    int LastPercent = -1;
};

template <class TReader>
std::unique_ptr<TImageGraphic> Make(std::int32_t Box) {
    auto reader = std::make_unique<TReader>();
    // The cases pass 0 for the full picture and 64 where the smaller thumbnail's rows are
    // expected.
    reader->SetMinimumDecodeSize(Box, Box);
    return reader;
}

TEST(LoadProgress, PhasesBalanceAndRowsAreCounted) {
    const struct {
        const char* File;
        std::function<std::unique_ptr<TImageGraphic>()> Make;
        bool Loads;
    } cases[] = {
        {"heic/strukturag-libheif/examples/example.heic", [] { return Make<THEIFGraphic>(0); },
         true},
        // The thumbnail: rows of the smaller picture.
        {"heic/strukturag-libheif/examples/example.heic", [] { return Make<THEIFGraphic>(64); },
         true},
        {"heic/bigcat88-pillow_heif/tests/images/heif_truncated/truncated.heic",
         [] { return Make<THEIFGraphic>(0); }, false},
        {"jxl/libjxl-conformance/testcases/grayscale/input.jxl",
         [] { return Make<TJXLGraphic>(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const auto reader = c.Make();
        TNotifications seen;
        reader->OnProgress = [&seen](TBitmap&, TProgressStage Stage, std::uint8_t Percent, bool,
                                     const TRect&, const std::string&) {
            switch (Stage) {
                case psStarting:
                    ++seen.Starting;
                    break;
                case psEnding:
                    ++seen.Ending;
                    break;
                case psRunning:
                    ++seen.Rows;
                    seen.LastPercent = Percent;
                    break;
            }
        };
        TMemoryStream stream(ReadFileBytes(TestFile(c.File)));
        bool loaded = true;
        try {
            reader->LoadFromStream(stream);
        } catch (const EInvalidGraphic&) {
            loaded = false;
        }
        EXPECT_EQ(loaded, c.Loads);
        // Checked for every case, including the truncated file whose load throws.
        EXPECT_EQ(seen.Starting, seen.Ending);
        if (c.Loads) {
            // Checked only for loads that succeed, because a failed load may stop after its first
            // phase.
            EXPECT_EQ(seen.Starting, 2);  // preparing, then transferring
            // One running notification per row of the bitmap the reader ended with, so the
            // thumbnail case counts its smaller height.
            EXPECT_EQ(seen.Rows, reader->Height());
            EXPECT_EQ(seen.LastPercent, 100);
        }
    }
}

}  // namespace
}  // namespace corvala
