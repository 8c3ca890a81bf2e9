// The message box: layout rules, kinds and timers, login buttons, offscreen.

#include "frame/AccessGate.h"
#include "frame/LNG_Main.h"
#include "frame/MessageBox.h"
#include "frame/modHinweis.h"

#include "support/TestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace HintLayout;

namespace {

// The expected positions of the packed cases step by 2025 twips, which is one button width plus
// the gap. A hidden button gets -1 and takes no slot, so the other two are packed and centred as a
// pair. In the narrow row, 26 twips stand before the first button and between each pair, so each
// step of 1991 is one button width plus 26.
TEST(HintLayout, ButtonRowIsPackedAndCentredOrSpread)
{
    struct Case {
        const char* name;
        int inner;
        std::vector<bool> captioned;
        std::vector<int> xs;
    };
    const Case cases[] = {
        {"three buttons packed with 60-twip gaps, centred", kFormWidth, {true, true, true}, {1245, 3270, 5295}},
        {"one button centred", kFormWidth, {true}, {3270}},
        {"empty first text hides its button", kFormWidth, {false, true, true}, {-1, 2257, 4282}},
        {"narrow row spreads with equal spaces", 6000, {true, true, true}, {26, 2017, 4008}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> widths(c.captioned.size(), kButtonWidth);
        EXPECT_EQ(ButtonRow(c.inner, widths, c.captioned, kButtonGap), c.xs);
    }
    // Centred: as much room left of the row as right of it.
    const std::vector<int> xs = ButtonRow(kFormWidth, {kButtonWidth, kButtonWidth, kButtonWidth},
                                          {true, true, true}, kButtonGap);
    EXPECT_EQ(xs[0], kFormWidth - (xs[2] + kButtonWidth));
}

// The other values follow from textHeight. The panel is always 90 twips taller than the text (2168
// to 2258, 6000 to 6090). The button row starts 465 below the panel's height (2258 + 465 = 2723).
// The form is 1140 taller than that row top (2723 + 1140 = 3863, and 540 + 600 = 1140 as in the
// nine-line sum). The icon offsets 889 and 2805 are each half of panelHeight minus 480.
TEST(HintLayout, HeightsFollowTheLineCount)
{
    // One line of 17 pixels is 255 twips.
    const Geometry eight = Compute(8, 255, true);
    EXPECT_FALSE(eight.scroll);
    EXPECT_EQ(eight.textHeight, 2168);  // 8.5 x 255 = 2167.5, to the even neighbour
    EXPECT_EQ(eight.panelHeight, 2258);
    EXPECT_EQ(eight.iconTop, 165 + 889);
    EXPECT_EQ(eight.rowTop, 2723);
    EXPECT_EQ(eight.formHeight, 3863);

    EXPECT_EQ(Compute(8, 255, false).textHeight, 2295);  // ShowMsg: lines + 1

    // From nine lines on, the text box stops growing: it has a fixed 6000-twip height and scrolls,
    // and its top moves to 65.
    const Geometry nine = Compute(9, 255, true);
    EXPECT_TRUE(nine.scroll);
    EXPECT_EQ(nine.textHeight, 6000);
    EXPECT_EQ(nine.textTop, 65);
    EXPECT_EQ(nine.panelHeight, 6090);
    EXPECT_EQ(nine.iconTop, 165 + 2805);
    EXPECT_EQ(nine.formHeight, 540 + 6555 + 600);
}

TEST(HintLayout, LoginButtonsAndLevel)
{
    // A button is a login button when its text ends in a digit. The digit is the level it needs,
    // and the message level is taken from those digits. Texts without a digit, and the empty text,
    // count as level 0.
    EXPECT_TRUE(IsLoginButton("Ja2"));
    EXPECT_TRUE(IsLoginButton("Login0"));
    EXPECT_FALSE(IsLoginButton("Login"));
    EXPECT_FALSE(IsLoginButton(""));
    EXPECT_EQ(MessageLevel({"Ja2", "Nein"}), 2);
    // The expected 4, not 9, shows that a trailing 9 does not raise the level.
    EXPECT_EQ(MessageLevel({"A1", "B4", "C9"}), 4);
    EXPECT_EQ(MessageLevel({"X0", "Y"}), 0);
    EXPECT_EQ(MessageLevel({"", "Abbrechen", "Login"}), 0);
}

// A scripted gate. current is the level already held. results queues the outcome of each login
// try; once the queue is empty, every try succeeds and raises current. tries and triedLevel let
// tests check whether and how the box asked for a login.
class FakeGate : public UserAccount::AccessGate {
public:
    int current = 1;
    std::deque<bool> results;
    int tries = 0;
    int triedLevel = -1;

    bool CheckLevel(int level) override { return current >= level; }
    QString GetLoginMsg(int& level) override
    {
        // Returns the empty string when the level is already held, which a box can read as no need
        // to prompt.
        return current >= level ? QString()
                                : QString::fromUtf8("Für diese Funktion wird die OPTIMIERUNG-Ebene benötigt.");
    }
    bool TryChangeUserLevel(int level) override
    {
        ++tries;
        triedLevel = level;
        const bool ok = results.empty() ? true : results.front();
        if (!results.empty()) results.pop_front();
        if (ok) current = level;
        return ok;
    }
};

class MessageBoxTest : public ::testing::Test {
protected:
    // Each test starts with German texts and cached button captions. The answer provider is
    // cleared so that a real window opens, and the fake gate is installed.
    void SetUp() override
    {
        kvztest::App();
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        modHinweis::SetAnswerProvider({});
        UserAccount::SetAccessGate(&gate_);
    }
    void TearDown() override { UserAccount::SetAccessGate(nullptr); }

    static int VisibleButtons(frmHint* d)
    {
        int n = 0;
        for (int i = 0; i < d->ButtonCount(); ++i) n += d->Button(i)->isVisible() ? 1 : 0;
        return n;
    }

    FakeGate gate_;
};

TEST_F(MessageBoxTest, ButtonTextsAreTheCachedTexts)
{
    EXPECT_EQ(TextYes, "Ja");
    EXPECT_EQ(TextNo, "Nein");
    EXPECT_EQ(TextCancel, "Abbrechen");
    EXPECT_EQ(TextRepeat, "Wiederholen");
    EXPECT_EQ(TextIgnore, "Ignorieren");
}

TEST_F(MessageBoxTest, EmptyFirstButtonKeepsTheNumbering)
{
    // The answer is the button index plus one even when the first button is hidden. Pressing
    // button 1 gives 2, and pressing button 2 gives 3.
    for (int press : {1, 2}) {
        kvztest::OnNextModal<frmHint>([press](frmHint* d) {
            EXPECT_EQ(VisibleButtons(d), 2);
            EXPECT_FALSE(d->Button(0)->isVisible());
            EXPECT_EQ(d->Button(1)->text(), "Abbrechen");
            d->Button(press)->click();
        });
        EXPECT_EQ(modHinweis::ShowMsg("Anmelden?", "", TextCancel, "Login", 5), press + 1);
    }
}

TEST_F(MessageBoxTest, KindsSetRimCaptionAndTimer)
{
    struct Case {
        int kind;
        QColor rim;
        const char* caption;
        int interval;  // 0: timer off
    };
    const Case cases[] = {
        {0, frmHint::ButtonFace(), " Info", 0},
        {1, QColor(255, 255, 0), " Warnung", 0},
        {2, QColor(255, 255, 0), " Frage", 0},
        {3, QColor(255, 0, 0), " Fehler", 500},
        {4, frmHint::ButtonFace(), " Kurzinfo", 5000},
        {5, QColor(255, 255, 0), " Warnung", 0},
        {7, QColor(255, 0, 0), " Warnung", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The case is captured by reference. This is sound only because ShowMsgEx runs the modal
        // loop, and the callback fires inside it before the loop moves on.
        kvztest::OnNextModal<frmHint>([&c](frmHint* d) {
            EXPECT_EQ(d->RimColor(), c.rim);
            EXPECT_EQ(d->windowTitle(), c.caption);
            // Only kind 3 (blinking) and kind 4 (closing by itself) start Timer1.
            EXPECT_EQ(d->Timer1()->isActive(), c.interval != 0);
            if (c.interval) EXPECT_EQ(d->Timer1()->interval(), c.interval);
            d->Button(0)->click();
        });
        EXPECT_EQ(modHinweis::ShowMsgEx(c.kind, "Text", TextYes), 1);
    }
}

TEST_F(MessageBoxTest, ShortInformationClosesItselfWithAnswerZero)
{
    kvztest::OnNextModal<frmHint>([](frmHint* d) {
        EXPECT_EQ(d->Timer1()->interval(), 5000);
        // Restarting the timer at 20 ms lets the self-close happen within the test. A box closed
        // by its timer answers 0, not a button number.
        d->Timer1()->start(20);  // the five seconds, shortened
    });
    EXPECT_EQ(modHinweis::ShowMsg("Gespeichert.", "OK", "", "", 4), 0);

    kvztest::OnNextModal<frmHint>([](frmHint* d) { d->Button(1)->click(); });
    // Clicking before the timeout still gives the normal button answer.
    EXPECT_EQ(modHinweis::ShowMsgEx(4, "Gespeichert.", "OK", TextCancel), 2);
}

TEST_F(MessageBoxTest, ErrorRimBlinksUntilAButtonIsPressed)
{
    std::vector<QColor> seen;
    kvztest::OnNextModal<frmHint>([&](frmHint* d) {
        seen.push_back(d->RimColor());
        for (int i = 0; i < 2; ++i) {
            // A 10 ms start forces one tick. After each tick the rim has toggled, and the timer
            // runs again at its 500 ms interval. That is why the expected sequence is red, button
            // face, red.
            d->Timer1()->start(10);
            QTest::qWait(60);
            seen.push_back(d->RimColor());
            EXPECT_TRUE(d->Timer1()->isActive());
            EXPECT_EQ(d->Timer1()->interval(), 500);
        }
        d->Button(0)->click();
    });
    EXPECT_EQ(modHinweis::ShowMsgEx(3, "Fehler", "OK"), 1);
    const std::vector<QColor> expected{QColor(255, 0, 0), frmHint::ButtonFace(), QColor(255, 0, 0)};
    EXPECT_EQ(seen, expected);
}

TEST_F(MessageBoxTest, EightLinesStayInTheBoxNineScroll)
{
    for (int lines : {1, 8, 9}) {
        SCOPED_TRACE(lines);
        QStringList text;
        for (int i = 1; i <= lines; ++i) text << QString("Zeile %1").arg(i);
        kvztest::OnNextModal<frmHint>([lines](frmHint* d) {
            // 400 pixels for 6000 twips is 15 twips per pixel, the same ratio as 17 pixels for 255
            // twips.
            EXPECT_EQ(d->IsScrolling(), lines > 8);
            EXPECT_TRUE(d->TextBox()->isVisible());
            if (lines > 8) {
                EXPECT_EQ(d->TextBox()->height(), 400);  // 6000 twips
            } else {
                // Every line of the short box is visible.
                const int needed = int(d->TextBox()->document()->size().height());
                EXPECT_LE(needed, d->TextBox()->height());
            }
            d->Button(0)->click();
        });
        // The lines are joined with CR LF, so each source line counts as one line of the box.
        EXPECT_EQ(modHinweis::ShowMsgEx(0, text.join("\r\n"), "OK"), 1);
    }
    // A long line wraps: it counts as several lines.
    EXPECT_GT(CountLines(QString(400, 'x'), QFont("Liberation Sans"), 475), 1);
}

TEST_F(MessageBoxTest, UnusableButtonListShowsNothing)
{
    // An empty button list and a list of four buttons are both rejected with answer 0, and no
    // modal window is opened.
    EXPECT_EQ(modHinweis::ShowMsgEx(0, "Text", QStringList{}), 0);
    EXPECT_EQ(modHinweis::ShowMsgEx(0, "Text", "1", "2", "3", "4"), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageBoxTest, LoginButtonWithoutTheLevelAsksForTheLogin)
{
    gate_.current = 1;
    // "Nein" answers at once.
    kvztest::OnNextModal<frmHint>([](frmHint* d) {
        EXPECT_TRUE(d->TextBox()->toPlainText().endsWith(
            QString::fromUtf8("Löschen?\n\nFür diese Funktion wird die OPTIMIERUNG-Ebene benötigt.")));
        EXPECT_EQ(d->Button(0)->text(), "Ja (login)");
        EXPECT_EQ(d->Button(1)->text(), "Nein");
        d->Button(1)->click();
    });
    // TextYes + "2" makes "Ja2", a login button for level 2. With level 1 held, the box appends
    // the gate's message after a blank line and marks the button "(login)". Pressing "Nein"
    // answers 2 and never calls the gate.
    EXPECT_EQ(modHinweis::ShowMsgEx(2, QString::fromUtf8("Löschen?"), TextYes + "2", TextNo), 2);
    EXPECT_EQ(gate_.tries, 0);

    // The first button asks; a failed login shows the same box again.
    gate_.results = {false, true};
    int shown = 0;
    kvztest::OnNextModal<frmHint>([&](frmHint* d) {
        ++shown;
        d->Button(0)->click();
        kvztest::OnNextModal<frmHint>([&, d](frmHint* again) {
            ++shown;
            EXPECT_EQ(again, d);
            EXPECT_EQ(again->Button(0)->text(), "Ja (login)");
            again->Button(0)->click();
        });
    });
    EXPECT_EQ(modHinweis::ShowMsgEx(2, QString::fromUtf8("Löschen?"), TextYes + "2", TextNo), 1);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(gate_.tries, 2);
    EXPECT_EQ(gate_.triedLevel, 2);
}

TEST_F(MessageBoxTest, LoginButtonAtTheLevelAnswersAtOnce)
{
    // With level 2 already held, ShowMsgEx shows no prompt and plain "Ja", and it answers without
    // calling the gate.
    gate_.current = 2;
    kvztest::OnNextModal<frmHint>([](frmHint* d) {
        EXPECT_EQ(d->TextBox()->toPlainText(), QString::fromUtf8("Löschen?"));
        EXPECT_EQ(d->Button(0)->text(), "Ja");
        d->Button(0)->click();
    });
    EXPECT_EQ(modHinweis::ShowMsgEx(2, QString::fromUtf8("Löschen?"), TextYes + "2", TextNo), 1);
    EXPECT_EQ(gate_.tries, 0);

    // ShowMsg asks the gate after every login button, prompt or not.
    kvztest::OnNextModal<frmHint>([](frmHint* d) {
        EXPECT_EQ(d->Button(0)->text(), "Ja");
        d->Button(0)->click();
    });
    // The results queue is empty, so this single try succeeds and raises tries to 1.
    EXPECT_EQ(modHinweis::ShowMsg(QString::fromUtf8("Löschen?"), TextYes + "2", TextNo, "", 2), 1);
    EXPECT_EQ(gate_.tries, 1);
}

TEST_F(MessageBoxTest, StandInGateAllowsEverything)
{
    // With no gate set, every check passes, no login message is given and every level change
    // succeeds.
    UserAccount::SetAccessGate(nullptr);
    int level = 4;
    EXPECT_TRUE(UserAccount::CheckLevel(4));
    EXPECT_TRUE(UserAccount::GetLoginMsg(level).isEmpty());
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(4));
}

TEST_F(MessageBoxTest, AnswerProviderStandsInForTheWindow)
{
    std::vector<modHinweis::MsgRequest> seen;
    // The provider answers in place of a window: every call returns 3 and no dialog opens. The
    // recorded requests show the button texts and whether the call came through ShowMsgEx.
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& r) {
        seen.push_back(r);
        return int16_t(3);
    });
    EXPECT_EQ(modHinweis::ShowMsg("Frage", TextYes, TextNo, TextCancel, 2), 3);
    EXPECT_EQ(modHinweis::ShowMsgEx(1, "Warnung", TextYes), 3);
    // The provider is cleared here, before the assertions, so a failed assertion cannot leave it
    // in place.
    modHinweis::SetAnswerProvider({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].buttons, QStringList({"Ja", "Nein", "Abbrechen"}));
    EXPECT_FALSE(seen[0].ex);
    EXPECT_EQ(seen[1].kind, 1);
    EXPECT_TRUE(seen[1].ex);
}

TEST_F(MessageBoxTest, RenderForInspection)
{
    kvztest::OnNextModal<frmHint>([](frmHint* d) {
        d->grab().save("/tmp/frameB-msgbox.png");
        // Button 2 is "Abbrechen". The answer is not checked; the test only writes an image of the
        // three-button box.
        d->Button(2)->click();
    });
    modHinweis::ShowMsg(QString::fromUtf8("Die Rezeptdatei wurde geändert.\r\nSollen die Änderungen "
                                          "gespeichert werden, bevor das Werkzeug gewechselt wird?"),
                        TextYes, TextNo, TextCancel, 2);
}

}  // namespace
