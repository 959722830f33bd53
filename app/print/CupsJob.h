#pragma once

#include <QString>
#include <set>

class QPrinter;

namespace corvala {

// Why no job can reach any printer: the print service (CUPS) is not running
// or does not answer; empty when it answers.
QString PrintServiceProblem();

// A print job to a CUPS queue. Qt hands the finished document to the print
// service when the painter ends, even after QPrinter::abort(), so the job is
// submitted held: it is released when the run ends normally and cancelled
// when the user stopped it, and no sheet of a stopped run is printed. For
// other printers (a PDF file) it does nothing.
class TCupsJob {
  public:
    explicit TCupsJob(QPrinter& printer);
    TCupsJob(const TCupsJob&) = delete;
    TCupsJob& operator=(const TCupsJob&) = delete;

    bool Active() const { return m_active; }
    // Why the queue can take no job now (the print service does not answer,
    // the queue is gone, stopped or refuses jobs); empty when it can.
    QString Problem() const;
    // After the painter has ended: lets the held job print. False with
    // Error() when the print service never got it or would not release it.
    bool Release();
    // After the painter has ended on an aborted run: takes the held job back.
    void Withdraw();
    QString Error() const { return m_error; }

  private:
    int FindSubmittedJob() const;

    QString m_printer;
    QString m_title;
    std::set<int> m_earlierJobs;
    bool m_active = false;
    QString m_error;
};

}  // namespace corvala
