#pragma once

#include <QString>
#include <QStringList>

#include "app/print/CommandLine.h"

namespace corvala {

// A saved job: a sheet's set-up in a small UTF-8 text file, one
// "key = value" a line, whose keys are long options of the command line:
//
//     # Corvala job
//     folder = Summer 2003
//     title = "Summer 2003, the lake"
//     rows = 8
//     landscape = yes
//
// Blank lines and lines starting with '#' are passed over. A value may be
// put in double quotes, which keep its outer spaces and an empty value and
// take \" \\ and \n. Switches take yes or no (true/false, on/off, 1/0).
// A relative folder is taken from the job file's own folder. Nothing in a
// job is ever run: values only become options, and paths stay paths.

// The extension of job files.
inline constexpr char kJobFileSuffix[] = "corvalajob";

// The command-line options that the lines of a job stand for, in their
// order ("--rows=8", "--landscape", "--folder=/abs/Summer 2003"); error
// names fileName and the line when a line cannot be read.
struct TJobArguments {
    QStringList Arguments;
    // Where each argument came from ("summer.corvalajob:3").
    QStringList Origins;
    QString Error;
};
TJobArguments ParseJobText(const QString& text, const QString& fileName, const QString& jobFolder);

// Reads and parses a job file; larger than kMaxJobFileBytes or not UTF-8 is
// an error.
inline constexpr qint64 kMaxJobFileBytes = 1 << 20;
TJobArguments ReadJobFile(const QString& path);

// The text of a job file for these settings: every key a job can hold, in a
// fixed order. The folder is written relative to jobFolder where it lies
// inside it, so that a job kept beside its photographs moves with them.
// Where the output goes (--print-to-pdf, --printer, --copies, --pages) is
// not part of a job.
QString JobText(const TBatchOptions& options, const QString& jobFolder);

}  // namespace corvala
