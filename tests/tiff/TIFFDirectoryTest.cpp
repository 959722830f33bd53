/*
 * Tests the TIFF directory reading of TTIFFGraphic on files that TTIFFBuilder builds in memory.
 * Examine wraps the bytes in a memory stream, calls ReadProperties for an image index and returns
 * the result together with the graphic and its stream. The tests cover the typed tag readers in
 * both byte orders, the sorted entry list and LocateTag, the properties and defaults derived from
 * tags, the compression and photometric tables, the walk along the directory chain, broken
 * headers, huge value counts, and stream recognition.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/TIFFGraphic.h"
#include "tests/tiff/TIFFBuilder.h"

namespace corvala {
namespace {

using testing::TTIFFBuilder;

struct TExamined {
    bool Result = false;
    // Created up front so Examine can call ReadProperties on it directly; the unique_ptr keeps the
    // graphic at one address while TExamined is moved.
    std::unique_ptr<TTIFFGraphic> Graphic = std::make_unique<TTIFFGraphic>();
    std::unique_ptr<TMemoryStream> Stream;
};

// ReadProperties on the bytes; the stream stays alive for the tag readers.
TExamined Examine(const std::vector<std::uint8_t>& Bytes, std::int32_t Index = 0) {
    TExamined examined;
    examined.Stream = std::make_unique<TMemoryStream>(Bytes);
    examined.Result = examined.Graphic->ReadProperties(*examined.Stream, Index);
    return examined;
}

// A directory with one entry of every kind the tag readers meet.
TTIFFBuilder TagSample(bool Motorola) {
    // Intel and Motorola samples hold the same values, so the expectations below apply to both
    // byte orders.
    TTIFFBuilder b(Motorola);
    b.Basic(10, 4, 8, 1, 1)
        .Add(270, 2, {'a', 'b', 'c', 'd', 'e', 0})  // ASCII at an offset
        .Add(282, 5, {300, 2})                      // RATIONAL 150
        .Add(283, 5, {7, 0})                        // RATIONAL with denominator 0
        .Add(300, 1, {1, 2, 3})                     // BYTE inline
        .Add(301, 3, {0x1234, 0xBEEF})              // SHORT pair inline
        .Add(302, 3, {1, 2, 3, 65535})              // SHORT at an offset
        .Add(303, 4, {70000, 1, 0xFFFFFFFF})        // LONG at an offset
        .Add(304, 8, {0xFFFE})                      // SSHORT
        .Add(305, 9, {0x80000000})                  // SLONG
        .Add(306, 10, {5, 4, 9, 3})                 // SRATIONAL pair
        .Add(307, 11, {0x3F800000})                 // FLOAT: not read
        .Raw(308, 0, 1, 5)                          // type 0
        .Raw(309, 13, 1, 5)                         // unknown type
        .Add(310, 7, {9, 8, 7, 6, 5, 4})            // UNDEFINED at an offset
        .Add(311, 5, {1, 2, 3, 4});                 // two RATIONALs
    return b;
}

TEST(TIFFDirectory, TagReadersAgreeInBothByteOrders) {
    for (bool motorola : {false, true}) {
        SCOPED_TRACE(motorola ? "MM" : "II");
        auto e = Examine(TagSample(motorola).Build());
        ASSERT_TRUE(e.Result);
        const TTIFFGraphic& g = *e.Graphic;
        std::uint32_t count = 0;

        EXPECT_EQ(g.TagNumber(256, 0), 10u);
        // An absent tag returns the given default and, through TagNumberAndCount, a count of 0.
        EXPECT_EQ(g.TagNumber(999, 77), 77u);
        EXPECT_EQ(g.TagNumberAndCount(999, 5, count), 5u);
        EXPECT_EQ(count, 0u);
        // Signed types come back as unsigned bit patterns, e.g. SSHORT -2 as 0xFFFE.
        EXPECT_EQ(g.TagNumber(304, 0), 0xFFFEu);
        EXPECT_EQ(g.TagNumber(305, 0), 0x80000000u);
        EXPECT_EQ(g.TagNumber(282, 42), 42u);  // a RATIONAL is no number
        EXPECT_EQ(g.TagNumber(307, 42), 42u);
        // Three inline BYTEs are read as the field's bytes in order, low byte first, so 1, 2, 3
        // give 0x030201 in both byte orders.
        EXPECT_EQ(g.TagNumberAndCount(300, 0, count), 0x030201u);  // the raw field
        EXPECT_EQ(count, 3u);

        EXPECT_FLOAT_EQ(g.TagFloat(282, 0), 150.0f);
        // 7/0 is not a usable number, so TagFloat falls back to the default -1. TagFloats instead
        // reports it as 0 (see the last check below).
        EXPECT_FLOAT_EQ(g.TagFloat(283, -1), -1.0f);  // denominator 0 reads as absent
        // A plain integer tag also converts, so ImageWidth 10 reads as 10.0.
        EXPECT_FLOAT_EQ(g.TagFloat(256, 0), 10.0f);
        EXPECT_FLOAT_EQ(g.TagFloat(307, 3), 3.0f);
        // Tag 311 holds two RATIONALs; TagFloat expects exactly one value and returns the default.
        EXPECT_FLOAT_EQ(g.TagFloat(311, 3), 3.0f);  // more than one value

        EXPECT_EQ(g.TagLongs(300), (TCardinalArray{1, 2, 3}));
        EXPECT_EQ(g.TagLongs(301), (TCardinalArray{0x1234, 0xBEEF}));
        EXPECT_EQ(g.TagLongs(302), (TCardinalArray{1, 2, 3, 65535}));
        EXPECT_EQ(g.TagLongs(303), (TCardinalArray{70000, 1, 0xFFFFFFFF}));
        EXPECT_EQ(g.TagLongs(310), (TCardinalArray{9, 8, 7, 6, 5, 4}));
        // TagLongs accepts only integer-like types. RATIONAL, FLOAT, type 0 and unknown types give
        // an empty list, like a missing tag.
        EXPECT_TRUE(g.TagLongs(282).empty());
        EXPECT_TRUE(g.TagLongs(307).empty());
        EXPECT_TRUE(g.TagLongs(308).empty());
        EXPECT_TRUE(g.TagLongs(309).empty());
        EXPECT_TRUE(g.TagLongs(999).empty());

        EXPECT_EQ(g.TagBytes(270), (TByteArray{'a', 'b', 'c', 'd', 'e', 0}));
        // TagBytes keeps the low byte of each wider value: 0x1234 gives 0x34, and 70000 (0x11170)
        // gives 0x70.
        EXPECT_EQ(g.TagBytes(301), (TByteArray{0x34, 0xEF}));
        EXPECT_EQ(g.TagBytes(303), (TByteArray{0x70, 1, 0xFF}));

        const TFloatArray rationals = g.TagFloats(311);
        ASSERT_EQ(rationals.size(), 2u);
        // Each RATIONAL pair divides: 1/2 = 0.5 and 3/4 = 0.75. The SRATIONAL pairs below give 5/4
        // = 1.25 and 9/3 = 3.
        EXPECT_FLOAT_EQ(rationals[0], 0.5f);
        EXPECT_FLOAT_EQ(rationals[1], 0.75f);
        const TFloatArray signedRationals = g.TagFloats(306);
        ASSERT_EQ(signedRationals.size(), 2u);
        EXPECT_FLOAT_EQ(signedRationals[0], 1.25f);
        EXPECT_FLOAT_EQ(signedRationals[1], 3.0f);
        EXPECT_EQ(g.TagFloats(302), (TFloatArray{1, 2, 3, 65535}));
        EXPECT_EQ(g.TagFloats(283), (TFloatArray{0}));
        EXPECT_TRUE(g.TagFloats(307).empty());
    }
}

TEST(TIFFDirectory, MotorolaAndIntelFilesGiveTheSameProperties) {
    auto intel = Examine(TagSample(false).Build());
    auto motorola = Examine(TagSample(true).Build());
    ASSERT_TRUE(intel.Result);
    ASSERT_TRUE(motorola.Result);
    TImageProperties a = intel.Graphic->Properties;
    TImageProperties b = motorola.Graphic->Properties;
    // Motorola order is the only expected difference in the properties, so its flag is checked and
    // then cleared before the whole structures are compared.
    EXPECT_EQ(b.Flags & sfMotorola, sfMotorola);
    b.Flags &= std::uint8_t(~sfMotorola);
    EXPECT_EQ(a, b);
    const auto& ea = intel.Graphic->DirectoryEntries();
    const auto& eb = motorola.Graphic->DirectoryEntries();
    ASSERT_EQ(ea.size(), eb.size());
    for (std::size_t i = 0; i < ea.size(); ++i) {
        SCOPED_TRACE(ea[i].TagId);
        EXPECT_EQ(ea[i].TagId, eb[i].TagId);
        EXPECT_EQ(ea[i].FieldType, eb[i].FieldType);
        EXPECT_EQ(ea[i].ValueCount, eb[i].ValueCount);
        // Inline values convert to the same field; offsets may not.
        if (ea[i].ValueCount * 2 <= 4 || ea[i].FieldType == 1) {
            EXPECT_EQ(ea[i].ValueField, eb[i].ValueField);
        }
    }
}

TEST(TIFFDirectory, EntriesAreSortedAndLocated) {
    TTIFFBuilder b;
    // Added out of order on purpose; the reader must sort the entries by tag.
    b.Short(300, 1).Long(257, 5).Long(256, 6).Short(290, 2);
    auto e = Examine(b.Build());
    ASSERT_TRUE(e.Result);
    const auto& entries = e.Graphic->DirectoryEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].TagId, 256);
    EXPECT_EQ(entries[3].TagId, 300);
    std::size_t index = 9;
    EXPECT_TRUE(e.Graphic->LocateTag(290, index));
    // When the tag is not found, LocateTag still sets index to the position where the tag would be
    // inserted: 291 gives 3, after 290, and 100 gives 0.
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(e.Graphic->LocateTag(291, index));
    EXPECT_EQ(index, 3u);
    // A tag number above 16 bits must not match tag 256 through its low bits.
    EXPECT_FALSE(e.Graphic->LocateTag(65536 + 256, index));
    EXPECT_FALSE(e.Graphic->LocateTag(100, index));
    EXPECT_EQ(index, 0u);
}

struct TPropertiesCase {
    const char* Name;
    void (*Extra)(TTIFFBuilder&);
    void (*Check)(const TImageProperties&);
};

TEST(TIFFDirectory, PropertiesFromTags) {
    const TPropertiesCase cases[] = {
        {"no RowsPerStrip", [](TTIFFBuilder&) {},
         [](const TImageProperties& p) { EXPECT_EQ(p.StripRowCounts, (TCardinalArray{4})); }},
        {"RowsPerStrip 0xFFFFFFFF", [](TTIFFBuilder& b) { b.Long(278, 0xFFFFFFFF); },
         [](const TImageProperties& p) { EXPECT_EQ(p.StripRowCounts, (TCardinalArray{4})); }},
        {"RowsPerStrip 3", [](TTIFFBuilder& b) { b.Short(278, 3); },
         [](const TImageProperties& p) { EXPECT_EQ(p.StripRowCounts, (TCardinalArray{3})); }},
        {"ExtraSamples [2]", [](TTIFFBuilder& b) { b.Short(338, 2); },
         [](const TImageProperties& p) { EXPECT_TRUE(p.AlphaPresent); }},
        {"ExtraSamples [0]", [](TTIFFBuilder& b) { b.Short(338, 0); },
         [](const TImageProperties& p) { EXPECT_TRUE(p.AlphaPresent); }},
        {"ExtraSamples [3]", [](TTIFFBuilder& b) { b.Short(338, 3); },
         [](const TImageProperties& p) { EXPECT_FALSE(p.AlphaPresent); }},
        {"ExtraSamples [1, 3]",
         [](TTIFFBuilder& b) {
             b.Add(338, 3, {1, 3});
         },
         [](const TImageProperties& p) { EXPECT_FALSE(p.AlphaPresent); }},
        {"no ExtraSamples", [](TTIFFBuilder&) {},
         [](const TImageProperties& p) { EXPECT_FALSE(p.AlphaPresent); }},
        {"Orientation 6", [](TTIFFBuilder& b) { b.Short(274, 6); },
         [](const TImageProperties& p) { EXPECT_EQ(p.Orientation, 6); }},
        {"Orientation 9 (out of range)", [](TTIFFBuilder& b) { b.Short(274, 9); },
         [](const TImageProperties& p) { EXPECT_EQ(p.Orientation, 0); }},
        {"no Orientation", [](TTIFFBuilder&) {},
         [](const TImageProperties& p) { EXPECT_EQ(p.Orientation, 0); }},
        {"resolution in centimetres",
         [](TTIFFBuilder& b) {
             b.Add(282, 5, {100, 1}).Add(283, 5, {50, 1}).Short(296, 3);
         },
         [](const TImageProperties& p) {
             // Unit 3 converts per-centimetre values to per-inch by multiplying by 2.54: 100 gives
             // 254 and 50 gives 127.
             EXPECT_FLOAT_EQ(p.ResolutionX, 254.0f);
             EXPECT_FLOAT_EQ(p.ResolutionY, 127.0f);
         }},
        {"resolution in inches",
         [](TTIFFBuilder& b) {
             b.Add(282, 5, {100, 1});
         },
         [](const TImageProperties& p) {
             EXPECT_FLOAT_EQ(p.ResolutionX, 100.0f);
             // The default unit leaves 100 unchanged; a missing YResolution reads as 0.
             EXPECT_FLOAT_EQ(p.ResolutionY, 0.0f);
         }},
        {"fill order 2, predictor, planar",
         [](TTIFFBuilder& b) { b.Short(266, 2).Short(317, 2).Short(284, 1); },
         [](const TImageProperties& p) {
             EXPECT_EQ(p.Flags & sfLowBitFirst, sfLowBitFirst);
             EXPECT_EQ(p.PredictorKind, 2u);
             EXPECT_EQ(p.PlanarLayout, 1u);
         }},
        {"tiles", [](TTIFFBuilder& b) { b.Short(322, 16).Short(323, 16); },
         [](const TImageProperties& p) {
             EXPECT_EQ(p.Flags & sfTiled, sfTiled);
             EXPECT_EQ(p.TileSizeX, 16u);
         }},
        {"tile width only", [](TTIFFBuilder& b) { b.Short(322, 16); },
         [](const TImageProperties& p) { EXPECT_EQ(p.Flags & sfTiled, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTIFFBuilder b;
        b.Basic(10, 4, 8, 1, 1);
        c.Extra(b);
        auto e = Examine(b.Build());
        ASSERT_TRUE(e.Result);
        c.Check(e.Graphic->Properties);
        // Every case must also keep these defaults: version 42 from the header, JPEG table
        // handling 3 and gamma 1.
        EXPECT_EQ(e.Graphic->Properties.FormatVersion, 42u);
        EXPECT_EQ(e.Graphic->Properties.JpegTableHandling, 3u);
        EXPECT_FLOAT_EQ(e.Graphic->Properties.StoredGamma, 1.0f);
    }
}

TEST(TIFFDirectory, CompressionAndPhotometricTables) {
    const std::pair<std::uint32_t, TCompressionKind> compressions[] = {
        {1, ckNone},
        {2, ckFaxMH},
        {3, ckFax3},
        {4, ckFax4},
        {5, ckLZW},
        {6, ckOldJPEG},
        {7, ckJPEG},
        {8, ckDeflate},
        {32946, ckDeflate},
        {32766, ckNeXT},
        {32771, ckFaxMHWord},
        {32773, ckPackBits},
        {32809, ckThunderScan},
        {32895, ckIT8CTPad},
        {32896, ckIT8LW},
        {32897, ckIT8MP},
        {32898, ckIT8BL},
        {32908, ckPixarFilm},
        {32909, ckPixarLog},
        {32947, ckKodakDCS},
        {34661, ckJBIG},
        {34925, ckLZMA},
        {50000, ckZSTD},
        {50001, ckWebP},
        {9, ckUnknown},
        {0x10001, ckNone},
    };
    for (const auto& [value, kind] : compressions) {
        SCOPED_TRACE(value);
        TTIFFBuilder b;
        b.Long(256, 1).Long(257, 1).Long(259, value);
        EXPECT_EQ(Examine(b.Build()).Graphic->Properties.CompressionKind, kind);
    }
    TTIFFBuilder noCompression;
    noCompression.Long(256, 1).Long(257, 1);
    // A file without a Compression tag gets ckUnknown, not ckNone.
    EXPECT_EQ(Examine(noCompression.Build()).Graphic->Properties.CompressionKind, ckUnknown);

    struct TPhotometric {
        std::uint32_t Value, Samples;
        TColorModel Model;
        bool MinIsWhite;
    };
    const TPhotometric photometrics[] = {
        {0, 1, cmGray, true},    {1, 1, cmGray, false},    {2, 3, cmRGB, false},
        {2, 4, cmRGBA, false},   {3, 1, cmIndexed, false}, {4, 1, cmUnknown, false},
        {5, 4, cmCMYK, false},   {6, 3, cmYCbCr, false},   {7, 3, cmUnknown, false},
        {8, 3, cmCIELab, false}, {9, 3, cmUnknown, false}, {32844, 3, cmUnknown, false},
    };
    for (const auto& p : photometrics) {
        SCOPED_TRACE(p.Value);
        TTIFFBuilder b;
        b.Basic(2, 2, 8, p.Samples, p.Value);
        const auto e = Examine(b.Build());
        EXPECT_EQ(e.Graphic->Properties.ColorModel, p.Model);
        EXPECT_EQ((e.Graphic->Properties.Flags & sfMinIsWhite) != 0, p.MinIsWhite);
        // Basic gives 8 bits per sample, so pixel bits scale with the sample count, e.g. 4 samples
        // make 32.
        EXPECT_EQ(e.Graphic->Properties.PixelBits, 8 * p.Samples);
    }
    TTIFFBuilder noPhotometric;
    noPhotometric.Long(256, 1).Long(257, 1);
    const auto e = Examine(noPhotometric.Build());
    // Without Photometric or sample tags the reader assumes 1-bit grayscale with min-is-white.
    EXPECT_EQ(e.Graphic->Properties.ColorModel, cmGray);
    EXPECT_EQ(e.Graphic->Properties.Flags & sfMinIsWhite, sfMinIsWhite);
    EXPECT_EQ(e.Graphic->Properties.SampleBits, 1);
    EXPECT_EQ(e.Graphic->Properties.SampleCount, 1);
}

TEST(TIFFDirectory, YCbCrTagsAndDefaults) {
    TTIFFBuilder defaults;
    defaults.Basic(4, 4, 8, 3, 6);
    auto d = Examine(defaults.Build());
    // Without YCbCr tags the defaults apply: subsampling {2, 2}, positioning 1 and weights 0.299,
    // 0.587, 0.114.
    EXPECT_EQ(d.Graphic->Properties.ChromaSubsampling, (TByteArray{2, 2}));
    EXPECT_EQ(d.Graphic->ChromaPositioning(), 1u);
    EXPECT_EQ(d.Graphic->ChromaWeights(), (TFloatArray{0.299f, 0.587f, 0.114f}));

    TTIFFBuilder given(true);
    given.Basic(4, 4, 8, 3, 6)
        .Add(529, 5, {2126, 10000, 7152, 10000, 722, 10000})
        .Add(530, 3, {2, 1})
        .Short(531, 2);
    auto g = Examine(given.Build());
    EXPECT_EQ(g.Graphic->Properties.ChromaSubsampling, (TByteArray{2, 1}));
    EXPECT_EQ(g.Graphic->ChromaPositioning(), 2u);
    ASSERT_EQ(g.Graphic->ChromaWeights().size(), 3u);
    // Each weight is a RATIONAL pair, so 2126/10000 gives 0.2126.
    EXPECT_FLOAT_EQ(g.Graphic->ChromaWeights()[0], 0.2126f);

    // A subsampling entry with one value keeps the default pair.
    TTIFFBuilder single;
    single.Basic(4, 4, 8, 3, 6).Add(530, 3, {4});
    EXPECT_EQ(Examine(single.Build()).Graphic->Properties.ChromaSubsampling, (TByteArray{2, 2}));
}

TEST(TIFFDirectory, DirectoryChainSelectsTheImage) {
    TTIFFBuilder b;
    b.Basic(10, 4, 8, 1, 1).NextDirectory().Basic(20, 8, 8, 1, 1);
    const auto bytes = b.Build();
    EXPECT_EQ(Examine(bytes, 0).Graphic->Properties.ImageWidth, 10u);
    auto second = Examine(bytes, 1);
    EXPECT_TRUE(second.Result);
    EXPECT_EQ(second.Graphic->Properties.ImageWidth, 20u);
    // With two directories, index 2 is past the end of the chain and fails.
    EXPECT_FALSE(Examine(bytes, 2).Result);

    // A chain that loops back ends instead of running forever.
    TTIFFBuilder loop;
    loop.Basic(10, 4, 8, 1, 1).NextDirectory().Basic(20, 8, 8, 1, 1).LoopChain();
    const auto looping = loop.Build();
    EXPECT_EQ(Examine(looping, 1).Graphic->Properties.ImageWidth, 20u);
    // In the looping chain, index 2 would land on the first directory again. It fails instead, and
    // so does a huge index, which proves the walk stops once the chain repeats rather than
    // counting up to the index.
    EXPECT_FALSE(Examine(looping, 2).Result);
    EXPECT_FALSE(Examine(looping, 1000000000).Result);
}

TEST(TIFFDirectory, RefusedOrBrokenHeaders) {
    TTIFFBuilder noWidth;
    noWidth.Long(257, 4);
    EXPECT_FALSE(Examine(noWidth.Build()).Result);
    TTIFFBuilder zeroHeight;
    zeroHeight.Long(256, 4).Long(257, 0);
    EXPECT_FALSE(Examine(zeroHeight.Build()).Result);

    auto wrongVersion = TTIFFBuilder().Basic(1, 1, 8, 1, 1).Build();
    // In Intel order byte 2 is the low byte of the version. The file is refused, but the version
    // read is still recorded as 44.
    wrongVersion[2] = 44;
    auto e = Examine(wrongVersion);
    EXPECT_FALSE(e.Result);
    EXPECT_EQ(e.Graphic->Properties.FormatVersion, 44u);

    // Short header, directory beyond the end, a directory that claims more
    // entries than the file holds: the stream's read error.
    const std::vector<std::uint8_t> shortHeader = {'I', 'I', 42, 0};
    EXPECT_THROW(Examine(shortHeader), EReadError);
    auto farDirectory = TTIFFBuilder().Basic(1, 1, 8, 1, 1).Build();
    // Header bytes 4 and 7 turn the first-directory offset into 0x7F0000F0, far past the file's
    // end.
    farDirectory[4] = 0xF0;
    farDirectory[7] = 0x7F;
    EXPECT_THROW(Examine(farDirectory), EReadError);
    auto manyEntries = TTIFFBuilder().Basic(1, 1, 8, 1, 1).Build();
    // The entry count becomes 65535, so the directory would need 786,420 bytes that the file
    // lacks.
    manyEntries[8] = 0xFF;
    manyEntries[9] = 0xFF;
    EXPECT_THROW(Examine(manyEntries), EReadError);
}

TEST(TIFFDirectory, HugeValueCountsFailWithoutAllocating) {
    TTIFFBuilder b;
    // A LONG count of 0x40000000 would need 4 GiB, and the UNDEFINED count nearly as much. Both
    // point at offset 8, yet ReadProperties succeeds.
    b.Basic(4, 4, 8, 1, 1).Raw(273, 4, 0x40000000, 8).Raw(347, 7, 0xFFFFFFF0, 8);
    auto e = Examine(b.Build());
    ASSERT_TRUE(e.Result);
    // Reading these values must throw before allocating the full count. TagFloats on the same
    // entry is expected to return empty rather than throw.
    EXPECT_THROW(e.Graphic->TagLongs(273), EReadError);
    EXPECT_THROW(e.Graphic->TagBytes(347), EReadError);
    EXPECT_TRUE(e.Graphic->TagFloats(273).empty());
}

TEST(TIFFDirectory, RecognizesStreams) {
    const auto good = TTIFFBuilder().Basic(1, 1, 8, 1, 1).Build();
    const auto goodMM = TTIFFBuilder(true).Basic(1, 1, 8, 1, 1).Build();
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Expected;
    };
    auto badMark = good;
    badMark[1] = 'M';
    auto badVersion = goodMM;
    badVersion[3] = 43;
    auto farOffset = good;
    // Points the first directory exactly at the end of the file, with nothing left to read there.
    farOffset[4] = std::uint8_t(good.size());
    auto negativeOffset = good;
    // In Intel order byte 7 is the top byte, giving 0x80000008. The name says this is negative if
    // read as signed; the test still expects the stream to be recognized.
    negativeOffset[7] = 0x80;
    const TCase cases[] = {
        {"II", good, true},
        {"MM", goodMM, true},
        {"mixed mark", badMark, false},
        {"version 43", badVersion, false},
        {"offset at the end", farOffset, false},
        {"offset negative as signed", negativeOffset, true},
        {"8 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTIFFGraphic graphic;
        // Three leading junk bytes and a start position of 3 check that recognition reads from the
        // current position and then restores it.
        std::vector<std::uint8_t> bytes = {1, 2, 3};
        bytes.insert(bytes.end(), c.Bytes.begin(), c.Bytes.end());
        TMemoryStream stream(bytes);
        stream.SetPosition(3);
        EXPECT_EQ(graphic.RecognizesStream(stream), c.Expected);
        EXPECT_EQ(stream.Position(), 3);
    }
}

}  // namespace
}  // namespace corvala
