/*
 * Builds a fixed-size, sorted list of three languages, each item holding its language number in
 * its user data, and centres the window on the primary screen. A double click, or Return or Enter
 * caught by the event filter on the list, passes the item to choose. choose hands the number to
 * LNG_Main::SetLngId and accepts the dialog.
 */
#include "frame/frmSelectLng.h"

#include "frame/LNG_Main.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

frmSelectLng::frmSelectLng(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool),
      lst_(new QListWidget(this)) {
    setObjectName(QStringLiteral("frmSelectLng"));
    setWindowTitle(QStringLiteral("Select Language"));
    // Fixed at 245 by 120 pixels.
    setFixedSize(3675 / 15, 1800 / 15);
    setAttribute(Qt::WA_DeleteOnClose, false);

    lst_->setObjectName(QStringLiteral("lst"));
    lst_->setFont(QFont(QStringLiteral("Arial"), 12));
    lst_->setSortingEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lst_);

    // The numbers 1, 2 and 4 are stored on each item rather than taken from its row, so sorting
    // cannot change which language an entry selects.
    const std::pair<const char*, int> entries[] = {{"Deutsch", 1}, {"Englisch", 2}, {"Italienisch", 4}};
    for (const auto& [name, id] : entries) {
        auto* item = new QListWidgetItem(QString::fromLatin1(name));
        item->setData(Qt::UserRole, id);
        lst_->addItem(item);
    }

    connect(lst_, &QListWidget::itemDoubleClicked, this, &frmSelectLng::choose);
    lst_->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

bool frmSelectLng::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lst_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed here, so the dialog's own Return handling does not also run.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose(lst_->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSelectLng::choose(QListWidgetItem* item) {
    // With no current item, Enter does nothing and the dialog stays open.
    if (!item)
        return;
    LNG_Main::SetLngId(item->data(Qt::UserRole).toInt());
    accept();
}
