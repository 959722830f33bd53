/*
 * Checks ParseCommandLine, which turns an argument list into a TCommandLine whose Kind chooses the
 * windows, a batch print, a printer listing, help, the version or a usage error, with the batch
 * settings in Batch and a message in Error. The tests cover the defaults, both value spellings
 * (--opt value and --opt=value), the --NAME/--no-NAME pairs, range limits, the caption and sort
 * lists, the font fallback note in UsageText, and the built program's --version and --help output
 * through RunCorvala.
 */
#include "app/print/CommandLine.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include "PrintTestSupport.h"
#include "app/print/FontFallback.h"

namespace corvala {
namespace {

// Splits a line on spaces and drops empty pieces; an argument containing a space cannot be written
// this way, so tests that need one build the list by hand.
QStringList Args(const char* line) {
    return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
}

TEST(CommandLineTest, NoArgumentsOrToolkitOptionsStartTheWindows) {
    EXPECT_EQ(ParseCommandLine({}).Kind, TCommandKind::ckWindows);
    // Options meant for the toolkit, such as -platform and -style, are not usage errors and leave
    // the windows to start.
    EXPECT_EQ(ParseCommandLine(Args("-platform xcb")).Kind, TCommandKind::ckWindows);
    EXPECT_EQ(ParseCommandLine(Args("-style fusion")).Kind, TCommandKind::ckWindows);
}

TEST(CommandLineTest, AFolderAloneOpensTheWindowsOnIt) {
    const TCommandLine command = ParseCommandLine(Args("/photos/Summer"));
    EXPECT_EQ(command.Kind, TCommandKind::ckWindows);
    EXPECT_EQ(command.Folder, QStringLiteral("/photos/Summer"));
    // After --, a word starting with a dash is taken as the folder.
    EXPECT_EQ(ParseCommandLine(Args("-- -odd")).Folder, QStringLiteral("-odd"));
    EXPECT_EQ(ParseCommandLine({}).Folder, QString());
}

TEST(CommandLineTest, PrinterCopiesAndListPrinters) {
    const TCommandLine command = ParseCommandLine(Args("--printer Office --copies 3 /photos"));
    ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << command.Error.toStdString();
    EXPECT_EQ(command.Batch.Printer, QStringLiteral("Office"));
    // Printing to a printer leaves OutputFile empty; giving both destinations is a usage error, as
    // UsageErrors checks.
    EXPECT_TRUE(command.Batch.OutputFile.isEmpty());
    EXPECT_EQ(command.Batch.Copies, 3);
    // Copies is 1 when not given.
    EXPECT_EQ(ParseCommandLine(Args("--print-to-pdf a.pdf f")).Batch.Copies, 1);
    EXPECT_EQ(ParseCommandLine(Args("--list-printers")).Kind, TCommandKind::ckListPrinters);
}

TEST(CommandLineTest, HelpAndVersion) {
    EXPECT_EQ(ParseCommandLine(Args("--help")).Kind, TCommandKind::ckHelp);
    EXPECT_EQ(ParseCommandLine(Args("-h")).Kind, TCommandKind::ckHelp);
    // --help wins over a batch command given with it.
    EXPECT_EQ(ParseCommandLine(Args("--print-to-pdf a.pdf --help")).Kind, TCommandKind::ckHelp);
    EXPECT_EQ(ParseCommandLine(Args("--version")).Kind, TCommandKind::ckVersion);
    EXPECT_TRUE(UsageText(QStringLiteral("corvala")).contains(QStringLiteral("--print-to-pdf")));
}

TEST(CommandLineTest, TheProgramTellsItsVersion) {
    const testing::TProgramRun run = testing::RunCorvala({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The program prints its name, the version and a newline on standard output, with exit status
    // 0.
    EXPECT_EQ(run.out, QStringLiteral("corvala " CORVALA_VERSION "\n"));
    EXPECT_EQ(QStringLiteral(CORVALA_VERSION), QStringLiteral("0.1.0"));
}

// The help names the typeface the pages are really drawn in.
TEST(CommandLineTest, TheHelpNamesTheFontUsedInsteadOfAMissingDefault) {
    const QString note = FontFallbackNote(QStringLiteral("Tahoma"));
    // QFontInfo reports the family Qt actually matched for the request, which is what the pages
    // are drawn in.
    const QString drawnIn = QFontInfo(QFont(QStringLiteral("Tahoma"))).family();
    if (drawnIn == QStringLiteral("Tahoma")) {
        EXPECT_EQ(note, QString());
    } else {
        EXPECT_EQ(note, QStringLiteral("not installed here, %1 is used instead").arg(drawnIn));
    }
    // An installed family needs no note; an unknown one names the fallback.
    const QString installed = QFontDatabase::families().value(0);
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_EQ(FontFallbackNote(installed), QString()) << installed.toStdString();
    EXPECT_TRUE(FontFallbackNote(QStringLiteral("No Such Face 4711"))
                    .startsWith(QStringLiteral("not installed here, ")));

    const QString help = UsageText(QStringLiteral("corvala"), QStringLiteral("the note"));
    // With a note, the default's parenthesis wraps onto a continuation line indented 22 spaces to
    // the description column; without one it closes on the same line.
    EXPECT_TRUE(help.contains(QStringLiteral("(default Tahoma;\n                      the note)")))
        << help.toStdString();
    EXPECT_TRUE(UsageText(QStringLiteral("corvala"))
                    .contains(QStringLiteral("typeface of the text (default Tahoma)\n")));

    const testing::TProgramRun run = testing::RunCorvala({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The help the program prints must equal UsageText with the note computed here, so the program
    // works out the note for Tahoma the same way.
    EXPECT_EQ(run.out, UsageText(QStringLiteral("corvala"), note));
}

// The batch defaults must match what the windows start with. Title stays unset, which differs from
// the empty title that --title= gives.
TEST(CommandLineTest, DefaultsAreTheWindowsStartingValues) {
    const TCommandLine command = ParseCommandLine(Args("--print-to-pdf out.pdf /photos"));
    ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << command.Error.toStdString();
    const TBatchOptions& batch = command.Batch;
    EXPECT_EQ(batch.OutputFile, QStringLiteral("out.pdf"));
    EXPECT_EQ(batch.Folder, QStringLiteral("/photos"));
    EXPECT_FALSE(batch.Title.has_value());
    EXPECT_EQ(batch.Rows, 10);
    EXPECT_EQ(batch.Columns, 6);
    EXPECT_EQ(batch.FontName, QStringLiteral("Tahoma"));
    EXPECT_FALSE(batch.PrintFacing);
    EXPECT_TRUE(batch.PrintPageNum);
    EXPECT_TRUE(batch.TurnUpright);
    EXPECT_TRUE(batch.Paper.isEmpty());
    EXPECT_FALSE(batch.Landscape);
    EXPECT_EQ(batch.FromPage, 0);
    EXPECT_FALSE(batch.FolderPages);
    EXPECT_TRUE(batch.MarkContinued);
    EXPECT_EQ(batch.Captions, TCaptionOptions());
    EXPECT_EQ(batch.Order, TFileOrder::Name);
    EXPECT_EQ(batch.PdfDpi, 300);
}

TEST(CommandLineTest, CaptionLinesAndOrder) {
    // CaptionListText writes the lines in a fixed order of its own, not as given:
    // "exposure,dimensions,size" comes back as "size,dimensions,exposure". With no --caption the
    // list is name alone; "date" sorts by DateTaken and "mtime" by Modified.
    const struct {
        const char* line;
        const char* captions;  // as CaptionListText writes them
        TFileOrder order;
    } cases[] = {
        {"--caption name,date --sort date", "name,date", TFileOrder::DateTaken},
        {"--caption=datetime,camera --sort=mtime", "datetime,camera", TFileOrder::Modified},
        {"--caption exposure,dimensions,size --sort name", "size,dimensions,exposure",
         TFileOrder::Name},
        {"--sort date", "name", TFileOrder::DateTaken},
    };
    for (const auto& c : cases) {
        const TCommandLine command =
            ParseCommandLine(Args(c.line) + QStringList{"--print-to-pdf", "out.pdf", "/photos"});
        ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << c.line;
        EXPECT_EQ(CaptionListText(command.Batch.Captions), QString::fromUtf8(c.captions)) << c.line;
        EXPECT_EQ(command.Batch.Order, c.order) << c.line;
    }
}

// An unknown item, an empty item between commas, an empty value after =, and an unknown sort key
// each give a usage error whose message names the problem; a --sort with no value at the end is
// one too.
TEST(CommandLineTest, UnknownCaptionLinesAndOrdersAreNamed) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"--caption name,iso", "unknown caption line \"iso\""},
        {"--caption name,,date", "--caption needs a list"},
        {"--caption=", "--caption needs a list"},
        {"--sort size", "--sort must be name, date or mtime, not \"size\""},
        {"--sort=", "--sort must be name, date or mtime"},
    };
    for (const auto& c : cases) {
        const TCommandLine command =
            ParseCommandLine(Args(c.line) + QStringList{"--print-to-pdf", "out.pdf", "/photos"});
        ASSERT_EQ(command.Kind, TCommandKind::ckUsageError) << c.line;
        EXPECT_TRUE(command.Error.contains(QString::fromUtf8(c.error)))
            << c.line << ": " << command.Error.toStdString();
    }
    EXPECT_EQ(ParseCommandLine(Args("--print-to-pdf out.pdf /photos --sort")).Kind,
              TCommandKind::ckUsageError);
}

// --dpi may come before or after --print-to-pdf; 72 and 1200 are accepted, while UsageErrors
// rejects 71 and 1201.
TEST(CommandLineTest, TheThumbnailsResolutionOfAPdfFile) {
    const struct {
        const char* line;
        int dpi;
    } cases[] = {
        {"--print-to-pdf a.pdf --dpi 150 f", 150},
        {"--print-to-pdf a.pdf --dpi=72 f", 72},
        {"--dpi 1200 --print-to-pdf a.pdf f", 1200},
    };
    for (const auto& c : cases) {
        const TCommandLine command = ParseCommandLine(Args(c.line));
        ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << c.line;
        EXPECT_EQ(command.Batch.PdfDpi, c.dpi) << c.line;
    }
}

// Every switch has both forms, so the command line can undo what a job set;
// the last one given counts.
TEST(CommandLineTest, EverySwitchHasBothForms) {
    struct Case {
        const char* name;
        // Points at the bool field each switch controls, read as on.Batch.*c.field.
        bool TBatchOptions::*field;
        bool on;  // what --NAME sets
    };
    // keep-orientation is the one switch that clears its field: --keep-orientation turns
    // TurnUpright off.
    const Case cases[] = {
        {"facing", &TBatchOptions::PrintFacing, true},
        {"page-numbers", &TBatchOptions::PrintPageNum, true},
        {"landscape", &TBatchOptions::Landscape, true},
        {"keep-orientation", &TBatchOptions::TurnUpright, false},
        {"colour-management", &TBatchOptions::ColourManaged, true},
        {"folder-pages", &TBatchOptions::FolderPages, true},
        {"continued", &TBatchOptions::MarkContinued, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString yes = QStringLiteral("--") + QString::fromUtf8(c.name);
        const QString no = QStringLiteral("--no-") + QString::fromUtf8(c.name);
        const QStringList base = {QStringLiteral("--print-to-pdf=a.pdf"), QStringLiteral("f")};
        // QStringList(base) copies base, so each parse starts from the same two arguments;
        // --no-NAME followed by --NAME must leave the --NAME value, since the last one given
        // counts.
        const TCommandLine on = ParseCommandLine(QStringList(base) << no << yes);
        ASSERT_EQ(on.Kind, TCommandKind::ckBatchPrint) << on.Error.toStdString();
        EXPECT_EQ(on.Batch.*c.field, c.on);
        const TCommandLine off = ParseCommandLine(QStringList(base) << yes << no);
        ASSERT_EQ(off.Kind, TCommandKind::ckBatchPrint) << off.Error.toStdString();
        EXPECT_EQ(off.Batch.*c.field, !c.on);
        // Switches take no value, so --NAME=yes is a usage error.
        EXPECT_EQ(ParseCommandLine(QStringList(base) << yes + QStringLiteral("=yes")).Kind,
                  TCommandKind::ckUsageError);
    }
    // --folder and --columns are longer spellings of the folder argument and of --cols.
    EXPECT_EQ(ParseCommandLine(Args("--print-to-pdf a.pdf --folder f")).Batch.Folder,
              QStringLiteral("f"));
    EXPECT_EQ(ParseCommandLine(Args("--print-to-pdf a.pdf --columns 4 f")).Batch.Columns, 4);
    const QString help = UsageText(QStringLiteral("corvala"));
    for (const char* option :
         {"--job FILE", "--folder-pages", "--no-continued", "--folder FOLDER"}) {
        EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    }
}

TEST(CommandLineTest, ReadsEveryOption) {
    // Options may come in any order, with the folder before --print-to-pdf=; --rows=3 and --cols
    // 30 show both value forms, and 30 columns is accepted.
    const TCommandLine command = ParseCommandLine(
        {QStringLiteral("--title"), QStringLiteral("Summer 2003"), QStringLiteral("--rows=3"),
         QStringLiteral("--cols"), QStringLiteral("30"), QStringLiteral("--font"),
         QStringLiteral("DejaVu Serif"), QStringLiteral("--facing"),
         QStringLiteral("--no-page-numbers"), QStringLiteral("--paper"), QStringLiteral("letter"),
         QStringLiteral("--landscape"), QStringLiteral("--pages"), QStringLiteral("2-4"),
         QStringLiteral("--keep-orientation"), QStringLiteral("Photos/2003"),
         QStringLiteral("--print-to-pdf=sheets.pdf")});
    ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << command.Error.toStdString();
    const TBatchOptions& batch = command.Batch;
    EXPECT_EQ(batch.Title, QStringLiteral("Summer 2003"));
    EXPECT_EQ(batch.Rows, 3);
    EXPECT_EQ(batch.Columns, 30);
    EXPECT_EQ(batch.FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(batch.PrintFacing);
    EXPECT_FALSE(batch.PrintPageNum);
    // The paper name keeps the case it was typed in.
    EXPECT_EQ(batch.Paper, QStringLiteral("letter"));
    EXPECT_TRUE(batch.Landscape);
    EXPECT_FALSE(batch.TurnUpright);
    EXPECT_EQ(batch.FromPage, 2);
    EXPECT_EQ(batch.ToPage, 4);
    EXPECT_EQ(batch.Folder, QStringLiteral("Photos/2003"));
    EXPECT_EQ(batch.OutputFile, QStringLiteral("sheets.pdf"));
}

TEST(CommandLineTest, AnEmptyTitleAndOddNamesAreKept) {
    const TCommandLine command =
        ParseCommandLine({QStringLiteral("--print-to-pdf"), QStringLiteral("a.pdf"),
                          QStringLiteral("--title="), QStringLiteral("--"), QStringLiteral("-x")});
    ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << command.Error.toStdString();
    // --title= gives a title that is set but empty, unlike the unset default.
    EXPECT_EQ(command.Batch.Title, QString());
    EXPECT_EQ(command.Batch.Folder, QStringLiteral("-x"));
    // A single page number sets ToPage to that page.
    EXPECT_EQ(ParseCommandLine(Args("--print-to-pdf a.pdf --pages 5 f")).Batch.ToPage, 5);
}

TEST(CommandLineTest, UsageErrors) {
    // Among them: a second folder; a missing output name or folder; rows of 0 or 31 and columns of
    // 31 or −1; a page range that is reversed, starts at 0 or has three parts; an unknown paper or
    // option; a value on a switch; an option with no value at the end; batch options without any
    // destination; --printer together with --print-to-pdf; copies of 0 or 1000; --list-printers
    // with anything else; and a --dpi that is out of range, empty, missing or given with
    // --printer.
    const char* const lines[] = {
        "one two",
        "--print-to-pdf",
        "--print-to-pdf a.pdf",
        "--print-to-pdf a.pdf one two",
        "--print-to-pdf a.pdf --rows 0 f",
        "--print-to-pdf a.pdf --rows 31 f",
        "--print-to-pdf a.pdf --cols 31 f",
        "--print-to-pdf a.pdf --cols -1 f",
        "--print-to-pdf a.pdf --rows ten f",
        "--print-to-pdf a.pdf --pages 5-3 f",
        "--print-to-pdf a.pdf --pages 0-3 f",
        "--print-to-pdf a.pdf --pages 1-2-3 f",
        "--print-to-pdf a.pdf --pages x f",
        "--print-to-pdf a.pdf --paper Napkin f",
        "--print-to-pdf a.pdf --frobnicate f",
        "--print-to-pdf a.pdf --facing=yes f",
        "--print-to-pdf a.pdf f --rows",
        "--rows 3 f",
        "--copies 2 f",
        "--printer",
        "--printer Office",
        "--printer Office --print-to-pdf a.pdf f",
        "--printer Office --copies 0 f",
        "--printer Office --copies 1000 f",
        "--printer Office --copies two f",
        "--list-printers f",
        "--list-printers --printer Office f",
        "--print-to-pdf a.pdf --dpi 71 f",
        "--print-to-pdf a.pdf --dpi 1201 f",
        "--print-to-pdf a.pdf --dpi high f",
        "--print-to-pdf a.pdf --dpi= f",
        "--print-to-pdf a.pdf f --dpi",
        "--printer Office --dpi 300 f",
    };
    for (const char* line : lines) {
        const TCommandLine command = ParseCommandLine(Args(line));
        EXPECT_EQ(command.Kind, TCommandKind::ckUsageError) << line;
        // Every usage error carries a message to show the user.
        EXPECT_FALSE(command.Error.isEmpty()) << line;
    }
}

}  // namespace
}  // namespace corvala
