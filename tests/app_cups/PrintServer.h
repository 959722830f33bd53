#pragma once

#include <cups/cups.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace corvala::testing {

// The tests' private print server: a CUPS scheduler on 127.0.0.1 with one
// PDF printer, started and stopped by scripts/test-print-server.sh, whose
// output lands in Out(). This process and the tools it runs talk to it
// alone (CUPS_SERVER), never to the machine's own print service.
class TPrintServer {
  public:
    static constexpr const char* kQueue = "CorvalaPDF";

    TPrintServer() { m_dir.setAutoRemove(true); }
    ~TPrintServer() { Stop(); }
    TPrintServer(const TPrintServer&) = delete;
    TPrintServer& operator=(const TPrintServer&) = delete;

    // False with Error() when the server could not be started; Skipped()
    // when this account may not start one (no root, no sudo).
    bool Start() {
        QProcess script;
        script.start(Script(), {QStringLiteral("start"), m_dir.path()});
        script.waitForFinished(120000);
        const QString out = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        m_error = QString::fromUtf8(script.readAllStandardError());
        if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
            m_skipped = script.exitCode() == 77;
            return false;
        }
        m_address = out.section(u'\n', -1);
        m_running = true;
        qputenv("CUPS_SERVER", m_address.toUtf8());
        // libcups keeps the server it first looked up; make it look again.
        cupsSetServer(nullptr);
        return true;
    }

    void Stop() {
        if (!m_running) {
            return;
        }
        m_running = false;
        QProcess::execute(Script(), {QStringLiteral("stop"), m_dir.path()});
        cupsSetServer(nullptr);
    }

    bool Running() const { return m_running; }
    bool Skipped() const { return m_skipped; }
    QString Error() const { return m_error; }
    QString Address() const { return m_address; }
    QString Out() const { return m_dir.filePath(QStringLiteral("out")); }

    // Runs a CUPS tool (lpstat, cupsdisable, ...) against this server. The
    // administration tools live in /usr/sbin, which a user's PATH leaves out.
    QString Tool(const QString& program, QStringList arguments) const {
        QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin")});
        }
        QProcess process;
        arguments.prepend(m_address);
        arguments.prepend(QStringLiteral("-h"));
        process.start(path.isEmpty() ? program : path, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput()) +
               QString::fromUtf8(process.readAllStandardError());
    }

    // The jobs not yet finished, as lpstat -o lists them.
    QString PendingJobs() const { return Tool(QStringLiteral("lpstat"), {QStringLiteral("-o")}); }

    // Waits until the queue is empty and returns the PDF files the printer
    // wrote, oldest first.
    QStringList WaitForOutput(int timeoutMs = 90000) const {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && !PendingJobs().trimmed().isEmpty()) {
            QThread::msleep(200);
        }
        return OutputFiles();
    }

    QStringList OutputFiles() const {
        QStringList files;
        const QFileInfoList entries = QDir(Out()).entryInfoList(
            {QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
        for (const QFileInfo& entry : entries) {
            files.append(entry.absoluteFilePath());
        }
        return files;
    }

    void ClearOutput() const {
        for (const QString& file : OutputFiles()) {
            QFile::remove(file);
        }
    }

  private:
    static QString Script() {
        return QStringLiteral(CORVALA_SOURCE_DIR "/scripts/test-print-server.sh");
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/corvala-cups-XXXXXX")};
    QString m_address;
    QString m_error;
    bool m_running = false;
    bool m_skipped = false;
};

}  // namespace corvala::testing
