/*
 * Holds a CUPS print job back until the printing code knows the whole job was produced, then
 * starts it or takes it back. For a native printer, the constructor notes this user's active jobs
 * on the queue and adds job-hold-until=indefinite to the CUPS options Qt sends with the job, so
 * that option has to be in place before Qt submits. Afterwards, FindSubmittedJob picks the newest
 * held job with the document's title that was not there before; Release sends Release-Job and
 * Withdraw cancels it. Problem and PrintServiceProblem explain why a queue cannot print.
 */
#include "app/print/CupsJob.h"

#include <cups/cups.h>

#include <QPrintEngine>
#include <QPrinter>
#include <memory>

namespace corvala {

namespace {

// Qt's key for the extra CUPS options of a job (QCUPSSupport keeps its list
// of name, value pairs under it).
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The jobs of this user on a queue that have not finished.
std::set<int> ActiveJobIds(const QByteArray& printer, const QString& title = QString(),
                           bool heldOnly = false) {
    cups_job_t* jobs = nullptr;
    // myjobs is 1, so only the current user's unfinished jobs are listed.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.constData(), 1, CUPS_WHICHJOBS_ACTIVE);
    std::set<int> ids;
    for (int i = 0; i < count; ++i) {
        // A null title matches any job, and heldOnly keeps only jobs in the held state.
        if ((!heldOnly || jobs[i].state == IPP_JSTATE_HELD) &&
            (title.isNull() || QString::fromUtf8(jobs[i].title) == title)) {
            ids.insert(jobs[i].id);
        }
    }
    cupsFreeJobs(count, jobs);
    return ids;
}

QString LastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

}  // namespace

// Empty when the service answers. Connects on its own with a 5000 ms timeout, so a stopped service
// is reported instead of showing up as an empty printer list.
QString PrintServiceProblem() {
    // libcups alone would only report that there are no queues, or that a
    // queue was not found.
    const std::unique_ptr<http_t, decltype(&httpClose)> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000,
                     nullptr),
        &httpClose);
    if (!http) {
        return QStringLiteral("the print service (CUPS) is not running");
    }
    cups_dest_t* dests = nullptr;
    // The destinations are fetched only so that cupsLastError tells whether the service answered.
    const int count = cupsGetDests2(http.get(), &dests);
    cupsFreeDests(count, dests);
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        return QStringLiteral("the print service (CUPS) does not answer");
    }
    return QString();
}

TCupsJob::TCupsJob(QPrinter& printer) {
    // PDF output or an unnamed printer leaves the object inactive: Problem then gives nothing,
    // Release succeeds and Withdraw does nothing.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
        return;
    }
    m_active = true;
    m_printer = printer.printerName();
    m_title = printer.docName();
    // The snapshot has to come before the job is submitted, so that the new job is the one missing
    // from it.
    m_earlierJobs = ActiveJobIds(m_printer.toUtf8());
    // The list is flat name, value pairs; an existing job-hold-until pair is removed so that only
    // the indefinite hold remains.
    QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == QStringLiteral("job-hold-until")) {
            options.remove(i, 2);
            break;
        }
    }
    options << QStringLiteral("job-hold-until") << QStringLiteral("indefinite");
    printer.printEngine()->setProperty(kCupsOptions, options);
}

QString TCupsJob::Problem() const {
    if (!m_active) {
        return QString();
    }
    if (const QString problem = PrintServiceProblem(); !problem.isEmpty()) {
        return problem + u'.';
    }
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_printer.toUtf8().constData(), nullptr);
    if (dest == nullptr) {
        return QStringLiteral("the printer %1 is not there any more.").arg(m_printer);
    }
    const auto option = [dest](const char* name) {
        return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
    };
    // The options are copied into QStrings before cupsFreeDests, because cupsGetOption returns
    // pointers into dest.
    const QString state = option("printer-state");
    const QString accepting = option("printer-is-accepting-jobs");
    const QString message = option("printer-state-message");
    cupsFreeDests(1, dest);
    const QString why = message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(message);
    if (state == QString::number(IPP_PSTATE_STOPPED)) {
        return QStringLiteral("the printer %1 is stopped%2.").arg(m_printer, why);
    }
    if (accepting == QStringLiteral("false")) {
        return QStringLiteral("the printer %1 does not accept jobs%2.").arg(m_printer, why);
    }
    return QString();
}

int TCupsJob::FindSubmittedJob() const {
    const std::set<int> held = ActiveJobIds(m_printer.toUtf8(), m_title, true);
    // Job ids grow, so walking the set backwards finds the newest new job first; 0 means none was
    // found.
    for (auto id = held.rbegin(); id != held.rend(); ++id) {
        if (m_earlierJobs.count(*id) == 0) {
            return *id;
        }
    }
    return 0;
}

bool TCupsJob::Release() {
    if (!m_active) {
        return true;
    }
    const int job = FindSubmittedJob();
    if (job == 0) {
        m_error =
            QStringLiteral("the print service did not take the job (%1).").arg(LastCupsError());
        return false;
    }
    char uri[HTTP_MAX_URI];
    // Addresses the job as /jobs/N on the local service.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", job);
    ipp_t* request = ippNewRequest(IPP_OP_RELEASE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
    // Statuses above IPP_STATUS_OK_CONFLICTING are failures. The reason is read before
    // cupsCancelJob2, which sets the last error anew, and the job is cancelled so it does not stay
    // held.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        const QString reason = LastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.toUtf8().constData(), job, 0);
        m_error = QStringLiteral("the print service would not start the job (%1).").arg(reason);
        return false;
    }
    return true;
}

void TCupsJob::Withdraw() {
    if (!m_active) {
        return;
    }
    if (const int job = FindSubmittedJob(); job != 0) {
        // Cancels with purge set, so the job is removed rather than kept in the job history.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.toUtf8().constData(), job, 1);
    }
}

}  // namespace corvala
