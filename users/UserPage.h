#pragma once

#include "users/UserPageModel.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QRadioButton;

// A level button of the user page: selected like an option button; the
// login is tried when a mouse button (any) is released over it.
class LevelButton : public QPushButton {
    Q_OBJECT
public:
    explicit LevelButton(QWidget* parent = nullptr);

signals:
    void mouseUp();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// fraLogInStrategy: the login strategy and the automatic logout. It belongs
// on the settings dialog's service page, which only level 4 enters.
class LoginStrategyFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit LoginStrategyFrame(UserPageModel& model, QWidget* parent = nullptr);

    QRadioButton* optLoginStrategy(int i) const { return opt_[size_t(i & 1)]; }
    QCheckBox* chkAutoRelog() const { return chk_; }
    void sync();

signals:
    void strategyChosen();

private:
    UserPageModel& model_;
    std::array<QRadioButton*, 2> opt_{};
    QCheckBox* chk_;
    bool syncing_ = false;
};

// Page 0 of the settings dialog: the content frame (14325 x 9090 twips) with
// the level frame and the account frame. The settings dialog embeds it,
// places strategyFrame() on its service page, and calls Check_UserLevel on
// every MsgUserLogin; until a dispatcher takes the messages over, the page
// follows UserAccount::Messenger() itself.
class UserPage : public QWidget {
    Q_OBJECT
public:
    explicit UserPage(QWidget* parent = nullptr);
    ~UserPage() override;

    UserPageModel& model() { return model_; }
    void Check_UserLevel();
    // Made without a parent; the settings dialog reparents it. It goes with
    // the page.
    LoginStrategyFrame* strategyFrame() const { return strategy_; }

    QGroupBox* fraLevelLogin() const { return fraLevelLogin_; }
    LevelButton* optLogin(int i) const { return optLogin_[size_t(i)]; }
    QPushButton* cmdChangePW(int i) const { return cmdChangePW_[size_t(i)]; }
    QGroupBox* fraUserAcc() const { return fraUserAcc_; }
    QLabel* lblUserName() const { return lblUserName_; }
    QPushButton* cmdUserLogin() const { return cmdUserLogin_; }
    QLabel* lblUserInfo(int i) const { return lblUserInfo_[size_t(i & 1)]; }
    QPushButton* cmdUserAcc(int i) const { return cmdUserAcc_[size_t(i)]; }
    QLabel* lblUserCmdInfo(int i) const { return lblUserCmdInfo_[size_t(i)]; }

private:
    void openDialog(UserPageModel::Dialog dialog, int maxLevel);
    void show_();

    UserPageModel model_;
    QGroupBox* fraLevelLogin_;
    std::array<LevelButton*, 5> optLogin_{};
    std::array<QPushButton*, 5> cmdChangePW_{};
    QGroupBox* fraUserAcc_;
    QLabel* lblUserName_;
    QPushButton* cmdUserLogin_;
    std::array<QLabel*, 2> lblUserInfo_{};
    std::array<QPushButton*, 3> cmdUserAcc_{};
    std::array<QLabel*, 3> lblUserCmdInfo_{};
    QPointer<LoginStrategyFrame> strategy_;
};
