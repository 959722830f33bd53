#pragma once

namespace corvala {

// Pixels an inch of the thumbnails in a PDF file: fine enough for a print on
// a photo printer, and a page of photographs stays well under a megabyte.
// Printers get their own resolution.
constexpr int kDefaultPdfDpi = 300;
constexpr int kMinPdfDpi = 72;
constexpr int kMaxPdfDpi = 1200;

}  // namespace corvala
