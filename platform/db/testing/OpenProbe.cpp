// Another program opening a book, for tests of one program at a time: opens the book its argument names,
// writes a row's worth of nothing (a write the guard is asked about), and prints "opened" or why it could not.
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        db::Connection c(db::makeConnectionString(QString::fromLocal8Bit(argv[1]), QStringLiteral("pw")));
        c.execute(QStringLiteral("PRAGMA user_version = 0"));
    } catch (const db::Error& e) {
        std::fputs(e.message().toUtf8().constData(), stdout);
        return 0;
    }
    std::fputs("opened", stdout);
    return 0;
}
