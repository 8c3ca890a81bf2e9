#pragma once

#include <QString>

#include <array>
#include <functional>

// The user page of the settings dialog without its window: what the refresh
// (Check_UserLevel) shows, and the handlers of its controls. Places and
// widths are in twips inside the page's content frame.
class UserPageModel {
public:
    static constexpr int PageWidth = 14325;
    static constexpr int LevelFrameWidthService = 4290;
    static constexpr int LevelFrameWidth = 3075;
    static constexpr int AccountFrameWidth = 7455;

    struct View {
        bool levelFrameVisible = false;    // fraLevelLogin: level passwords
        int levelFrameLeft = 8880;
        int levelFrameWidth = 4335;
        int selectedLevel = 0;             // optLogin(i) selected
        std::array<QString, 5> levelCaptions;
        bool changePasswordVisible = false;  // cmdChangePW(1..4): level 4 only
        bool accountFrameVisible = false;  // fraUserAcc: named users
        int accountFrameLeft = 960;
        QString userName;                  // lblUserName
        QString loginCaption = QStringLiteral("Login");  // cmdUserLogin
        bool loginEnabled = true;
        QString userInfo0, userInfo1;      // lblUserInfo(0), lblUserInfo(1)
        bool accountButtonsEnabled = false;  // cmdUserAcc(i), lblUserCmdInfo(i)
        bool retryLabelVisible = false;    // lblAnzRetrys of the bus page
        int loginStrategyOption = 0;       // optLoginStrategy(i) selected
        bool autoLogoutChecked = false;    // chkAutoRelog
    };

    enum class Dialog { NewUser, ChangePassword, DeleteUser };
    // Opens the dialog modally and returns when it has closed; maxLevel is
    // what frmNewUser.SetMaxAllowedUserLevel gets.
    using DialogOpener = std::function<void(Dialog dialog, int maxLevel)>;

    explicit UserPageModel(DialogOpener opener = {});

    // The settings dialog's load: strategy option and auto-logout box, then
    // the first refresh.
    void Form_Load();

    void Check_UserLevel();
    const View& view() const { return view_; }

    // True when the level is now in force. Refused: the current level's
    // button is selected again and wants the focus (focusLevelButton).
    bool optLogin_MouseUp(int index);
    bool focusLevelButton() const { return focusLevel_; }
    void cmdUserLogin_Click();
    void cmdUserAcc_Click(int index);
    void cmdChangePW_Click(int index);
    void optLoginStrategy_Click(int index);
    void chkAutoRelog_Click(bool checked);

    void setDialogOpener(DialogOpener opener) { opener_ = std::move(opener); }

private:
    View view_;
    DialogOpener opener_;
    bool focusLevel_ = false;
};
