#pragma once

#include <exception>
#include <string>

namespace corvala {

// Root of every error Corvala raises itself. Each class carries only its
// message text; ClassName() lets tools report which kind of error it was.
class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    virtual const char* ClassName() const noexcept { return "Exception"; }

  private:
    std::string message_;
};

#define CORVALA_EXCEPTION_CLASS(Name, Base)                               \
    class Name : public Base {                                            \
      public:                                                             \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    }

// An image file that cannot be read.
CORVALA_EXCEPTION_CLASS(EInvalidGraphic, Exception);
// A picture larger than a bitmap may be (see TBitmap::CheckSize).
CORVALA_EXCEPTION_CLASS(ETooLargeGraphic, EInvalidGraphic);
// The color manager was set up for a conversion it cannot make.
CORVALA_EXCEPTION_CLASS(EColorConversionError, Exception);
// A decoder met data it cannot decompress.
CORVALA_EXCEPTION_CLASS(EGraphicCompression, Exception);
// Stream failures: opening, reading past the end, seeking to nowhere.
CORVALA_EXCEPTION_CLASS(EStreamError, Exception);
CORVALA_EXCEPTION_CLASS(EFOpenError, EStreamError);
CORVALA_EXCEPTION_CLASS(EReadError, EStreamError);

#undef CORVALA_EXCEPTION_CLASS

// A file that is sound but uses something Corvala cannot show (a sample
// depth, a compression scheme). Feature() names it briefly for the cell's
// placeholder: "12-bit JPEG", "JBIG compression".
class EUnsupportedGraphic : public EInvalidGraphic {
  public:
    EUnsupportedGraphic(std::string message, std::string feature)
        : EInvalidGraphic(std::move(message)), feature_(std::move(feature)) {}
    const char* ClassName() const noexcept override { return "EUnsupportedGraphic"; }
    const std::string& Feature() const noexcept { return feature_; }

  private:
    std::string feature_;
};

}  // namespace corvala
