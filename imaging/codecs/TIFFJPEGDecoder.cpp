/*
 * Decodes JPEG-compressed TIFF strips and tiles with libjpeg. BeginDecoding creates the
 * decompressor and installs two things: an error manager whose exit longjmps back to Protected,
 * and a source manager fed from TState. It also reads the JpegTables tag once as a tables-only
 * stream, and libjpeg keeps those tables for every later block. Each Decode first aborts the
 * previous image, then points the source at the block, putting a built frame and scan header first
 * when bare scans are set. It then reads the header, checks it against the TIFF properties,
 * chooses colour spaces and reads rows into the output. libjpeg errors become EInvalidGraphic
 * exceptions, and every failure path aborts the decompressor before the exception leaves.
 * BeginDecoding overwrites the layout's sampling factors, so a layout given by SetBareScans after
 * BeginDecoding keeps its own.
 */
#include "imaging/codecs/TIFFJPEGDecoder.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageMessages.h"
#include "imaging/WarningHook.h"

namespace corvala {

// The libjpeg objects live together so that the callbacks find the strip
// data and the jump target through client_data.
struct TTIFFJPEGDecoder::TState {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Error{};
    jpeg_source_mgr Source{};
    std::jmp_buf Jump{};
    // The first piece of input, which InitSource hands to libjpeg at the start of each header
    // read.
    const JOCTET* Data = nullptr;
    std::size_t Size = 0;
    // A second piece of input read after Data (a block after its header),
    // and whether an end-of-image marker is due after that.
    const JOCTET* Next = nullptr;
    std::size_t NextSize = 0;
    bool EndFollows = false;
    // Set only once jpeg_create_decompress has returned. Destroy and abort run only while it is
    // true.
    bool Created = false;
};

namespace {

using TState = TTIFFJPEGDecoder::TState;

// libjpeg callbacks receive either the common or the decompress pointer; both overloads read the
// TState pointer stored in client_data.
TState& StateOf(j_common_ptr Info) {
    return *static_cast<TState*>(Info->client_data);
}
TState& StateOf(j_decompress_ptr Info) {
    return *static_cast<TState*>(Info->client_data);
}

// Fed to libjpeg whenever the real input has run out.
const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};

void ErrorExit(j_common_ptr Info) {
    // No C++ frame with a destructor lies between the setjmp in Protected and
    // this point, so jumping back is safe; the exception is raised there.
    std::longjmp(StateOf(Info).Jump, 1);
}
// With these empty, libjpeg's warnings and trace messages print nothing.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void ResetErrorManager(j_common_ptr Info) {
    Info->err->num_warnings = 0;
    Info->err->msg_code = 0;
}

void InitSource(j_decompress_ptr Info) {
    TState& state = StateOf(Info);
    Info->src->next_input_byte = state.Data;
    Info->src->bytes_in_buffer = state.Size;
}
// libjpeg sees Data, then Next, then this end-of-image marker, each piece once. With bare scans
// that is the header, the block and then an expected end-of-image. Otherwise the block is followed
// by an end-of-image that comes with a warning.
boolean FillInputBuffer(j_decompress_ptr Info) {
    TState& state = StateOf(Info);
    // An empty Next is passed over, going straight to the end-of-image.
    if (state.Next != nullptr && state.NextSize > 0) {
        Info->src->next_input_byte = state.Next;
        Info->src->bytes_in_buffer = state.NextSize;
        state.Next = nullptr;
        return TRUE;
    }
    state.Next = nullptr;
    if (!state.EndFollows) {
        // The data ended before the JPEG stream did: warn, then let libjpeg
        // see an end-of-image marker so that it finishes what it has.
        ShowWarning(kMsgWarningCaption, kMsgJPEGUnexpectedEnd);
    }
    // After the expected end-of-image has been given once, any further request for input warns.
    state.EndFollows = false;
    Info->src->next_input_byte = EndOfImage;
    Info->src->bytes_in_buffer = sizeof EndOfImage;
    return TRUE;
}
// For example, with 10 header bytes left and Count 25, the loop consumes those 10, switches to the
// block, and skips 15 bytes there.
void SkipInputData(j_decompress_ptr Info, long Count) {
    if (Count <= 0) {
        return;
    }
    // Skipping past a header goes on into the block after it.
    while (static_cast<unsigned long>(Count) > Info->src->bytes_in_buffer &&
           StateOf(Info).Next != nullptr) {
        Count -= static_cast<long>(Info->src->bytes_in_buffer);
        FillInputBuffer(Info);
    }
    // Reached only once Next is exhausted: a skip past all the data ends in the end-of-image
    // marker.
    if (static_cast<unsigned long>(Count) > Info->src->bytes_in_buffer) {
        FillInputBuffer(Info);
        return;
    }
    Info->src->next_input_byte += Count;
    Info->src->bytes_in_buffer -= static_cast<std::size_t>(Count);
}
void TermSource(j_decompress_ptr) {}

