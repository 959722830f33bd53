// Printing on a printer where no print service answers: the program says
// so and fails, on the machine's own CUPS set-up never touched (CUPS_SERVER
// names a server that is not there).

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "PrintTestSupport.h"

namespace corvala {
namespace {

class NoPrintServiceTest : public ::testing::TestWithParam<const char*> {
  protected:
    QStringList Environment() const {
        QString server = QString::fromUtf8(GetParam());
        server.replace(QStringLiteral("DIR"), dir.path());
        return {QStringLiteral("CUPS_SERVER=") + server};
    }

    QTemporaryDir dir;
};

TEST_P(NoPrintServiceTest, ListingPrintersSaysThatTheServiceIsNotRunning) {
    const testing::TProgramRun run =
        testing::RunCorvala({QStringLiteral("--list-printers")}, Environment());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("corvala: the print service (CUPS) is not running\n")))
        << run.err.toStdString();
}

TEST_P(NoPrintServiceTest, PrintingOnAPrinterNamesTheReason) {
    testing::Touch(dir.filePath(QStringLiteral("photos/a.jpg")));
    const testing::TProgramRun run =
        testing::RunCorvala({QStringLiteral("--printer"), QStringLiteral("Office"),
                             dir.filePath(QStringLiteral("photos"))},
                            Environment());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("corvala: cannot print on Office: the print service (CUPS) is not running")))
        << run.err.toStdString();
}

// A closed port, and a local socket that does not exist.
INSTANTIATE_TEST_SUITE_P(Servers, NoPrintServiceTest,
                         ::testing::Values("127.0.0.1:1", "DIR/no-cups.sock"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("ClosedPort")
                                                     : std::string("MissingSocket");
                         });

}  // namespace
}  // namespace corvala
