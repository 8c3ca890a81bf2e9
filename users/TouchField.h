#pragma once

#include <QLineEdit>

#include <array>
#include <functional>

class CredentialFields;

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

// The user-name field and the two password fields of a user dialog, wired
// to its model: typing and touching go to the model (the name through the
// dialog's own handlers, which differ by name), and after a touch the dialog
// shows the model again (refresh).
void ConnectCredentialFields(QObject* dialog, TouchField* name, const std::array<TouchField*, 2>& passwords,
                             CredentialFields& model, std::function<void(const QString&)> nameChange,
                             std::function<void()> nameClick, std::function<void()> refresh);

// Puts the model's texts into the fields; a field that already shows its
// text is left alone, so its cursor stays.
void ShowCredentialFields(TouchField* name, const std::array<TouchField*, 2>& passwords, const CredentialFields& model);
