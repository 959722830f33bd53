/*
 * Builds the byte streams that a baseline JPEG decoder needs from separately stored parts. One is
 * a tables-only stream of quantization and Huffman segments between SOI and EOI; the other is a
 * header of SOI, frame, optional restart-interval and scan segments for 8-bit samples. Every
 * segment goes through PutSegment, which writes the marker and a big-endian length.
 * JPEGRestartInterval walks a stream's segments to read back its restart interval. The builders
 * return false, rather than throwing, on input they cannot express.
 */
#include "imaging/codecs/JPEGScanFrame.h"

#include <numeric>

namespace corvala {

namespace {

constexpr std::uint8_t Marker = 0xFF;
constexpr std::uint8_t StartOfImage = 0xD8;
constexpr std::uint8_t EndOfImage = 0xD9;
constexpr std::uint8_t DefineQuantTable = 0xDB;
constexpr std::uint8_t DefineHuffmanTable = 0xC4;
constexpr std::uint8_t BaselineFrame = 0xC0;
constexpr std::uint8_t DefineRestartInterval = 0xDD;
constexpr std::uint8_t StartOfScan = 0xDA;

constexpr std::size_t MaxHuffmanValues = 256;

// Big-endian: 0x1234 is written as 0x12, 0x34, and bits above 16 are dropped.
void PutWord(std::vector<std::uint8_t>& Out, std::size_t Value) {
    Out.push_back(std::uint8_t(Value >> 8));
    Out.push_back(std::uint8_t(Value));
}

// A marker and its segment length (which counts itself).
void PutSegment(std::vector<std::uint8_t>& Out, std::uint8_t Code, std::size_t PayloadSize) {
    Out.push_back(Marker);
    Out.push_back(Code);
    // The length counts its own two bytes, so a restart-interval segment with a 2-byte payload
    // gets length 4.
    PutWord(Out, PayloadSize + 2);
}

bool PutHuffmanTable(std::vector<std::uint8_t>& Out, const TJPEGTableBytes& Table,
                     std::uint8_t ClassAndNumber) {
    // The table must hold the code counts and then as many values as those counts add up to; any
    // bytes beyond that are not written.
    if (Table.size() < JPEGHuffmanCounts) {
        return false;
    }
    const std::size_t values = JPEGHuffmanValueCount(
        std::span<const std::uint8_t, JPEGHuffmanCounts>(Table.data(), JPEGHuffmanCounts));
    if (values > MaxHuffmanValues || Table.size() < JPEGHuffmanCounts + values) {
        return false;
    }
    PutSegment(Out, DefineHuffmanTable, 1 + JPEGHuffmanCounts + values);
    // The class goes in the high nibble (0 for DC, 1 for AC) and the table number in the low one.
    Out.push_back(ClassAndNumber);
    Out.insert(Out.end(), Table.begin(),
               Table.begin() + std::ptrdiff_t(JPEGHuffmanCounts + values));
    return true;
}

}  // namespace

std::size_t JPEGHuffmanValueCount(std::span<const std::uint8_t, JPEGHuffmanCounts> Counts) {
    return std::accumulate(Counts.begin(), Counts.end(), std::size_t(0));
}

bool BuildJPEGTablesStream(std::span<const TJPEGTableBytes> QuantTables,
                           std::span<const TJPEGTableBytes> DCTables,
                           std::span<const TJPEGTableBytes> ACTables,
                           std::vector<std::uint8_t>& Stream) {
    // This check fails before Stream is touched; a later failure leaves Stream holding the
    // segments written so far.
    if (QuantTables.size() > MaxJPEGTables || DCTables.size() > MaxJPEGTables ||
        ACTables.size() > MaxJPEGTables) {
        return false;
    }
    Stream = {Marker, StartOfImage};
    for (std::size_t i = 0; i < QuantTables.size(); ++i) {
        if (QuantTables[i].size() < JPEGQuantValues) {
            return false;
        }
        // Each quantization segment carries one table: a precision-and-number byte, then the
        // table's first JPEGQuantValues bytes.
        PutSegment(Stream, DefineQuantTable, 1 + JPEGQuantValues);
        Stream.push_back(std::uint8_t(i));  // 8-bit values, table i
        Stream.insert(Stream.end(), QuantTables[i].begin(),
                      QuantTables[i].begin() + std::ptrdiff_t(JPEGQuantValues));
    }
    for (std::size_t i = 0; i < DCTables.size(); ++i) {
        if (!PutHuffmanTable(Stream, DCTables[i], std::uint8_t(i))) {
            return false;
        }
    }
    for (std::size_t i = 0; i < ACTables.size(); ++i) {
        if (!PutHuffmanTable(Stream, ACTables[i], std::uint8_t(0x10 | i))) {
            return false;
        }
    }
    Stream.push_back(Marker);
    Stream.push_back(EndOfImage);
    return true;
}

bool BuildJPEGScanHeader(const TJPEGScanLayout& Layout, std::uint32_t Width, std::uint32_t Rows,
                         std::vector<std::uint8_t>& Header) {
    const std::uint32_t components = Layout.Components;
    if (components == 0 || components > MaxJPEGScanComponents || Width == 0 || Width > 0xFFFF ||
        Rows == 0 || Rows > 0xFFFF || Layout.RestartInterval > 0xFFFF ||
        Layout.HorizontalSampling - 1 > 3 || Layout.VerticalSampling - 1 > 3) {
        return false;
    }
    Header = {Marker, StartOfImage};
    // The payload is precision, rows, width and component count (6 bytes) plus 3 bytes per
    // component, so 3 components give 15 and a length of 17.
    PutSegment(Header, BaselineFrame, 6 + 3 * components);
    Header.push_back(8);  // bits per sample
    PutWord(Header, Rows);
    PutWord(Header, Width);
    Header.push_back(std::uint8_t(components));
    for (std::uint32_t i = 0; i < components; ++i) {
        // Only the first component of a multi-component image gets the layout's sampling factors;
        // every other component, including a lone one, is written as 1x1.
        const bool first = i == 0 && components > 1;
        Header.push_back(std::uint8_t(i + 1));
        Header.push_back(
            first ? std::uint8_t(Layout.HorizontalSampling << 4 | Layout.VerticalSampling)
                  : std::uint8_t(0x11));
        Header.push_back(Layout.QuantTable[i]);
    }
    // A zero interval means no restart markers, so the segment is left out.
    if (Layout.RestartInterval != 0) {
        PutSegment(Header, DefineRestartInterval, 2);
        PutWord(Header, Layout.RestartInterval);
    }
    // The payload is the count, two bytes per component and three closing bytes, so 3 components
    // give 10. No EOI follows, because the entropy-coded data comes next.
    PutSegment(Header, StartOfScan, 1 + 2 * components + 3);
    Header.push_back(std::uint8_t(components));
    for (std::uint32_t i = 0; i < components; ++i) {
        Header.push_back(std::uint8_t(i + 1));
        Header.push_back(std::uint8_t(Layout.DCTable[i] << 4 | Layout.ACTable[i]));
    }
    Header.push_back(0);   // spectral selection start
    Header.push_back(63);  // spectral selection end
    Header.push_back(0);   // successive approximation
    return true;
}

std::uint32_t JPEGRestartInterval(std::span<const std::uint8_t> Stream) {
    // SOI is assumed at offset 0, not checked.
    std::size_t at = 2;  // past SOI
    while (at + 4 <= Stream.size()) {
        if (Stream[at] != 0xFF) {
            return 0;
        }
        const std::uint8_t marker = Stream[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        // A restart interval must be defined before the scan, so reaching SOS means there is none.
        if (marker == StartOfScan) {
            return 0;
        }
        const std::size_t length = std::size_t(Stream[at + 2]) << 8 | Stream[at + 3];
        // For example, FF DD 00 04 00 10 gives an interval of 16.
        if (marker == DefineRestartInterval && length == 4 && at + 6 <= Stream.size()) {
            return std::uint32_t(Stream[at + 4]) << 8 | Stream[at + 5];
        }
        // A length under 2 would not move the walk past this marker, so the walk stops here.
        if (length < 2) {
            return 0;
        }
        at += 2 + length;
    }
    return 0;
}

}  // namespace corvala
