#pragma once

#include <QByteArray>
#include <QString>

#include <vector>
#include <sys/types.h>

// Another program saving a file a step at a time, each step taken only when the test says so: between two
// steps it stands still, as a saver put off the processor part way does. So a test puts the file at any point
// of a save (cut to nothing, cut to its first line, half written through a shared mapping) at the very moment
// it wants, with nothing left to the scheduler.
namespace sources::testing {

class StepSaver {
public:
    struct Step {
        enum class Kind {
            CutTo,        // the file cut (or grown) to `at` bytes
            Write,        // bytes written at `at`
            WriteMapped,  // bytes written at `at` through the saver's shared mapping of the file
        };
        Kind kind = Kind::Write;
        qint64 at = 0;
        QByteArray bytes;
    };
    static Step cutTo(qint64 size) { return {Step::Kind::CutTo, size, {}}; }
    static Step write(qint64 at, const QByteArray& bytes) { return {Step::Kind::Write, at, bytes}; }
    static Step writeMapped(qint64 at, const QByteArray& bytes) { return {Step::Kind::WriteMapped, at, bytes}; }

    // Starts the saver, in a process of its own, on the file at path, opened for writing. When a step writes
    // through a mapping, the whole file (as large as it is now) is mapped shared and each of its pages written
    // once with what it holds before the saver is ready, as a program that keeps the file mapped has it: later
    // writes through the mapping move none of the file's times. problem() says why it did not start.
    StepSaver(const QString& path, std::vector<Step> steps);
    ~StepSaver();
    StepSaver(const StepSaver&) = delete;
    StepSaver& operator=(const StepSaver&) = delete;

    const QString& problem() const { return problem_; }
    // Takes the next step and returns once it is done; false, with problem() set, when it could not be.
    bool next();

private:
    int saver_ = -1;  // the test's end of a socket to the saver
    pid_t child_ = -1;
    QString problem_;
};

}  // namespace sources::testing
