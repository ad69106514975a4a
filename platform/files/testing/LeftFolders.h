#pragma once

#include <QProcess>
#include <QString>

namespace files::testing {

// Two folders "<pid>-…" under base, each holding `file`, as processes leave them: one of a process that
// has ended (a killed run), one of another process that still runs (a run of another Lumaro), which
// ends with this object.
class LeftFolders {
public:
    LeftFolders(const QString& base, const QString& file);
    ~LeftFolders();
    LeftFolders(const LeftFolders&) = delete;
    LeftFolders& operator=(const LeftFolders&) = delete;

    // False when either could not be made.
    bool isValid() const { return valid_; }
    QString ended() const { return ended_; }
    QString running() const { return running_; }

private:
    QProcess other_;
    QString ended_, running_;
    bool valid_ = false;
};

}  // namespace files::testing
