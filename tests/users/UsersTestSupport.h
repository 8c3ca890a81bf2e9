/*
 * Gives the users tests a fixture with temporary work and program directories of their own and
 * language 1. Keyboard prompts are answered from ScriptedEntry's queue, and message boxes from
 * msgAnswers. The login clock is ManualClock, whose timer fires only while Advance moves time past
 * its due point. Send and post messages of the login are recorded in messages instead of being
 * dispatched. SetUp installs every hook and closes any loaded accounts; TearDown removes the hooks
 * and fails the test if keyboard answers are left over or an error report arrived. Start re-reads
 * the files as a program start does, and OnNextModal acts on a modal window from inside its own
 * event loop.
 */
#pragma once

#include "support/TestSupport.h"
// Shared set-up of the users tests: a work directory and a program directory
// of their own, scripted keyboard and message-box answers, a clock the test
// moves, and MsgUserLogin recorded instead of dispatched.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "frame/AccessGate.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"
#include "users/LoginClock.h"
#include "users/LoginMessages.h"
#include "users/TextEntry.h"
#include "users/UserAccount.h"

namespace userstest {

using kvztest::App;

// The delivered passwords (the program itself holds only their hashes).
inline const QString kLevel23 = QStringLiteral("47");
inline const QString kLevel4 = QStringLiteral("quorbel");
inline const QString kServiceUser = QStringLiteral("Norvik");
inline const QString kServicePassword = QStringLiteral("vintraq");

// Keyboard answers in order; each records its prompt.
class ScriptedEntry : public UserAccount::TextEntry {
public:
    // A cancelled answer has confirmed false; its text is never handed out.
    struct Answer {
        bool confirmed = true;
        QString text;
    };
    std::deque<Answer> answers;
    QStringList prompts;
    // Runs once at the next prompt, while it is open (time passing, ...).
    std::function<void()> whilePrompting;

    void Add(const QString& text) { answers.push_back({true, text}); }
    void Cancel() { answers.push_back({false, QString()}); }

    // Both kinds of prompt share one queue; the default text and flag of Keyb are ignored.
    bool Keyb(const QString& prompt, const QString&, QString& text, bool) override { return next(prompt, text); }
    bool KeybPW(const QString& prompt, QString& text) override { return next(prompt, text); }

private:
    bool next(const QString& prompt, QString& text)
    {
        prompts << prompt;
        // std::exchange empties whilePrompting before the call, so it runs only once and may
        // install a new hook for the following prompt.
        if (auto during = std::exchange(whilePrompting, {}))
            during();
        // Running out of answers is a non-fatal failure, answered like a cancel with empty text.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected keyboard: " << prompt.toStdString();
            text.clear();
            return false;
        }
        const Answer a = answers.front();
        answers.pop_front();
        text = a.confirmed ? a.text : QString();
        return a.confirmed;
    }
};

// A clock that moves only when the test says so.
class ManualClock : public UserAccount::LoginClock {
public:
    QDateTime now = QDateTime(QDate(2024, 3, 7), QTime(9, 0));

    QDateTime Now() const override { return now; }
    // The first expiry is due one interval after the current time; starts counts every start,
    // restarts included.
    void StartTimer(std::chrono::milliseconds interval, std::function<void()> expiry) override
    {
        running_ = true;
        interval_ = interval;
        due_ = now.addMSecs(interval.count());
        expiry_ = std::move(expiry);
        ++starts;
    }
    void StopTimer() override { running_ = false; }
    bool TimerRunning() const override { return running_; }
    QDateTime Due() const { return due_; }

    // Fires the expiry each time its due point lies within the step, with now set to that point;
    // e.g. interval 60 s, now 9:00, a 150 s step fires at 9:01 and 9:02 and ends at 9:02:30.
    void Advance(std::chrono::milliseconds step)
    {
        const QDateTime end = now.addMSecs(step.count());
        while (running_ && due_ <= end) {
            now = due_;
            // The next due point is set before the call, so a StartTimer inside the expiry
            // replaces it, and a StopTimer ends the loop.
            due_ = due_.addMSecs(interval_.count());
            // The callable is copied so it stays alive if the expiry calls StartTimer and replaces
            // expiry_.
            auto f = expiry_;
            f();
        }
        now = end;
    }
    void AdvanceMinutes(int minutes) { Advance(std::chrono::minutes(minutes)); }

    int starts = 0;

private:
    bool running_ = false;
    std::chrono::milliseconds interval_{0};
    QDateTime due_;
    std::function<void()> expiry_;
};

// sent is true for the send hook and false for the post hook.
struct Message {
    bool sent;
    int wParam;
    int lParam;
    bool operator==(const Message&) const = default;
};

