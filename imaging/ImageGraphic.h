#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Types.h"
#include "imaging/ColorManager.h"
#include "imaging/ImageMessages.h"
#include "imaging/codecs/Decoder.h"

namespace corvala {

class TStream;

using TCardinalArray = std::vector<std::uint32_t>;
using TByteArray = std::vector<std::uint8_t>;
using TFloatArray = std::vector<float>;

// How the data of a file is stored: a set in one byte.
using TStorageFlags = std::uint8_t;
constexpr TStorageFlags sfTiled = 1;        // stored in tiles
constexpr TStorageFlags sfMotorola = 2;     // multi-byte values are big-endian
constexpr TStorageFlags sfMinIsWhite = 4;   // sample value 0 is white
constexpr TStorageFlags sfLowBitFirst = 8;  // bits packed least significant first
constexpr TStorageFlags sfGammaSet = 16;    // the file's gamma was applied

enum TCompressionKind : std::uint8_t {
    ckUnknown,
    ckNone,
    ckRunLength,
    ckPackBits,
    ckLZW,
    ckFax3,
    ckFaxMH,
    ckFax4,
    ckFaxMHWord,
    ckDeflate,
    ckJPEG,
    ckOldJPEG,
    ckThunderScan,
    ckNeXT,
    ckIT8CTPad,
    ckIT8LW,
    ckIT8MP,
    ckIT8BL,
    ckPixarFilm,
    ckPixarLog,
    ckKodakDCS,
    ckJBIG,
    ckPhotoCDHuffman,
    ckZSTD,
    ckLZMA,
    ckWebP,
};

// What a reader found in the header of the image it examined last. A fresh
// record is all zero; ReadProperties starts from zero with StoredGamma 1.0.
struct TImageProperties {
    std::uint32_t FormatVersion = 0;
    TStorageFlags Flags = 0;
    std::uint32_t ImageWidth = 0;
    std::uint32_t ImageHeight = 0;
    TColorModel ColorModel = cmUnknown;
    std::uint8_t SampleBits = 0;
    std::uint8_t SampleCount = 0;
    std::uint8_t PixelBits = 0;
    TCompressionKind CompressionKind = ckUnknown;
    float StoredGamma = 0.0f;
    float ResolutionX = 0.0f;
    float ResolutionY = 0.0f;
    bool IsInterlaced = false;
    bool AlphaPresent = false;
    std::uint32_t FirstDirectoryOffset = 0;
    std::uint32_t PlanarLayout = 0;
    std::uint32_t RowCursor = 0;
    std::uint32_t TileSizeX = 0;
    std::uint32_t TileSizeY = 0;
    std::uint32_t RowBytes = 0;
    TCardinalArray StripRowCounts;
    TByteArray ChromaSubsampling;
    TByteArray JpegTableData;
    std::uint32_t JpegColorHandling = 0;
    std::uint32_t JpegTableHandling = 0;
    std::uint32_t StripCursor = 0;
    std::uint32_t StripTotal = 0;
    std::uint32_t PredictorKind = 0;
    std::uint8_t FileChannelCount = 0;
    std::uint8_t RowFilterMethod = 0;
    // TIFF: the Orientation of the first directory (1 to 8); 0 when the
    // file gives none or a value out of range.
    std::uint8_t Orientation = 0;
    // The ICC profile embedded in the file; empty when there is none. A
    // load converts the picture from its space to sRGB (see ColourProfiles.h)
    // unless the reader's colour management is switched off.
    TByteArray ColourProfile;

    friend bool operator==(const TImageProperties&, const TImageProperties&) = default;
};

// Base of Corvala's own image readers. A reader is a bitmap: once loaded it
// is drawn like any other.
//
// Every ReadFromStream follows one sequence, built from the helpers below:
//
//     auto guard = BeginLoad(Stream);   // image released, StreamBase set,
//                                       // ReadProperties(Stream, 0) or the
//                                       // invalid-format error (no progress
//                                       // sent), then starting "Preparing..."
//     ...set up ColorManager, pixel format, size, palette, Decoder...
//     StartTransfer();                  // ending, then starting "Transfering..."
//     for each row: convert it, then AdvanceRow();   // running notification
//     guard.Finish();                   // EndDecoding, release, ending
//
// If anything raises after BeginLoad, the guard still ends and releases
// Decoder and sends the ending notification; the exception then propagates
// unchanged. Readers that need the steps apart use PrepareLoad,
// StartPreparing and TLoadGuard directly. FormatName() fills the "%s" of the
// invalid-format message.
class TImageGraphic : public TBitmap {
  public:
    TImageGraphic();
    ~TImageGraphic() override;

    // Takes Properties along from another reader, then the bitmap's own
    // assignment; any other source leaves Properties as they were.
    void Assign(const TBitmap& Source) override;

    // Opens the file and asks RecognizesStream; an open failure propagates.
    bool RecognizesFile(const std::string& FileName);
    // Whether the stream holds this reader's format from its current
    // position, which is left unchanged. The base knows no format.
    virtual bool RecognizesStream(TStream& Stream);
    // Fills Properties from the header of image ImageIndex; true when that
    // image can be loaded. The base only resets Properties (ResetProperties).
    virtual bool ReadProperties(TStream& Stream, std::int32_t ImageIndex);
    // The name that reader messages put for "%s": "TIF/TIFF", "PNG", ...
    virtual const char* FormatName() const { return ""; }

