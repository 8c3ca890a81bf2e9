#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;

// The small language choice: a double click or Enter on an entry sets
// LNG_Main's language id to the entry's number and closes the window.
class frmSelectLng : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectLng(QWidget* parent = nullptr);

    QListWidget* lst() const { return lst_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(QListWidgetItem* item);

    QListWidget* lst_;
};
