/*
 * Builds two pid-named folders. One is named from a `true` process that has already finished. The
 * other is named from a `sleep 600` child tied to this program, which the destructor kills before
 * removing its folder.
 */
#include "platform/files/testing/LeftFolders.h"

#include "platform/files/testing/TiedChild.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace files::testing {
namespace {

bool makeWith(const QString& folder, const QString& file) {
    if (!QDir().mkpath(folder)) return false;
    QFile f(folder + u'/' + file);
    return f.open(QIODevice::WriteOnly) && f.write("letter") == 6;
}

}  // namespace

LeftFolders::LeftFolders(const QString& base, const QString& file) {
    QProcess gone;
    gone.start(u"true"_s, {});
    if (!gone.waitForFinished()) return;
    endWithParent(other_);
    other_.start(u"sleep"_s, {u"600"_s});
    if (!other_.waitForStarted()) return;
    // For example, pid 4321 gives base/4321-1-ab12.
    ended_ = base + u'/' + QString::number(gone.processId()) + u"-1-ab12"_s;
    running_ = base + u'/' + QString::number(other_.processId()) + u"-1-cd34"_s;
    valid_ = makeWith(ended_, file) && makeWith(running_, file);
}

LeftFolders::~LeftFolders() {
    other_.kill();
    other_.waitForFinished();
    if (!running_.isEmpty()) QDir(running_).removeRecursively();
}

}  // namespace files::testing
