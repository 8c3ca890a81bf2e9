/*
 * Builds the user settings page: a frame of five level buttons with four change-password buttons,
 * a frame for named-user accounts, and a separate login-strategy frame. Every click goes to
 * UserPageModel, and show_ then copies the model's View into the widgets. The model opens the
 * password and user dialogs through the callback given to its constructor. Login messages from the
 * messenger run Check_UserLevel, which refreshes the page the same way.
 */
#include "users/UserPage.h"

#include "frame/LNG_Main.h"
#include "touch/TouchUi.h"
#include "users/LoginMessages.h"
#include "users/frmEditUserPW.h"
#include "users/frmNewUser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

using touch::px;
using touch::rectTw;

namespace {

// The small pictures of the level buttons: a closed padlock for the locked
// level 0, an open one for the service level.
QIcon padlock(bool open)
{
    // Drawn on a transparent 24 by 24 pixmap. The shackle rises at x 7, arcs over the top to x 17,
    // and ends at y 11 inside the body when closed or y 6 when open.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.5));
    // The shackle: closed it reaches down into the body on both sides;
    // open, its right leg stands clear.
    QPainterPath shackle;
    shackle.moveTo(7, 11);
    shackle.lineTo(7, 7);
    // Start angle 180 with sweep -180 runs clockwise from the left end over the top to the right
    // end of the 10-wide circle.
    shackle.arcTo(QRectF(7, 2, 10, 10), 180, -180);
    shackle.lineTo(17, open ? 6 : 11);
    if (open)
        p.translate(-3, -3);
    p.drawPath(shackle);
    p.resetTransform();
    // The body is filled green when open and red when closed.
    p.setBrush(open ? QColor(0x2E, 0x8B, 0x57) : QColor(0xB2, 0x22, 0x22));
    p.drawRoundedRect(QRectF(4, 11, 16, 11), 2, 2);
    return QIcon(pm);
}

// A caption too wide for its button goes on two lines, as the screens had it.
QString fitted(const QPushButton* button, const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // Only the first blank becomes a line break, and only when the text is wider than the button
    // less 8 pixels. Example: a too-wide "Change password" becomes "Change" over "password"; a
    // text without a blank stays on one line.
    if (blank < 0 || button->fontMetrics().horizontalAdvance(text) <= button->width() - 8)
        return text;
    return text.left(blank) + QLatin1Char('\n') + text.mid(blank + 1);
}

// Places the label at the px-converted position and sizes it to its text; show_ calls adjustSize
// again after each new text.
QLabel* autoLabel(const QString& text, QWidget* parent, int left, int top)
{
    auto* l = new QLabel(text, parent);
    l->move(px(left), px(top));
    l->adjustSize();
    return l;
}

}  // namespace

LevelButton::LevelButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
    // Buttons sharing the level frame as parent are mutually exclusive: checking one unchecks the
    // others.
    setAutoExclusive(true);
}

void LevelButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    // As with TouchField, mouseUp fires only for a release inside the button.
    if (rect().contains(event->position().toPoint()))
        emit mouseUp();
}

LoginStrategyFrame::LoginStrategyFrame(UserPageModel& model, QWidget* parent)
    : QGroupBox(LNG_Main::GetText(850), parent), model_(model)
{
    setFont(touch::screenFont(QStringLiteral("Arial"), 11.25));
    resize(px(6090), px(1890));
    const QFont inner = touch::screenFont(QStringLiteral("MS Sans Serif"), 8.25);
    opt_[0] = new QRadioButton(LNG_Main::GetText(851), this);
    opt_[0]->setGeometry(rectTw(600, 480, 5415, 255));
    opt_[1] = new QRadioButton(LNG_Main::GetText(852), this);
    opt_[1]->setGeometry(rectTw(600, 840, 5535, 375));
    chk_ = new QCheckBox(LNG_Main::GetText(853), this);
    chk_->setGeometry(rectTw(600, 1440, 3375, 255));
    for (QWidget* w : {static_cast<QWidget*>(opt_[0]), static_cast<QWidget*>(opt_[1]), static_cast<QWidget*>(chk_)})
        w->setFont(inner);
    for (int i = 0; i < 2; ++i)
        connect(opt_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // Switching radios fires toggled on both, one on and one off; only the one turned on
            // reaches the model, and never while sync is setting them.
            if (syncing_ || !on)
                return;
            model_.optLoginStrategy_Click(i);
            // sync runs before the signal so the frame shows the model's choice, which may differ
            // from the tap, before the page redraws.
            sync();
            emit strategyChosen();
        });
    connect(chk_, &QCheckBox::toggled, this, [this](bool on) {
        // User changes of the check box go to the model; changes made by sync are ignored.
        if (!syncing_)
            model_.chkAutoRelog_Click(on);
    });
}