// Runs a libjpeg call; false when libjpeg raised an error. Operation must
// hold no object with a destructor: a longjmp may leave it.
template <typename TOperation>
bool Protected(TState& State, TOperation Operation) {
    // setjmp returns nonzero only when ErrorExit has jumped back during Operation.
    if (setjmp(State.Jump) != 0) {
        return false;
    }
    Operation();
    return true;
}

// The message code is taken before the abort. The abort returns the decompressor to a state where
// the next jpeg_read_header can start.
[[noreturn]] void RaiseJPEGError(TState& State) {
    const int code = State.Error.msg_code;
    if (State.Created) {
        jpeg_abort_decompress(&State.Info);
    }
    throw EInvalidGraphic(FormatMessage(kMsgJPEGError, {std::to_string(code)}));
}

void Call(TState& State, void (*Operation)(TState&)) {
    // For operations with no result to pass back; Protected is used directly where a result is
    // needed.
    if (!Protected(State, [&State, Operation] { Operation(State); })) {
        RaiseJPEGError(State);
    }
}

}  // namespace

TTIFFJPEGDecoder::TTIFFJPEGDecoder(TImageProperties& Properties)
    : FProperties(Properties), FState(std::make_unique<TState>()) {}

TTIFFJPEGDecoder::~TTIFFJPEGDecoder() {
    EndDecoding();
}

void TTIFFJPEGDecoder::BeginDecoding() {
    EndDecoding();
    TState& state = *FState;
    state.Info.err = jpeg_std_error(&state.Error);
    state.Error.error_exit = ErrorExit;
    state.Error.emit_message = EmitMessage;
    state.Error.output_message = OutputMessage;
    state.Error.reset_error_mgr = ResetErrorManager;
    state.Info.client_data = &state;
    // Creation can itself fail through error_exit, which is why the error manager is installed
    // first and Created is set inside the protected call.
    Call(state, [](TState& s) {
        jpeg_create_decompress(&s.Info);
        s.Created = true;
    });
    // Set again after creation so that the callbacks find the state whatever creation left in the
    // struct.
    state.Info.client_data = &state;

    const auto& subsampling = FProperties.ChromaSubsampling;
    // For example, a tag of {2, 1} gives 2 and 1, a tag of {2} gives 2 and 1, and no tag gives 1
    // and 1.
    FHorizontalSubsampling = subsampling.empty() ? 1 : subsampling[0];
    FVerticalSubsampling = subsampling.size() < 2 ? 1 : subsampling[1];
    if (subsampling.size() == 1) {
        FVerticalSubsampling = 1;
    }
    // The subsampling tag gives the luma sampling of bare scans, as it does
    // for the check of every other JPEG block.
    FScanLayout.HorizontalSampling = FHorizontalSubsampling;
    FScanLayout.VerticalSampling = FVerticalSubsampling;

    state.Source.init_source = InitSource;
    state.Source.fill_input_buffer = FillInputBuffer;
    state.Source.skip_input_data = SkipInputData;
    state.Source.resync_to_restart = jpeg_resync_to_restart;
    state.Source.term_source = TermSource;
    state.Info.src = &state.Source;

    // With require_image FALSE, a stream holding only tables returns JPEG_HEADER_TABLES_ONLY.
    // Anything else, such as a full image, is refused.
    if (!FProperties.JpegTableData.empty()) {
        state.Data = FProperties.JpegTableData.data();
        state.Size = FProperties.JpegTableData.size();
        int result = 0;
        if (!Protected(state,
                       [&state, &result] { result = jpeg_read_header(&state.Info, FALSE); })) {
            RaiseJPEGError(state);
        }
        if (result != JPEG_HEADER_TABLES_ONLY) {
            RaiseDecoderError(kMsgBogusJPEGTables);
        }
    }
    // The source is left empty until Decode points it at a block, so no block reads the tables'
    // bytes.
    state.Data = nullptr;
    state.Size = 0;
    state.Source.next_input_byte = nullptr;
    state.Source.bytes_in_buffer = 0;
}