// Lets gtest print messages in failed comparisons as send(w,l) or post(w,l).
inline std::ostream& operator<<(std::ostream& os, const Message& m)
{
    return os << (m.sent ? "send(" : "post(") << m.wParam << "," << m.lParam << ")";
}

// A station of our own: work and program directory, German texts.
class UsersFixture : public ::testing::Test {
protected:
    // Held by pointer so each test gets fresh directories created in SetUp.
    std::unique_ptr<QTemporaryDir> work, program;
    ScriptedEntry keyboard;
    ManualClock clock;
    // Answers for shown message boxes in order; once empty, each box is answered with 1.
    std::deque<int16_t> msgAnswers;
    QList<modHinweis::MsgRequest> shown;
    QList<ErrPtnr::Report> failures;
    QList<Message> messages;

    void SetUp() override
    {
        App();
        work = std::make_unique<QTemporaryDir>();
        program = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(work->isValid() && program->isValid());
        Functions::SetWorkDir(work->path());
        Functions::SetAppPath(program->path());
        IniFile::ClearCache();
        // The language id is put into the ini before LNG_Main is reset.
        IniFile::SetIni("LngPtnr", "LngId", "1");
        LNG_Main::Reset();
        LNG_Main::SetCommandLine(QString());
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        Zeichnen::ResetAutoLogout();
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) -> int16_t {
            failures << r;
            return ErrPtnr::Leave;
        });
        modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& r) -> int16_t {
            shown << r;
            if (msgAnswers.empty())
                return 1;
            const int16_t a = msgAnswers.front();
            msgAnswers.pop_front();
            return a;
        });
        UserAccount::SetTextEntry(&keyboard);
        UserAccount::SetLoginClock(&clock);
        UserAccount::SetMessageHooks([this](int, int w, int l) { messages << Message{true, w, l}; },
                                     [this](int, int w, int l) { messages << Message{false, w, l}; });
        UserAccount::SetOldAccountFile(work->filePath("old/KVZCtrl.vrf"));
        // Closing here makes each test begin with no accounts loaded.
        UserAccount::CloseUserAccounts();
    }

    void TearDown() override
    {
        // Accounts are closed while the hooks are still installed, and only then are the hooks
        // removed.
        UserAccount::CloseUserAccounts();
        UserAccount::SetAccessGate(nullptr);
        UserAccount::SetTextEntry(nullptr);
        UserAccount::SetLoginClock(nullptr);
        UserAccount::SetMessageHooks({}, {});
        modHinweis::SetAnswerProvider({});
        ErrPtnr::SetAnswerProvider({});
        EXPECT_TRUE(keyboard.answers.empty()) << "keyboard answers left over";
        EXPECT_TRUE(failures.isEmpty()) << "unexpected failure: "
                                        << (failures.isEmpty() ? std::string() : failures.first().description.toStdString());
    }

    // A program start: everything read from the files again.
    void Start()
    {
        IniFile::ClearCache();
        UserAccount::CloseUserAccounts();
        UserAccount::InitUserAccounts();
    }

    QString accountFile() const { return work->filePath("usracc.vrf"); }
    QString siteFile() const { return program->filePath("users.ini"); }

    // Returns an empty array when the file cannot be opened, so a missing file reads like an empty
    // one.
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Named users with one registered user besides the service user.
    void AddUser(const QString& name, const QString& password, int level)
    {
        clsBenutzer u;
        u.setName(name);
        u.setPassword(password);
        u.setMaxLevelAllowed(uint8_t(level));
        // ASSERT in a void helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(UserAccount::AddNewUser(u)) << name.toStdString();
    }

    // Logs a named user in through the gate's prompts.
    bool Login(const QString& name, const QString& password, int level)
    {
        // Name and password are queued before the call because the gate prompts for them in that
        // order.
        keyboard.Add(name);
        keyboard.Add(password);
        return UserAccount::TryChangeUserLevel(level);
    }
};

// Calls act with the next visible modal window of type W (polled from the
// event loop the modal window runs); gives up after 10 s.
template <class W>
void OnNextModal(std::function<void(W*)> act)
{
    // Must be called before the code that opens the modal window, since the polling timer runs in
    // that window's event loop; parented to the application so it outlives the caller.
    auto* poll = new QTimer(&App());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act] {
        W* win = qobject_cast<W*>(QApplication::activeModalWidget());
        // The timer is stopped before act runs, so act is called at most once even if it opens a
        // modal loop of its own.
        if (win && win->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(win);
        } else if (clock->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

}  // namespace userstest