void LoginStrategyFrame::sync()
{
    syncing_ = true;
    // The low bit of loginStrategyOption picks the radio: 0 or 2 the first, 1 the second; the
    // radio buttons share a parent, so the other one unchecks.
    opt_[size_t(model_.view().loginStrategyOption & 1)]->setChecked(true);
    chk_->setChecked(model_.view().autoLogoutChecked);
    syncing_ = false;
}

UserPage::UserPage(QWidget* parent)
    : QWidget(parent), model_([this](UserPageModel::Dialog d, int max) { openDialog(d, max); })
{
    resize(px(14325), px(9090));
    const QFont frameFont = touch::screenFont(QStringLiteral("Arial"), 11.25);
    const QFont plain = touch::screenFont(QStringLiteral("MS Sans Serif"), 8.25);

    fraLevelLogin_ = new QGroupBox(QStringLiteral("Benutzerebene"), this);
    fraLevelLogin_->setFont(frameFont);
    fraLevelLogin_->setGeometry(rectTw(8880, 1680, 4335, 5970));
    struct Place { int left, top, width; };
    // Index i is level i, and level 4's button sits at the top. pwPlaces[0] is never used, because
    // change-password buttons exist only for levels 1..4.
    const Place levelPlaces[5] = {{240, 4815, 2700}, {240, 3705, 2685}, {240, 2580, 2685}, {240, 1470, 2685}, {270, 360, 2685}};
    const Place pwPlaces[5] = {{0, 0, 0}, {3090, 3825, 1020}, {3090, 2700, 1020}, {3105, 1590, 1020}, {3105, 495, 1020}};
    const QFont levelFont = touch::screenFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    for (int i = 0; i < 5; ++i) {
        auto* b = new LevelButton(fraLevelLogin_);
        b->setFont(levelFont);
        b->setGeometry(rectTw(levelPlaces[i].left, levelPlaces[i].top, levelPlaces[i].width, 960));
        if (i == 0 || i == 4) {
            b->setIcon(padlock(i == 4));
            b->setIconSize(QSize(20, 20));
        }
        // Granted: the posted MsgUserLogin refreshes the page later.
        connect(b, &LevelButton::mouseUp, this, [this, i] {
            // When optLogin_MouseUp returns false and the model asks for focus, the button of the
            // model's selected level is checked and focused. This undoes the check of the tapped
            // button.
            if (model_.optLogin_MouseUp(i) || !model_.focusLevelButton())
                return;
            LevelButton* current = optLogin_[size_t(model_.view().selectedLevel)];
            current->setChecked(true);
            current->setFocus();
        });
        optLogin_[size_t(i)] = b;
    }
    for (int i = 1; i <= 4; ++i) {
        auto* b = new QPushButton(fraLevelLogin_);
        b->setFont(plain);
        b->setGeometry(rectTw(pwPlaces[i].left, pwPlaces[i].top, pwPlaces[i].width, 600));
        // fitted measures the button's width, so the geometry must be set before the text.
        b->setText(fitted(b, LNG_Main::GetText(759 - i)));
        connect(b, &QPushButton::clicked, this, [this, i] { model_.cmdChangePW_Click(i); });
        cmdChangePW_[size_t(i)] = b;
    }

    fraUserAcc_ = new QGroupBox(LNG_Main::GetText(846), this);
    fraUserAcc_->setFont(frameFont);
    fraUserAcc_->setGeometry(rectTw(960, 1680, 7455, 5970));
    lblUserName_ = autoLabel(QString(), fraUserAcc_, 480, 720);
    lblUserName_->setFont(touch::screenFont(QStringLiteral("MS Sans Serif"), 9.75));
    cmdUserLogin_ = new QPushButton(QStringLiteral("Login"), fraUserAcc_);
    cmdUserLogin_->setFont(plain);
    cmdUserLogin_->setGeometry(rectTw(5160, 1080, 1815, 735));
    connect(cmdUserLogin_, &QPushButton::clicked, this, [this] {
        model_.cmdUserLogin_Click();
        show_();
    });
    lblUserInfo_[0] = autoLabel(QString(), fraUserAcc_, 480, 1320);
    lblUserInfo_[0]->setFont(plain);
    lblUserInfo_[1] = autoLabel(QString(), fraUserAcc_, 480, 1680);
    lblUserInfo_[1]->setFont(touch::screenFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    lblUserInfo_[1]->setStyleSheet(QStringLiteral("color: #FF0000;"));
    const int accTexts[3] = {838, 836, 837};
    const int infoTexts[3] = {847, 848, 849};
    const int accTops[3] = {2640, 3480, 4440};
    const int infoTops[3] = {2760, 3600, 4500};
    const int infoHeights[3] = {375, 375, 495};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(LNG_Main::GetText(accTexts[i]), fraUserAcc_);
        b->setFont(plain);
        b->setGeometry(rectTw(480, accTops[i], 1815, 615));
        connect(b, &QPushButton::clicked, this, [this, i] {
            model_.cmdUserAcc_Click(i);
            show_();
        });
        cmdUserAcc_[size_t(i)] = b;
        auto* l = new QLabel(LNG_Main::GetText(infoTexts[i]), fraUserAcc_);
        l->setFont(plain);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(rectTw(2640, infoTops[i], 4515, infoHeights[i]));
        lblUserCmdInfo_[size_t(i)] = l;
    }

    // Created without a parent, so it does not go with the page's children; the destructor deletes
    // it.
    strategy_ = new LoginStrategyFrame(model_);
    connect(strategy_, &LoginStrategyFrame::strategyChosen, this, &UserPage::show_);

    // Every userLogin signal from the messenger reruns the model's level check and redraws the
    // page.
    connect(&UserAccount::Messenger(), &UserAccount::LoginMessenger::userLogin, this, [this] { Check_UserLevel(); });

    // Form_Load fills the model before the first show_ reads its View.
    model_.Form_Load();
    show_();
}

