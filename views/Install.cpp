#include "views/Install.h"

#include "views/ViewsPage.h"

#include <QCoreApplication>
#include <QPointer>

void InstallViewsPage() {
    static QPointer<ViewsPage> page;
    if (page)
        return;
    page = new ViewsPage;
    // Ends with the application; the main window takes it as its tab's page.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        delete page.data();
    });
    SetViews(page);
}
