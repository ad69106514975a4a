#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

namespace db {
class Connection;
}

// A send job is run by one run at a time: a fax, mail or print run claims its job (the book's file and the
// job's number) for as long as it goes, however it ends, and a second run of the job in this program is
// refused while the first goes on. Other programs are kept off the book as a whole: one program at a time
// has a book open.
class LM_DISPATCH_EXPORT JobClaim {
public:
    JobClaim(const db::Connection& book, int sendboxNo);
    ~JobClaim();
    JobClaim(const JobClaim&) = delete;
    JobClaim& operator=(const JobClaim&) = delete;

    // False when another run of the job holds it: this run must not send anything.
    bool held() const { return !key_.isEmpty(); }

    // What a refused run says.
    static QString beingSentText();

private:
    QString key_;  // empty when not held
};
