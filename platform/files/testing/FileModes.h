#pragma once

#include <QString>

// Tests of files and folders that may not be read or written: root reads and writes any file whatever its
// mode, so while a ModesApply lives the calling thread has its overriding capabilities put aside (and given
// back after). Only calls that open, create or remove files follow it: access() (QFileInfo::isWritable)
// still answers for root as root.
namespace files::testing {

class ModesApply {
public:
    ModesApply();
    ~ModesApply();
    ModesApply(const ModesApply&) = delete;
    ModesApply& operator=(const ModesApply&) = delete;

    // "" when file modes now apply to this thread, else why they do not (the test then skips).
    const QString& problem() const { return problem_; }

private:
    QString problem_;
    bool lowered_ = false;
    unsigned effective_[2] = {0, 0};
};

// A file at path holding bytes that its owner may not read (mode 0200). Returns "" or what went wrong.
QString writeUnreadable(const QString& path, const QByteArray& bytes);

}  // namespace files::testing
