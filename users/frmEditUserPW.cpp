/*
 * Builds the change password window: one name field, two masked password fields and Apply and
 * Cancel, laid out in twips and converted with px and rectTw. The window holds no rules of its
 * own. Field edits go to EditUserPWModel, and each sync copies the model's state back into the
 * fields and the Apply button.
 */
#include "users/frmEditUserPW.h"

#include "frame/LNG_Main.h"
#include "touch/TouchUi.h"
#include "users/TouchField.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using touch::px;
using touch::rectTw;

frmEditUserPW::frmEditUserPW(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // 7620 x 3045 twips, converted to pixels; the window cannot be resized.
    setFixedSize(px(7620), px(3045));
    setModal(true);
    setFont(touch::screenFont(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(LNG_Main::GetText(889));

    auto* frame2 = new QGroupBox(LNG_Main::GetText(890), this);
    frame2->setGeometry(rectTw(360, 360, 5295, 2415));
    // Each label takes its size from its text, so only its top left corner is given.
    auto label = [frame2](int textId, int left, int top) {
        auto* l = new QLabel(LNG_Main::GetText(textId), frame2);
        l->move(px(left), px(top));
        l->adjustSize();
    };
    label(892, 120, 555);
    label(891, 120, 1275);
    label(895, 120, 1800);
    const QFont fieldFont = touch::screenFont(QStringLiteral("Arial"), 12);
    txtNewUserName_ = new TouchField(frame2);
    txtNewUserName_->setGeometry(rectTw(2040, 450, 3015, 405));
    txtNewUserName_->setFont(fieldFont);
    // Field 0 is the password and field 1 its repetition, 525 twips lower.
    for (int i = 0; i < 2; ++i) {
        TouchField* f = new TouchField(frame2);
        f->setEchoMode(QLineEdit::Password);
        f->setGeometry(rectTw(2040, i == 0 ? 1170 : 1695, 3015, 405));
        f->setFont(fieldFont);
        txtPassword_[size_t(i)] = f;
    }
    cmdApply_ = new QPushButton(LNG_Main::GetText(894), this);
    cmdApply_->setGeometry(rectTw(6120, 480, 1215, 495));
    cmdCancel_ = new QPushButton(LNG_Main::GetText(893), this);
    cmdCancel_->setGeometry(rectTw(6120, 1080, 1215, 495));

    // Name edits and clicks go to the model; the last callback re-syncs the window after the
    // credential fields change.
    ConnectCredentialFields(
        this, txtNewUserName_, txtPassword_, model_, [this](const QString& t) { model_.txtNewUserName_Change(t); },
        [this] { model_.txtNewUserName_Click(); }, [this] { sync(); });
    connect(cmdApply_, &QPushButton::clicked, this, &frmEditUserPW::apply);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The first sync gives Apply its start state before the dialog is shown.
    sync();
}

void frmEditUserPW::apply()
{
    // Only the Close outcome ends the dialog. Any other outcome keeps it open and shows the state
    // the model now holds, such as cleared fields.
    if (model_.cmdApply_Click() == EditUserPWModel::Outcome::Close)
        accept();
    else
        sync();
}

void frmEditUserPW::sync()
{
    ShowCredentialFields(txtNewUserName_, txtPassword_, model_);
    cmdApply_->setEnabled(model_.applyEnabled());
}
