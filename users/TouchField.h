#pragma once

#include <QLineEdit>

// A text field of the user dialogs: touching it opens the on-screen
// keyboard (touched); typing on a real keyboard still works.
class TouchField : public QLineEdit {
    Q_OBJECT
public:
    explicit TouchField(QWidget* parent = nullptr);

signals:
    void touched();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
