// The program's entry.
#include "Startup.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Lumaro"_s);
    QApplication::setOrganizationName(u"Lumaro"_s);
    if (!Main(QApplication::arguments())) return 0;
    return QApplication::exec();
}
