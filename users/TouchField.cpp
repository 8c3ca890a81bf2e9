/*
 * TouchField turns a mouse release inside the field into its touched signal.
 * ConnectCredentialFields routes edits and touches of a dialog's name field and two password
 * fields into a CredentialFields model. ShowCredentialFields copies the model's texts back into
 * the fields.
 */
#include "users/TouchField.h"

#include "users/CredentialFields.h"

#include <QMouseEvent>

TouchField::TouchField(QWidget* parent) : QLineEdit(parent) {}

void TouchField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A release that ends outside the field, after the finger slid off, emits nothing.
    if (rect().contains(event->position().toPoint()))
        emit touched();
}

void ConnectCredentialFields(QObject* dialog, TouchField* name, const std::array<TouchField*, 2>& passwords,
                             CredentialFields& model, std::function<void(const QString&)> nameChange,
                             std::function<void()> nameClick, std::function<void()> refresh)
{
    // Every connection uses dialog as its context, so it ends when the dialog is destroyed; model
    // is captured by reference and must live at least as long.
    QObject::connect(name, &QLineEdit::textEdited, dialog, [nameChange, refresh](const QString& t) {
        nameChange(t);
        refresh();
    });
    QObject::connect(name, &TouchField::touched, dialog, [nameClick, refresh] {
        nameClick();
        refresh();
    });
    for (int i = 0; i < 2; ++i) {
        // Typing a password goes straight to the model without refresh, so the field being typed
        // in is never rewritten under the cursor.
        QObject::connect(passwords[size_t(i)], &QLineEdit::textEdited, dialog,
                         [&model, i](const QString& t) { model.setPassword(i, t); });
        QObject::connect(passwords[size_t(i)], &TouchField::touched, dialog, [&model, i, refresh] {
            model.txtPassword_Click(i);
            refresh();
        });
    }
}

void ShowCredentialFields(TouchField* name, const std::array<TouchField*, 2>& passwords, const CredentialFields& model)
{
    if (name->text() != model.userName())
        name->setText(model.userName());
    for (int i = 0; i < 2; ++i)
        if (passwords[size_t(i)]->text() != model.password(i))
            passwords[size_t(i)]->setText(model.password(i));
}