void TTIFFJPEGDecoder::EndDecoding() {
    // Guarded by Created, so calling it repeatedly does nothing, as BeginDecoding and the
    // destructor both call it.
    if (FState && FState->Created) {
        jpeg_destroy_decompress(&FState->Info);
        FState->Created = false;
    }
}

void TTIFFJPEGDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                              std::int32_t OutputSize) {
    TState& state = *FState;
    if (!state.Created) {
        BeginDecoding();
    }
    // Drops any image state left from the previous block while keeping the tables read in
    // BeginDecoding.
    jpeg_abort_decompress(&state.Info);
    state.Data = Input;
    state.Size = InputSize > 0 ? std::size_t(InputSize) : 0;
    state.Next = nullptr;
    state.EndFollows = false;
    if (FBareScans) {
        // The header's size comes from BlockWidth and BlockRows, so SetBlockSize or the properties
        // must already describe this block.
        if (!BuildJPEGScanHeader(FScanLayout, BlockWidth(), BlockRows(), FScanHeader)) {
            RaiseDecoderError(kMsgImproperJPEGSize);
        }
        state.Next = state.Data;
        state.NextSize = state.Size;
        state.Data = FScanHeader.data();
        state.Size = FScanHeader.size();
        state.EndFollows = true;
    }
    // require_image TRUE makes a block that holds only tables a libjpeg error.
    Call(state, [](TState& s) { jpeg_read_header(&s.Info, TRUE); });

    // These checks raise exceptions, not longjmps, so a plain try suffices to abort before passing
    // them on.
    try {
        CheckStrip();
        ChooseColorSpaces();
    } catch (...) {
        jpeg_abort_decompress(&state.Info);
        throw;
    }
    // Rows come out upsampled and colour-converted through jpeg_read_scanlines rather than as raw
    // component planes.
    state.Info.raw_data_out = FALSE;
    Call(state, [](TState& s) { jpeg_start_decompress(&s.Info); });

    try {
        if (FWholeStream) {
            ReadWholeStreamRows(Output, OutputSize);
        } else {
            ReadRows(Output, OutputSize);
        }
    } catch (...) {
        jpeg_abort_decompress(&state.Info);
        throw;
    }
    // jpeg_finish_decompress needs every row read; a buffer holding fewer rows than the image, or
    // a read that stopped early, is closed with an abort instead.
    if (state.Info.output_scanline < state.Info.output_height) {
        jpeg_abort_decompress(&state.Info);
    } else {
        Call(state, [](TState& s) { jpeg_finish_decompress(&s.Info); });
    }
}

// Replaces the size derived from the image properties for every later Decode, until set again.
void TTIFFJPEGDecoder::SetBlockSize(std::uint32_t Width, std::uint32_t Rows, std::size_t RowBytes) {
    FBlockSizeSet = true;
    FBlockWidth = Width;
    FBlockRows = Rows;
    FRowBytes = RowBytes;
}

