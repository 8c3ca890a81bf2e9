/*
 * Builds the dialog that creates or deletes a user: a name field, two password fields, the four
 * level options and Apply and Cancel. NewUserModel holds every rule. The window forwards input to
 * it and calls sync after each change, and sync pushes the caption, field states, level options
 * and Apply state back. Callers set the maximum level and the edit mode before exec, and each
 * setter syncs at once.
 */
#include "users/frmNewUser.h"

#include "frame/LNG_Main.h"
#include "touch/TouchUi.h"
#include "users/TouchField.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using touch::px;
using touch::rectTw;

frmNewUser::frmNewUser(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(px(6735), px(3540));
    setModal(true);
    setFont(touch::screenFont(QStringLiteral("MS Sans Serif"), 8.25));

    auto* frame2 = new QGroupBox(this);
    frame2->setGeometry(rectTw(240, 240, 4215, 2295));
    auto* label1 = new QLabel(LNG_Main::GetText(991), frame2);
    label1->setGeometry(rectTw(120, 435, 1335, 255));
    txtUserName_ = new TouchField(frame2);
    txtUserName_->setGeometry(rectTw(1440, 360, 2415, 405));
    auto* label2 = new QLabel(LNG_Main::GetText(990), frame2);
    label2->setGeometry(rectTw(120, 1155, 1335, 255));
    for (int i = 0; i < 2; ++i) {
        txtPassword_[size_t(i)] = new TouchField(frame2);
        txtPassword_[size_t(i)]->setEchoMode(QLineEdit::Password);
        txtPassword_[size_t(i)]->setGeometry(rectTw(1440, i == 0 ? 1080 : 1560, 2415, 405));
    }

    fraUserLvl_ = new QGroupBox(LNG_Main::GetText(992), this);
    fraUserLvl_->setGeometry(rectTw(4680, 240, 1815, 2295));
    auto* group = new QButtonGroup(this);
    // Indexed by level, and index 0 is unused. Level 4 sits at the top (240) and level 1 at the
    // bottom (1680).
    const int tops[5] = {0, 1680, 1200, 720, 240};
    for (int level = 1; level <= 4; ++level) {
        auto* opt = new QRadioButton(fraUserLvl_);
        // 1575 twips clip "KONFIGURATION" in the metric twin of the font; the
        // frame has room for a little more.
        opt->setGeometry(rectTw(120, tops[level], 1680, 375));
        // The group id is the level, 1..4.
        group->addButton(opt, level);
        optUserLvlName_[size_t(level)] = opt;
        connect(opt, &QRadioButton::clicked, this, [this, level] {
            // Clicks that arrive while sync writes the options are not sent back to the model.
            if (syncing_)
                return;
            model_.optUserLvlName_Click(level);
            sync();
        });
    }

    auto* line1 = new QFrame(this);
    line1->setFrameShape(QFrame::HLine);
    line1->setGeometry(px(120), px(2760) - 1, px(6600) - px(120), 2);
    line1->setStyleSheet(QStringLiteral("color: palette(highlight);"));

    cmdApply_ = new QPushButton(LNG_Main::GetText(995), this);
    cmdApply_->setGeometry(rectTw(3960, 2880, 1215, 495));
    cmdCancel_ = new QPushButton(LNG_Main::GetText(994), this);
    cmdCancel_->setGeometry(rectTw(5280, 2880, 1215, 495));

    ConnectCredentialFields(
        this, txtUserName_, txtPassword_, model_, [this](const QString& t) { model_.txtUserName_Change(t); },
        [this] { model_.txtUserName_Click(); }, [this] { sync(); });
    connect(cmdApply_, &QPushButton::clicked, this, &frmNewUser::apply);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    sync();
}

void frmNewUser::SetMaxAllowedUserLevel(int maxlvl)
{
    model_.SetMaxAllowedUserLevel(maxlvl);
    sync();
}

void frmNewUser::SetEditMode(const QString& mode)
{
    model_.SetEditMode(mode);
    sync();
}

void frmNewUser::apply()
{
    if (model_.cmdApply_Click() == NewUserModel::Outcome::Close)
        accept();
    else
        sync();
}

void frmNewUser::sync()
{
    syncing_ = true;
    setWindowTitle(model_.caption());
    ShowCredentialFields(txtUserName_, txtPassword_, model_);
    // The repeat field shows only in the modes where the model asks for it.
    txtPassword_[1]->setVisible(model_.secondPasswordVisible());
    fraUserLvl_->setEnabled(model_.levelFrameEnabled());
    // Radio buttons of one group cannot all be cleared while exclusive.
    if (auto* g = optUserLvlName_[1]->group())
        g->setExclusive(false);
    for (int level = 1; level <= 4; ++level) {
        QRadioButton* opt = optUserLvlName_[size_t(level)];
        opt->setText(model_.levelCaption(level));
        // The model may report no level checked, which needs the group to be non-exclusive here.
        opt->setChecked(model_.levelChecked(level));
        opt->setEnabled(model_.levelEnabled(level));
    }
    // Exclusivity comes back on, so a user click still leaves one option selected.
    if (auto* g = optUserLvlName_[1]->group())
        g->setExclusive(true);
    cmdApply_->setEnabled(model_.applyEnabled());
    // Cleared last, after every setChecked has run.
    syncing_ = false;
}
