#pragma once

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "app/print/PrintDialogs.h"

namespace corvala::testing {

// Dialogs answered by the test: the print dialog leaves the test's range on
// the printer, as QPrintDialog does.
class TFakeDialogs : public TPrintDialogs {
  public:
    bool acceptPrint = true;
    QPrinter::PrintRange range = QPrinter::AllPages;
    int fromPage = 0;
    int toPage = 0;
    int printDialogRuns = 0;
    int minPage = -1;
    int maxPage = -1;
    bool acceptPageSetup = true;
    std::function<void(QPrinter&)> onPageSetup;
    QStringList captions;
    QStringList texts;

    bool ExecPrintDialog(QPrinter& printer, int min, int max) override {
        ++printDialogRuns;
        minPage = min;
        maxPage = max;
        printer.setPrintRange(range);
        if (fromPage > 0) {
            printer.setFromTo(fromPage, toPage);
        }
        return acceptPrint;
    }
    bool ExecPageSetupDialog(QPrinter& printer) override {
        if (acceptPageSetup && onPageSetup) {
            onPageSetup(printer);
        }
        return acceptPageSetup;
    }
    void ShowMessage(const QString& caption, const QString& text) override {
        captions.append(caption);
        texts.append(text);
    }
};

// Runs a poppler tool and returns its standard output.
inline QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int PdfPageCount(const QString& pdf) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

inline QString PdfTitle(const QString& pdf) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Title:"))) {
            return line.mid(6).trimmed();
        }
    }
    return QString();
}

// The text of one page (1-based), in the order it was drawn.
inline QString PdfPageText(const QString& pdf, int page) {
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

// The built program run as a shell runs it, without a display; extra
// holds environment variables to set ("NAME=value").
struct TProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline TProgramRun RunCorvala(const QStringList& arguments, const QStringList& extra = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString& variable : extra) {
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVALA_BINARY_DIR "/app/corvala"), arguments);
    TProgramRun run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// An empty file: an archive entry that prints as a caption over a blank cell.
inline void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

}  // namespace corvala::testing