UserPage::~UserPage()
{
    // The frame works on this page's model, wherever the settings dialog has
    // put it: it must not outlive the page.
    delete strategy_.data();
}

void UserPage::Check_UserLevel()
{
    model_.Check_UserLevel();
    show_();
}

void UserPage::openDialog(UserPageModel::Dialog dialog, int maxLevel)
{
    // Each dialog runs modally through exec; the change-password dialog ignores maxLevel, and any
    // value other than NewUser opens frmNewUser in "delete" mode.
    if (dialog == UserPageModel::Dialog::ChangePassword) {
        frmEditUserPW f(this);
        f.exec();
        return;
    }
    frmNewUser f(this);
    f.SetMaxAllowedUserLevel(maxLevel);
    f.SetEditMode(dialog == UserPageModel::Dialog::NewUser ? QStringLiteral("new") : QStringLiteral("delete"));
    f.exec();
}

void UserPage::show_()
{
    const UserPageModel::View& v = model_.view();
    fraLevelLogin_->setVisible(v.levelFrameVisible);
    // Only left edge and width follow the model; top and height stay as built.
    fraLevelLogin_->setGeometry(px(v.levelFrameLeft), fraLevelLogin_->y(), px(v.levelFrameWidth), fraLevelLogin_->height());
    for (int i = 0; i < 5; ++i) {
        optLogin_[size_t(i)]->setText(v.levelCaptions[size_t(i)]);
        // Only the selected level is checked here, and exclusivity unchecks the rest; a button
        // already checked is left alone.
        if (i == v.selectedLevel && !optLogin_[size_t(i)]->isChecked())
            optLogin_[size_t(i)]->setChecked(true);
    }
    for (int i = 1; i <= 4; ++i)
        cmdChangePW_[size_t(i)]->setVisible(v.changePasswordVisible);
    fraUserAcc_->setVisible(v.accountFrameVisible);
    fraUserAcc_->move(px(v.accountFrameLeft), fraUserAcc_->y());
    lblUserName_->setText(v.userName);
    lblUserName_->adjustSize();
    cmdUserLogin_->setText(v.loginCaption);
    cmdUserLogin_->setEnabled(v.loginEnabled);
    lblUserInfo_[0]->setText(v.userInfo0);
    lblUserInfo_[0]->adjustSize();
    lblUserInfo_[1]->setText(v.userInfo1);
    lblUserInfo_[1]->adjustSize();
    for (int i = 0; i < 3; ++i) {
        cmdUserAcc_[size_t(i)]->setEnabled(v.accountButtonsEnabled);
        lblUserCmdInfo_[size_t(i)]->setEnabled(v.accountButtonsEnabled);
    }
    // strategy_ is tested first, since it may no longer point to a frame.
    if (strategy_)
        strategy_->sync();
}