    // Lets the next load hand over a smaller picture than the whole (a
    // file's embedded preview or thumbnail, a reduced development) as long
    // as it is not enlarged when fitted into a box of this many pixels.
    // 0, 0 (the default) asks for the whole picture. Readers without a
    // smaller picture ignore it.
    void SetMinimumDecodeSize(std::int32_t Width, std::int32_t Height) {
        MinimumDecodeWidth = Width;
        MinimumDecodeHeight = Height;
    }

    const std::vector<std::uint8_t>& PendingColourProfile() const override {
        return pendingProfile_;
    }

    TColorManager ColorManager;
    TImageProperties Properties;

  protected:
    // Ends the current load's decoder and sends the ending notification, on
    // success (Finish, whose errors propagate) and on every exception (the
    // destructor, which swallows clean-up errors so that the original
    // exception propagates unchanged).
    class TLoadGuard {
      public:
        explicit TLoadGuard(TImageGraphic& Reader) : reader_(Reader) {}
        TLoadGuard(TLoadGuard&& Other) noexcept
            : reader_(Other.reader_), finished_(Other.finished_) {
            Other.finished_ = true;
        }
        TLoadGuard(const TLoadGuard&) = delete;
        TLoadGuard& operator=(const TLoadGuard&) = delete;
        ~TLoadGuard();
        void Finish();

      private:
        TImageGraphic& reader_;
        bool finished_ = false;
    };

    // Zeroes every field, empties the arrays, sets StoredGamma to 1.0;
    // returns false.
    bool ResetProperties();

    // Steps of a load (see the class comment).
    // Releases the image, sets StreamBase, reads the properties of image 0
    // or raises the invalid-format error with FormatName().
    void PrepareLoad(TStream& Stream);
    // ProgressRect := (0, 0, Width, 1); starting notification "Preparing...".
    void StartPreparing(std::int64_t Width);
    // PrepareLoad, StartPreparing with ImageWidth, and the guard of the rest.
    [[nodiscard]] TLoadGuard BeginLoad(TStream& Stream);
    // Ends one phase and starts the next with the given caption.
    void StartTransfer(const char* Caption = kMsgTransfering);
    void NotifyStarting(const char* Caption);
    void NotifyEnding();
    // Running notification with percent = MulDiv(Done, 100, ImageHeight)
    // for the row in ProgressRect; then ProgressRect moves down one row.
    void NotifyRowDone(std::int64_t Done);
    // RowCursor + 1, then NotifyRowDone(RowCursor).
    void AdvanceRow();
    // Width and height of the bitmap from ImageWidth and ImageHeight (the
    // bitmap refuses sizes beyond its limits).
    void SizeBitmapToImage();

    // Where the current load began; file offsets are relative to it.
    std::int64_t StreamBase = 0;
    // The stream being read, for readers that read through helpers.
    TStream* SourceStream = nullptr;
    TRect ProgressRect;
    // Whether a smaller picture of this size serves the box that
    // SetMinimumDecodeSize gave: false when the whole picture was asked for,
    // or when its fit into the box would be enlarged.
    bool SmallerPictureServes(std::int64_t Width, std::int64_t Height) const {
        return (MinimumDecodeWidth > 0 || MinimumDecodeHeight > 0) && Width > 0 && Height > 0 &&
               (Width >= MinimumDecodeWidth || Height >= MinimumDecodeHeight);
    }
    std::int32_t MinimumDecodeWidth = 0;
    std::int32_t MinimumDecodeHeight = 0;

    // The decoder of the current load, ended and released by the guard.
    std::unique_ptr<TDecoder> Decoder;

  private:
    void CleanUpLoad(bool Succeeded);
    // Converts the loaded picture to sRGB, or leaves that to the caller
    // (SetColourConversionDeferred).
    void ManageColour();

    std::vector<std::uint8_t> pendingProfile_;
};

// Raise EInvalidGraphic with the message, or with the template formatted by
// FormatMessage.
[[noreturn]] void RaiseLoadError(const std::string& Message);
[[noreturn]] void RaiseLoadErrorFmt(std::string_view Template,
                                    std::initializer_list<std::string_view> Args);
// Raise EUnsupportedGraphic with the formatted template: a sound file that
// uses Feature ("JBIG compression"), which the reader cannot show.
[[noreturn]] void RaiseUnsupportedFmt(std::string_view Template,
                                      std::initializer_list<std::string_view> Args,
                                      std::string Feature);

// Number × Numerator / Denominator, rounded to nearest (halves away from
// zero); -1 when Denominator is 0.
std::int64_t MulDiv(std::int64_t Number, std::int64_t Numerator, std::int64_t Denominator);

// Byte order helpers; Count values, 0 changes nothing. No alignment needed.
void SwapWordsInPlace(void* Data, std::size_t Count);
void SwapLongsInPlace(void* Data, std::size_t Count);
constexpr std::uint32_t SwapLong(std::uint32_t Value) {
    return (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24);
}

// Undo horizontal differencing on a row of 8-bit samples with 1, 3 or 4
// bytes per pixel: Count is the number of pixels after the first.
void AccumulateRow1(std::uint8_t* Row, std::size_t Count);
void AccumulateRow3(std::uint8_t* Row, std::size_t Count);
void AccumulateRow4(std::uint8_t* Row, std::size_t Count);

}  // namespace corvala