void TTIFFJPEGDecoder::SetBareScans(const TJPEGScanLayout& Layout) {
    FBareScans = true;
    FScanLayout = Layout;
}

std::uint32_t TTIFFJPEGDecoder::BlockWidth() const {
    return FBlockSizeSet ? FBlockWidth : FProperties.ImageWidth;
}

std::uint32_t TTIFFJPEGDecoder::BlockRows() const {
    if (FBlockSizeSet) {
        return FBlockRows;
    }
    // For example, with ImageHeight 100, RowCursor 96 and 16-row strips, the result is min(4, 16)
    // = 4 rows for the last strip.
    const std::uint32_t remaining = FProperties.ImageHeight > FProperties.RowCursor
                                        ? FProperties.ImageHeight - FProperties.RowCursor
                                        : 0;
    const std::uint32_t stripRows =
        FProperties.StripRowCounts.empty() ? remaining : FProperties.StripRowCounts[0];
    return std::min(remaining, stripRows);
}

void TTIFFJPEGDecoder::ChooseColorSpaces() {
    jpeg_decompress_struct& info = FState->Info;
    // CMYK comes out as stored, whatever an Adobe marker says of inversion
    // or YCCK: libtiff hands the samples over so, and so every libtiff-based
    // reader shows these files.
    // Old-style YCbCr comes out upsampled but unconverted: its reference
    // black and white are applied with the conversion after it.
    if ((FWholeStream || FBareScans) && FProperties.ColorModel == cmYCbCr &&
        FProperties.SampleCount == 3 && info.num_components == 3) {
        info.jpeg_color_space = JCS_YCbCr;
        info.out_color_space = JCS_YCbCr;
        return;
    }
    if (FWholeStream) {
        // The stream's own markers tell its colour space.
        info.out_color_space = info.num_components == 1   ? JCS_GRAYSCALE
                               : info.num_components == 4 ? JCS_CMYK
                                                          : JCS_EXT_BGR;
        if (info.num_components == 4) {
            info.jpeg_color_space = JCS_CMYK;
        }
        return;
    }
    if (info.num_components == 1) {
        // Gray, or one plane of planar data.
        info.jpeg_color_space = JCS_GRAYSCALE;
        info.out_color_space = JCS_GRAYSCALE;
        return;
    }
    switch (FProperties.ColorModel) {
        case cmYCbCr:
            info.jpeg_color_space = JCS_YCbCr;
            info.out_color_space = JCS_EXT_BGR;
            break;
        case cmCMYK:
            info.jpeg_color_space = JCS_CMYK;
            info.out_color_space = JCS_CMYK;
            break;
        case cmRGB:
        case cmRGBA:
            // The samples are RGB already: only their order changes.
            info.jpeg_color_space = JCS_RGB;
            info.out_color_space = JCS_EXT_BGR;
            break;
        default:
            info.jpeg_color_space = JCS_UNKNOWN;
            info.out_color_space = JCS_EXT_BGR;
            break;
    }
}

void TTIFFJPEGDecoder::CheckStrip() {
    const jpeg_decompress_struct& info = FState->Info;
    if (FWholeStream) {
        if (info.data_precision != 8) {
            RaiseDecoderError(kMsgImproperJPEGPrecision);
        }
        return;
    }
    // The JPEG frame must be exactly the strip or tile size; for example, a 256 x 16 block needs a
    // frame of 256 x 16.
    if (info.image_width != BlockWidth() || info.image_height != BlockRows()) {
        RaiseDecoderError(kMsgImproperJPEGSize);
    }
    // Planar layout 1 keeps all samples in one block. Other layouts carry a single component per
    // block.
    const bool interleaved = FProperties.PlanarLayout == 1;
    if (info.num_components != (interleaved ? int(FProperties.SampleCount) : 1)) {
        RaiseDecoderError(kMsgImproperJPEGComponents);
    }
    if (info.data_precision != int(FProperties.SampleBits)) {
        RaiseDecoderError(kMsgImproperJPEGPrecision);
    }
    const jpeg_component_info* components = info.comp_info;
    // A lone component's sampling factors change nothing.
    const bool firstMatches =
        info.num_components == 1 ||
        (interleaved ? components[0].h_samp_factor == FHorizontalSubsampling &&
                           components[0].v_samp_factor == FVerticalSubsampling
                     : components[0].h_samp_factor == 1 && components[0].v_samp_factor == 1);
    if (!firstMatches) {
        RaiseDecoderError(kMsgImproperJPEGSampling);
    }
    for (int i = 1; interleaved && i < info.num_components; ++i) {
        if (components[i].h_samp_factor != 1 || components[i].v_samp_factor != 1) {
            RaiseDecoderError(kMsgImproperJPEGSampling);
        }
    }
}

