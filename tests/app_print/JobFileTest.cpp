/*
 * Tests job files, text of "key = value" lines that stand for command-line options. ParseJobText
 * turns each line into "--key=value", "--key" or "--no-key", resolves a relative folder against
 * the job's own folder, and reports a failure as "name:line: message". JobText writes settings
 * out, and ReadJobSettings must read them back unchanged. ReadJobFile must refuse files it cannot
 * take as text. ParseCommandLine must put a --job's options in place of the --job argument, so
 * options before it lose to the job and options after it win.
 */
#include "app/print/JobFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/print/CommandLine.h"

namespace corvala {
namespace {

// One table row: a label for SCOPED_TRACE, the job text, the options it must become, and the error
// ending; an empty error means the text must parse.
struct JobTextCase {
    const char* what;
    const char* text;
    QStringList arguments;  // empty with an error
    const char* error;      // the end of the error, after "job:LINE: "
};

// Every case is parsed as job "job" in folder "/jobs", so "Summer/../Summer 2003" must become
// "/jobs/Summer 2003" and "." must become "/jobs". Switch keys take yes, No, off or 1 in the cases
// and become a bare --key or --no-key, while "maybe" is refused. The keys print-to-pdf and job are
// refused because they belong only on the command line.
TEST(JobFile, LinesBecomeOptions) {
    const JobTextCase cases[] = {
        {"comments and blank lines",
         "# a job\n\n  # indented comment\nrows = 3\n\n",
         {"--rows=3"},
         ""},
        {"spaces around key and value",
         "  title   =   Summer 2003  \n",
         {"--title=Summer 2003"},
         ""},
        {"no spaces", "title=Summer", {"--title=Summer"}, ""},
        {"equals in a value", "title = a = b", {"--title=a = b"}, ""},
        {"hash in a value", "title = Roll #3", {"--title=Roll #3"}, ""},
        {"quotes keep outer spaces", "title = \"  lake \"", {"--title=  lake "}, ""},
        {"empty quotes: no title", "title = \"\"", {"--title="}, ""},
        {"escapes", R"(title = "say \"hi\"\\ \n")", {"--title=say \"hi\"\\ \n"}, ""},
        {"windows line ends", "rows = 3\r\ncolumns = 4\r\n", {"--rows=3", "--columns=4"}, ""},
        {"byte order mark", "\xEF\xBB\xBFrows = 3", {"--rows=3"}, ""},
        {"switches",
         "landscape = yes\nfacing = No\npage-numbers = off\ncontinued = 1\n",
         {"--landscape", "--no-facing", "--no-page-numbers", "--continued"},
         ""},
        {"caption and sort",
         "caption = name,date\nsort = date",
         {"--caption=name,date", "--sort=date"},
         ""},
        {"absolute folder", "folder = /photos/2003", {"--folder=/photos/2003"}, ""},
        {"relative folder", "folder = Summer/../Summer 2003", {"--folder=/jobs/Summer 2003"}, ""},
        {"folder here", "folder = .", {"--folder=/jobs"}, ""},
        {"no key", "rows 3", {}, "1: expected key = value, not \"rows 3\""},
        {"unknown key", "rows = 3\ncolour = red", {}, "2: unknown key \"colour\""},
        {"empty key", "= 3", {}, "1: unknown key \"\""},
        {"output is not a job's",
         "print-to-pdf = /tmp/x.pdf",
         {},
         "1: print-to-pdf is not part of a job; give --print-to-pdf on the command line"},
        {"no jobs in jobs",
         "job = other.corvalajob",
         {},
         "1: job is not part of a job; give --job on the command line"},
        {"bad switch", "\nlandscape = maybe", {}, "2: landscape must be yes or no, not \"maybe\""},
        {"open quote", "title = \"Summer", {}, "1: the closing quote is missing"},
        {"text after quotes", "title = \"Summer\" 2003", {}, "1: text after the closing quote"},
        {"unknown escape", R"(title = "a\qb")", {}, "1: unknown escape \\q in quotes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TJobArguments job =
            ParseJobText(QString::fromUtf8(c.text), QStringLiteral("job"), QStringLiteral("/jobs"));
        EXPECT_EQ(job.Arguments, c.arguments);
        // A case that should succeed must leave Error empty and give one Origins entry for each
        // produced argument, which the size check enforces.
        if (*c.error == '\0') {
            EXPECT_EQ(job.Error, QString());
            EXPECT_EQ(job.Origins.size(), job.Arguments.size());
        } else {
            // The expected error is built from the name "job", a colon, and the table's text,
            // which starts with the line number.
            EXPECT_EQ(job.Error, QStringLiteral("job:") + QString::fromUtf8(c.error));
        }
    }
}

// What Save Job writes reads back as the same settings, whatever the text.
TEST(JobFile, SavedSettingsReadBackTheSame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is made inside the temporary directory, so the job written there can name it
    // relative to its own folder.
    QDir().mkpath(dir.filePath(QStringLiteral("Photos/Summer 2003")));
    TBatchOptions saved;
    saved.Folder = dir.filePath(QStringLiteral("Photos/Summer 2003"));
    // The title has outer spaces, double quotes, a hash, a backslash, non-ASCII letters and a
    // newline, and each of these must be quoted or escaped to survive the text.
    saved.Title = QStringLiteral("  \"Lake\" #3 \\ ünïcödé\nsecond line ");
    saved.Rows = 7;
    saved.Columns = 30;
    saved.FontName = QStringLiteral("DejaVu Serif");
    saved.Paper = QStringLiteral("Letter");
    saved.Landscape = true;
    saved.PrintFacing = true;
    saved.PrintPageNum = false;
    saved.TurnUpright = false;
    saved.ColourManaged = false;
    saved.FolderPages = true;
    saved.MarkContinued = false;
    QString unknown;
    // ParseCaptionList reports names it does not know through unknown; its result is dereferenced
    // at once, so this list must parse.
    saved.Captions = *ParseCaptionList(QStringLiteral("name,datetime,camera"), unknown);
    saved.Order = TFileOrder::DateTaken;
    saved.PdfDpi = 150;

    const QString text = JobText(saved, dir.path());
    // Inside the job's folder the folder is written relative to it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nfolder = Photos/Summer 2003\n")))
        << text.toStdString();
    const QString path = dir.filePath(QStringLiteral("summer.corvalajob"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    // ReadJobSettings resolves the written relative folder against the file's directory, so
    // o.Folder must equal the absolute saved.Folder again.
    const TJobSettings read = ReadJobSettings(path);
    ASSERT_EQ(read.Error, QString());
    const TBatchOptions& o = read.Options;
    EXPECT_EQ(o.Folder, saved.Folder);
    EXPECT_EQ(o.Title, saved.Title);
    EXPECT_EQ(o.Rows, saved.Rows);
    EXPECT_EQ(o.Columns, saved.Columns);
    EXPECT_EQ(o.FontName, saved.FontName);
    EXPECT_EQ(o.PdfDpi, saved.PdfDpi);
    EXPECT_EQ(o.Paper, saved.Paper);
    EXPECT_EQ(o.Landscape, saved.Landscape);
    EXPECT_EQ(o.PrintFacing, saved.PrintFacing);
    EXPECT_EQ(o.PrintPageNum, saved.PrintPageNum);
    EXPECT_EQ(o.TurnUpright, saved.TurnUpright);
    EXPECT_EQ(o.ColourManaged, saved.ColourManaged);
    EXPECT_EQ(o.FolderPages, saved.FolderPages);
    EXPECT_EQ(o.MarkContinued, saved.MarkContinued);
    EXPECT_EQ(o.Captions, saved.Captions);
    EXPECT_EQ(o.Order, saved.Order);

    // The defaults read back as defaults; a folder elsewhere stays absolute
    // and an unset title and paper are left out.
    TBatchOptions defaults;
    defaults.Folder = QStringLiteral("/photos");
    const QString plain = JobText(defaults, dir.path());
    EXPECT_TRUE(plain.contains(QStringLiteral("\nfolder = /photos\n")));
    EXPECT_FALSE(plain.contains(QStringLiteral("title")));
    EXPECT_FALSE(plain.contains(QStringLiteral("paper")));
    // The text is parsed into options, and --print-to-pdf is added because the command line needs
    // an output before it counts as a batch print.
    const TJobArguments again = ParseJobText(plain, QStringLiteral("j"), dir.path());
    ASSERT_EQ(again.Error, QString());
    QStringList command = again.Arguments;
    command << QStringLiteral("--print-to-pdf=x.pdf");
    const TCommandLine parsed = ParseCommandLine(command);
    ASSERT_EQ(parsed.Kind, TCommandKind::ckBatchPrint) << parsed.Error.toStdString();
    EXPECT_EQ(parsed.Batch.Folder, QStringLiteral("/photos"));
    EXPECT_FALSE(parsed.Batch.Title.has_value());
    // Defaults come back with page numbers and continued marks on, folder pages off, and no title
    // set at all.
    EXPECT_TRUE(parsed.Batch.PrintPageNum);
    EXPECT_TRUE(parsed.Batch.MarkContinued);
    EXPECT_FALSE(parsed.Batch.FolderPages);
}

TEST(JobFile, FilesThatCannotBeJobs) {
    QTemporaryDir dir;
    // Writes the bytes and returns the file's name; the QFile closes when the lambda returns.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    struct Case {
        QString path;
        const char* says;
    };
    // The cases are a missing file, a folder, a lone Latin-1 byte that is not valid UTF-8, text
    // with a NUL byte, and a file one byte over kMaxJobFileBytes.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("none.corvalajob")), "No such file"},
        {dir.path(), "it is a folder"},
        {write("latin1.corvalajob", "title = Caf\xE9\n"), "not UTF-8 text"},
        {write("binary.corvalajob", QByteArray("rows = 3\0\n", 10)), "not UTF-8 text"},
        {write("huge.corvalajob", QByteArray(kMaxJobFileBytes + 1, '#')), "larger than"},
    };
    for (const auto& c : cases) {
        const TJobArguments job = ReadJobFile(c.path);
        // Every refusal starts with "cannot read the job " and the path, contains the specific
        // reason, and yields no arguments.
        EXPECT_TRUE(job.Error.startsWith(QStringLiteral("cannot read the job ") + c.path))
            << job.Error.toStdString();
        EXPECT_TRUE(job.Error.contains(QString::fromUtf8(c.says))) << job.Error.toStdString();
        EXPECT_TRUE(job.Arguments.isEmpty());
    }
}

// Each call to Job rewrites the same file and truncates it, so each case replaces the previous
// job's text.
class JobCommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Job(const char* text) {
        const QString path = dir.filePath(QStringLiteral("set-up.corvalajob"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    QTemporaryDir dir;
};

// The job sets rows 5 and columns 4. "--rows 3" placed after --job gives 3 rows, but placed before
// it gives 5, because the job's rows come later. A plain folder argument or --folder after the job
// replaces the job's folder. "--title=" sets an empty title rather than none. "--cols 2", then the
// job's 4, then "--columns 6" ends at 6 columns, so the last value wins.
TEST_F(JobCommandLineTest, LaterOptionsOverrideTheJob) {
    const QString job =
        Job("folder = Photos\nrows = 5\ncolumns = 4\nlandscape = yes\n"
            "title = From the job\nfolder-pages = yes\n");
    struct Case {
        QStringList arguments;
        int rows, columns;
        bool landscape, folderPages;
        QString folder, title;
    };
    // The job's relative "Photos" resolves against the directory of the job file, not the working
    // directory.
    const QString jobFolder = dir.filePath(QStringLiteral("Photos"));
    const Case cases[] = {
        {{"--job", job}, 5, 4, true, true, jobFolder, "From the job"},
        {{"--job", job, "--rows", "3"}, 3, 4, true, true, jobFolder, "From the job"},
        {{"--rows", "3", "--job", job}, 5, 4, true, true, jobFolder, "From the job"},
        {{"--job=" + job, "--no-landscape", "--no-folder-pages", "--title="},
         5,
         4,
         false,
         false,
         jobFolder,
         ""},
        {{"--job", job, "Elsewhere"}, 5, 4, true, true, "Elsewhere", "From the job"},
        {{"--job", job, "--folder", "/abs"}, 5, 4, true, true, "/abs", "From the job"},
        {{"--cols", "2", "--job", job, "--columns", "6"},
         5,
         6,
         true,
         true,
         jobFolder,
         "From the job"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const TCommandLine command =
            ParseCommandLine(QStringList(c.arguments) << QStringLiteral("--print-to-pdf=o.pdf"));
        ASSERT_EQ(command.Kind, TCommandKind::ckBatchPrint) << command.Error.toStdString();
        EXPECT_EQ(command.Batch.Rows, c.rows);
        EXPECT_EQ(command.Batch.Columns, c.columns);
        EXPECT_EQ(command.Batch.Landscape, c.landscape);
        EXPECT_EQ(command.Batch.FolderPages, c.folderPages);
        EXPECT_EQ(command.Batch.Folder, c.folder);
        EXPECT_EQ(command.Batch.Title, c.title);
    }
}

TEST_F(JobCommandLineTest, ErrorsNameTheJobAndLine) {
    struct Case {
        const char* text;
        const char* error;  // after "<job path>:"
    };
    const Case cases[] = {
        {"rows = 3\nlandscpe = yes\n", "2: unknown key \"landscpe\""},
        {"# rows\nrows = 31\n", "2: --rows must be a number from 1 to 30, not \"31\""},
        {"paper = Napkin\n", "1: unknown paper size \"Napkin\" (try A4, A3, A5, Letter, Legal)"},
        {"font =\n", "1: --font needs a typeface name"},
        {"\nsort = size\n", "2: --sort must be name, date or mtime, not \"size\""},
        {"folder = \"\"\n", "1: --folder needs a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString job = Job(c.text);
        const TCommandLine command =
            ParseCommandLine({QStringLiteral("--print-to-pdf=o.pdf"), QStringLiteral("--job"), job,
                              QStringLiteral("/photos")});
        EXPECT_EQ(command.Kind, TCommandKind::ckUsageError);
        EXPECT_EQ(command.Error, job + u':' + QString::fromUtf8(c.error));
        EXPECT_EQ(ReadJobSettings(job).Error, command.Error);
    }
    // A job file that cannot be read also makes the whole command line a usage error.
    const TCommandLine missing =
        ParseCommandLine({QStringLiteral("--print-to-pdf=o.pdf"), QStringLiteral("--job"),
                          QStringLiteral("/no/such.corvalajob")});
    EXPECT_EQ(missing.Kind, TCommandKind::ckUsageError);
    EXPECT_TRUE(
        missing.Error.startsWith(QStringLiteral("cannot read the job /no/such.corvalajob")));
    // A job without a folder and a command line without one: no folder.
    const TCommandLine noFolder = ParseCommandLine(
        {QStringLiteral("--print-to-pdf=o.pdf"), QStringLiteral("--job"), Job("rows = 2\n")});
    // A job read with no folder in it still leaves the batch without one, and the command line
    // must report it.
    EXPECT_EQ(noFolder.Error, QStringLiteral("no folder given"));
    // After "--" a "--job" is a folder's name.
    const TCommandLine ended = ParseCommandLine(
        {QStringLiteral("--print-to-pdf=o.pdf"), QStringLiteral("--"), QStringLiteral("--job")});
    EXPECT_EQ(ended.Batch.Folder, QStringLiteral("--job"));
}

}  // namespace
}  // namespace corvala
