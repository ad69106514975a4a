/*
 * Reads window geometry and window-manager state by running xwininfo and xprop and parsing what
 * they print. windowsNamed scans the root window's tree for titles, waitUntilManaged polls
 * WM_STATE, and frameOnScreen takes the client rectangle from xwininfo and grows it by the extents
 * reportedFrame parses. settledFrameOf ties these together, polling until two readings in a row
 * agree. Each query starts a process and blocks the calling thread for up to five seconds.
 */
#include "platform/forms/testing/ScreenFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMargins>
#include <QThread>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace formstesting {
namespace {

// Only standard output is read. A tool that cannot start or does not finish in five seconds gives
// whatever it wrote, possibly nothing, which every caller treats as no match.
QString said(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QList<quint64> windowsNamed(const QString& title) {
    QList<quint64> found;
    // Lines of the tree: `0x1a00007 "name": ("class" "Class")  700x500+0+0  +40+60`.
    static const QRegularExpression line(uR"re(^\s*(0x[0-9a-f]+) "(.*)":)re"_s);
    for (const QString& l : said(u"xwininfo"_s, {u"-root"_s, u"-tree"_s}).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch() && m.captured(2).contains(title)) found << m.captured(1).toULongLong(nullptr, 16);
    }
    return found;
}

bool waitUntilManaged(quint64 window, int ms) {
    QElapsedTimer waited;
    waited.start();
    // do-while, so ms = 0 still checks once without waiting; settledFrameOf relies on this.
    do {
        if (said(u"xprop"_s, {u"-id"_s, QString::number(window), u"WM_STATE"_s}).contains(u"window state: Normal"_s))
            return true;
        QThread::msleep(20);
    } while (waited.elapsed() < ms);
    return false;
}

// The first reading is compared with an empty frame and cannot match, so at least two polls 100 ms
// apart are needed. For example, readings A then A return A, while A, B, B return B. Events are
// processed in between so this program's own windows can move and repaint.
QRect settledFrameOf(const QString& title, int ms) {
    QElapsedTimer waited;
    waited.start();
    QRect frame;
    do {
        QRect now;
        for (const quint64 window : windowsNamed(title))
            if (waitUntilManaged(window, 0)) {
                now = frameOnScreen(window);
                break;
            }
        // An empty reading is never returned as settled, even when it repeats.
        if (!now.isEmpty() && now == frame) return frame;
        frame = now;
        QCoreApplication::processEvents();
        QThread::msleep(100);
    } while (waited.elapsed() < ms);
    return {};
}

QMargins reportedFrame(quint64 window) {
    const QString text = said(u"xprop"_s, {u"-id"_s, QString::number(window), u"_NET_FRAME_EXTENTS"_s});
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const QRegularExpressionMatch m = QRegularExpression(uR"(= (\d+), (\d+), (\d+), (\d+))"_s).match(text);
    if (!m.hasMatch()) return QMargins(-1, -1, -1, -1);
    // The property lists left, right, top, bottom, but QMargins takes left, top, right, bottom,
    // hence the captures 1, 3, 2, 4: "= 1, 1, 22, 4" becomes QMargins(1, 22, 1, 4).
    return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
}

QRect frameOnScreen(quint64 window) {
    const QString text = said(u"xwininfo"_s, {u"-id"_s, QString::number(window)});
    const auto number = [&text](const QString& label, bool* ok) {
        const QRegularExpressionMatch m = QRegularExpression(label + u":\\s+(-?\\d+)"_s).match(text);
        *ok = *ok && m.hasMatch();
        return m.captured(1).toInt();
    };
    bool ok = true;
    const QRect client(number(u"Absolute upper-left X"_s, &ok), number(u"Absolute upper-left Y"_s, &ok),
                       number(u"Width"_s, &ok), number(u"Height"_s, &ok));
    if (!ok) return {};
    const QMargins frame = reportedFrame(window);
    // A client at (100,80) sized 700x500 with extents 1, 1, 22, 4 gives QRect(99, 58, 702x526).
    // Without extents the bare client area is returned.
    return frame.left() < 0 ? client : client.marginsAdded(frame);
}

}  // namespace formstesting