void TTIFFJPEGDecoder::ReadWholeStreamRows(std::uint8_t* Output, std::int32_t OutputSize) {
    TState& state = *FState;
    // Taken from SetBlockSize when it was called, otherwise from the image properties.
    const std::size_t rowSize = FBlockSizeSet ? FRowBytes : FProperties.RowBytes;
    const std::size_t outputSize = OutputSize > 0 ? std::size_t(OutputSize) : 0;
    if (rowSize == 0) {
        RaiseDecoderError(kMsgFractionalJPEGScanline);
    }
    // A self-contained stream's decoded row may differ in size from the TIFF row. Each row is
    // decoded into a separate line and only the shorter length is copied. For example, 100 pixels
    // of 3 components give 300 bytes; with a row size of 400, the last 100 bytes of each row keep
    // what they held.
    const std::size_t decoded =
        std::size_t(state.Info.output_width) * std::size_t(state.Info.output_components);
    std::vector<JSAMPLE> line(decoded);
    // A partial row at the end of the output is left untouched.
    const std::size_t rows = outputSize / rowSize;
    for (std::size_t row = 0; row < rows; ++row) {
        JSAMPROW target = line.data();
        JDIMENSION delivered = 0;
        if (!Protected(state, [&state, &target, &delivered] {
                delivered = jpeg_read_scanlines(&state.Info, &target, 1);
            })) {
            RaiseJPEGError(state);
        }
        // A row that is not delivered ends the loop, and Decode then aborts the image because not
        // all rows were read.
        if (delivered != 1) {
            break;
        }
        std::memcpy(Output + row * rowSize, line.data(), std::min(decoded, rowSize));
    }
}

void TTIFFJPEGDecoder::ReadRows(std::uint8_t* Output, std::int32_t OutputSize) {
    TState& state = *FState;
    const std::size_t rowSize = FBlockSizeSet ? FRowBytes : FProperties.RowBytes;
    const std::size_t outputSize = OutputSize > 0 ? std::size_t(OutputSize) : 0;
    // The output must hold whole rows. For example, 1000 bytes with 300-byte rows is refused.
    if (rowSize == 0 || outputSize % rowSize != 0) {
        RaiseDecoderError(kMsgFractionalJPEGScanline);
    }
    // libjpeg writes whole decoded rows; a row of the strip buffer must hold
    // one, or the last row would spill past the buffer.
    if (std::size_t(state.Info.output_width) * std::size_t(state.Info.output_components) !=
        rowSize) {
        RaiseDecoderError(kMsgImproperJPEGComponents);
    }
    // If the buffer has more rows than the image, the read after the image's last row delivers
    // none and the loop stops.
    const std::size_t rows = outputSize / rowSize;
    for (std::size_t row = 0; row < rows; ++row) {
        JSAMPROW target = Output + row * rowSize;
        JDIMENSION delivered = 0;
        if (!Protected(state, [&state, &target, &delivered] {
                delivered = jpeg_read_scanlines(&state.Info, &target, 1);
            })) {
            RaiseJPEGError(state);
        }
        if (delivered != 1) {
            break;
        }
    }
}

}  // namespace corvala
