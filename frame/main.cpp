// KVZ3, the operator program. For now it sets up the frame and shows a
// placeholder main window; the start sequence replaces the placeholder.

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KVZ3"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));

    Functions::SetAppPath(QCoreApplication::applicationDirPath());

    // "LNGID=" is looked for in the arguments behind the program's name.
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    LNG_Main::SetCommandLine(args.join(QLatin1Char(' ')));

    modHinweis::InitButtonTexts();

    QWidget mainForm;
    mainForm.setObjectName(QStringLiteral("main_form"));
    mainForm.setWindowTitle(QStringLiteral("KVZ3"));
    mainForm.setFixedSize(1024, 768);

    // Until the orderly end of the start sequence exists: close and leave.
    ErrPtnr::SetProgramEnd([&mainForm] {
        mainForm.close();
        QApplication::closeAllWindows();
        std::fflush(nullptr);
        std::exit(EXIT_SUCCESS);
    });

    mainForm.show();
    return app.exec();
}
