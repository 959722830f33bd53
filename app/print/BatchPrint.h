#pragma once

#include <QTextStream>
#include <optional>

#include "app/print/CommandLine.h"

namespace corvala {

// Builds the archive of options.Folder and prints it into options.OutputFile
// or on options.Printer with the Print button's own printing, without
// showing a window. Progress and errors go to err. Returns the exit status:
// 0 printed, 1 the folder could not be read, the PDF could not be written or
// the printer did not take the job. Needs a QGuiApplication.
int RunBatchPrint(const TBatchOptions& options, QTextStream& err);

// Writes the names of the printers, the default one first, one a line; 1
// with the reason on err when the print service is not running.
int ListPrinters(QTextStream& out, QTextStream& err);

// The usage text with the typeface the sheets would really be drawn in where
// the default one is not installed. Needs a QGuiApplication.
QString UsageTextHere(const QString& programName);

// The command line of the program: answers --help, --version, usage errors
// and the batch mode, and returns their exit status; nullopt when the
// windows are to start.
std::optional<int> RunCommandLine(int argc, char** argv);

}  // namespace corvala
