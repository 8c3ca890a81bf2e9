// KVZ3, the operator program.

#include "frame/LNG_Main.h"
#include "station/mMain.h"

#include <QApplication>
#include <QStringList>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KVZ3"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    // The orderly end ends the process; closing the last window does not.
    QApplication::setQuitOnLastWindowClosed(false);

    // "LNGID=" is looked for in the arguments behind the program's name.
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    LNG_Main::SetCommandLine(args.join(QLatin1Char(' ')));

    if (!mMain::Main())
        return EXIT_FAILURE;
    return app.exec();
}
