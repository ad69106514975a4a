// The page editor ウェブルーム: started by Lumaro's bridge library ("HIDE" as its one argument starts it
// unseen) and commanded over its own socket.
#include "webloom/CommandServer.h"
#include "webloom/EditorStart.h"
#include "webloom/PageEditor.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    prepareEditorApplication();
    const QStringList args = app.arguments();
    const bool hidden = args.size() > 1 && args.at(1) == u"HIDE"_s;
    PageEditor editor(hidden);
    CommandServer server(editor);
    QString problem;
    if (!server.listen(&problem)) {
        std::fprintf(stderr, "webloom: %s\n", qPrintable(problem));
        return 1;
    }
    if (!hidden) editor.show();
    return app.exec();
}
