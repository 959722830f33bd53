#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/ReaderFactory.h"

namespace corvala {

// Exit codes of corvala-decode.
constexpr int kExitSuccess = 0;
constexpr int kExitLoadFailed = 1;
constexpr int kExitUsage = 2;

extern const char kDecodeUsage[];

struct TDecodeOptions {
    bool help = false;                      // --help: the usage on standard output, nothing else
    bool version = false;                   // --version
    bool info = false;                      // print the properties, write no image
    std::optional<TReaderKind> forcedKind;  // --reader, else by content and extension
    bool colourManaged = true;              // off: --no-colour-management
    std::string input;
    std::string output;  // PAM file; empty with --info
};

// The arguments after the program name; nullopt on a usage error, with a
// reason in error.
std::optional<TDecodeOptions> ParseDecodeArguments(const std::vector<std::string>& args,
                                                   std::string& error);

// Kind names of --reader: png, tiff, psd, jpeg, bmp.
std::optional<TReaderKind> ReaderKindForName(const std::string& name);

// Runs the tool: "Name: value" lines of --info go to out, failures to err as
// one line "ClassName: message". Returns the exit code.
int RunDecodeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace corvala
