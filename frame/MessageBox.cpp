/*
 * Builds and runs the program's modal message window. MsgShow and MsgShowEx both go through Show.
 * Show takes a login level from the button texts, appends the login prompt, counts the wrapped
 * lines, and lets HintLayout size the text, panel, icon and button row in twips. It then sets rim
 * colour and caption by message kind and loops on exec until it gets an answer that needs no
 * further login. Each step runs under ErrPtnr::Proc, and a failed step ends Show with the answer
 * so far. Timer1 blinks the rim for kind 3 and closes a kind 4 window after 5 s.
 */
#include "frame/MessageBox.h"

#include "frame/AccessGate.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "frame/WrapButton.h"
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace {

// Twips to pixels at 15 per pixel, rounded: the form width 8505 gives 567 px.
int Px(int twips) { return qRound(twips / 15.0); }

QRect TwipRect(int left, int top, int width, int height)
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// Conversions to an integer take the nearest one, a tie the even one.
int Round(double v) { return int(std::nearbyint(v)); }

const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
constexpr int kBlinkMs = 500;
constexpr int kShortInfoMs = 5000;
// The text boxes' inner margin, in pixels: less than half a line, which the
// box height leaves over.
constexpr int kDocMargin = 1;

QFont TextFont()
{
    // Liberation Sans stands in for Arial 11.25 pt (15 px).
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(15);
    return f;
}

QString ForDisplay(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Both boxes are made once and hidden; Show shows only the one its layout chooses.
QTextEdit* MakeTextBox(QWidget* parent, bool scroll)
{
    auto* box = new QTextEdit(parent);
    box->setFont(TextFont());
    box->setFrameShape(QFrame::NoFrame);
    box->setReadOnly(true);
    box->setUndoRedoEnabled(false);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(kDocMargin);
    if (!scroll) {
        // The short text is a label in effect: it takes no focus.
        box->setFocusPolicy(Qt::NoFocus);
        box->setTextInteractionFlags(Qt::NoTextInteraction);
        QTextOption opt = box->document()->defaultTextOption();
        opt.setAlignment(Qt::AlignHCenter);
        box->document()->setDefaultTextOption(opt);
    }
    QPalette pal = box->palette();
    // The text background takes the palette's Light colour instead of the usual Base.
    pal.setColor(QPalette::Base, box->palette().color(QPalette::Light));
    box->setPalette(pal);
    box->hide();
    return box;
}

// Caption id of a kind: ShowMsgEx reads 897..901, ShowMsg 903..907.
int CaptionId(int32_t msgtype, bool ex)
{
    int id = 0;
    switch (msgtype) {
    case 0: id = 900; break;
    case 1: id = 897; break;
    case 2: id = 899; break;
    case 3: id = 898; break;
    case 4: id = 901; break;
    case 5: id = 897; break;
    // An unknown kind gives 0, and Show then keeps the caption already set (text 908 from the
    // constructor).
    default: return 0;
    }
    // ShowMsg captions sit 6 ids above ShowMsgEx ones: kind 3 reads 898 for Ex and 904 otherwise.
    return ex ? id : id + 6;
}

}  // namespace

namespace HintLayout {

// With 3 lines at 255 twips and ex false: text 1020, panel 1110, icon top 165 + 630/2 = 480, row
// top 1575, form 2715. With ex true the text is 3.5 * 255 = 892.5, rounded to even: 892.
Geometry Compute(int lines, int lineHeight, bool ex)
{
    Geometry g;
    if (lines <= kMaxLines) {
        g.textTop = kTextInset;
        g.textHeight = Round((lines + (ex ? 0.5 : 1.0)) * lineHeight);
        g.panelHeight = g.textHeight + 2 * kTextInset;
    } else {
        g.scroll = true;
        // More than kMaxLines lines switch to the fixed-height box with a scroll bar, starting 65
        // twips into the panel.
        g.textTop = kPanelTop - 100;
        g.textHeight = kScrollHeight;
        g.panelHeight = kScrollHeight + 2 * kTextInset;
    }
    // The difference is already whole, so the division truncates: an odd 631 would give 315.
    g.iconTop = kPanelTop + Round(g.panelHeight - kIconSize) / 2;
    g.rowTop = Round(kPanelTop + g.panelHeight + 300);
    g.formHeight = kButtonHeight + g.rowTop + 600;
    return g;
}

std::vector<int> ButtonRow(int innerWidth, const std::vector<int>& widths,
                           const std::vector<bool>& captioned, int gap)
{
    // 16-bit arithmetic with truncating division, as the row always was.
    int free = innerWidth;
    int k = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (captioned[i]) {
            free -= widths[i];
            ++k;
        }
    }
    // k buttons leave k + 1 spaces, both edges included.
    int space = free / (k + 1);
    int x = 0;
    if (space > gap) {
        space = gap;
        // A wide row keeps the gap and centres the buttons. 8505 wide with three 1965-twip
        // buttons: free 2610, space 652 becomes 60, and the buttons start at 1245, 3270 and 5295.
        // A narrow row spaces them evenly instead, with the edges equal to the gaps.
        x = (free - (k - 1) * gap) / 2;
    } else {
        x = space;
    }
    std::vector<int> xs(widths.size(), -1);
    for (size_t i = 0; i < widths.size(); ++i) {
        if (!captioned[i]) continue;
        xs[i] = x;
        x = x + widths[i] + space;
    }
    return xs;
}

bool IsLoginButton(const QString& text)
{
    if (text.isEmpty()) return false;
    const QChar c = text.back();
    // Only an ASCII digit counts, and 0 and 5..9 also mark login buttons.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int MessageLevel(const QStringList& buttons)
{
    int level = 0;
    for (const QString& b : buttons) {
        if (!IsLoginButton(b)) continue;
        const int digit = b.back().unicode() - '0';
        // Digits outside 1..4 mark a login button but do not raise the level.
        if (digit >= 1 && digit <= 4 && digit > level) level = digit;
    }
    return level;
}

int CountLines(const QString& text, const QFont& font, int widthPx)
{
    int lines = 0;
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each paragraph is laid out separately after CR/LF normalising. An empty one still counts as
    // one line, so "a\r\n\r\nb" gives 3.
    for (const QString& paragraph : ForDisplay(text).split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(opt);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the next createLine so that the wrap applies to this
            // line.
            line.setLineWidth(widthPx);
            ++n;
        }
        layout.endLayout();
        lines += std::max(n, 1);
    }
    return lines;
}

int LineHeight(const QFont& font)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setPlainText(QStringLiteral("A"));
    // A one-line document without margin gives the height a box adds per line, rounded up to a
    // whole pixel.
    return int(std::ceil(doc.size().height()));
}

}  // namespace HintLayout

using namespace HintLayout;

frmHint::frmHint(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmHint"));
    setModal(true);
    // Form_Load: the caption of an unknown kind.
    setWindowTitle(LNG_Main::GetText(908));
    setFixedWidth(Px(kFormWidth));

    fraBorder_ = new QFrame(this);
    fraBorder_->setFrameShape(QFrame::NoFrame);
    fraBorder_->setAutoFillBackground(true);
    // Show replaces this 1000-twip height with the computed panel height.
    fraBorder_->setGeometry(TwipRect(kPanelLeft, kPanelTop, kPanelWidth, 1000));
    SetRim(kRed);  // the rim's design colour

    txtWithoutScroll_ = MakeTextBox(fraBorder_, false);
    txtScroll_ = MakeTextBox(fraBorder_, true);

    imgIcon_ = new QLabel(this);
    imgIcon_->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(Px(kIconSize), Px(kIconSize)));
    imgIcon_->setGeometry(TwipRect(kIconLeft, kPanelTop, kIconSize, kIconSize));

    // Button 0 exists from the start; Show adds more as the texts need them.
    EnsureButton(0);

    Timer1_ = new QTimer(this);
    // Single-shot: a blink tick restarts it, and a short-information timeout fires once.
    Timer1_->setSingleShot(true);
    connect(Timer1_, &QTimer::timeout, this, &frmHint::Timer1_Timer);
}

QColor frmHint::ButtonFace() { return QApplication::palette().color(QPalette::Button); }

// Reads back the colour SetRim stored, which the blink compares with.
QColor frmHint::RimColor() const { return fraBorder_->palette().color(QPalette::Window); }

QPushButton* frmHint::Button(int index) const
{
    return index >= 0 && index < int(cmdButton_.size()) ? cmdButton_[size_t(index)] : nullptr;
}

QTextEdit* frmHint::TextBox() const { return scrolling_ ? txtScroll_ : txtWithoutScroll_; }

void frmHint::SetRim(const QColor& colour)
{
    QPalette pal = fraBorder_->palette();
    pal.setColor(QPalette::Window, colour);
    fraBorder_->setPalette(pal);
}

QPushButton* frmHint::EnsureButton(int index)
{
    while (int(cmdButton_.size()) <= index) {
        const int i = int(cmdButton_.size());
        auto* b = new WrapButton(this);
        b->setFont(TextFont());
        b->setAutoDefault(false);
        b->resize(Px(kButtonWidth), Px(kButtonHeight));
        b->hide();
        // Each button captures its own index, and a click answers index + 1.
        connect(b, &QPushButton::clicked, this, [this, i] { cmdButton_Click(i); });
        cmdButton_.push_back(b);
    }
    return cmdButton_[size_t(index)];
}

int16_t frmHint::MsgShowEx(int32_t msgtype, const QString& messagetext, const QStringList& buttontxt)
{
    return Show(messagetext, buttontxt, msgtype, true);
}

int16_t frmHint::MsgShow(const QString& Hinweistext, const QString& txtButton1,
                         const QString& txtButton2, const QString& txtButton3, int32_t msgtype)
{
    return Show(Hinweistext, {txtButton1, txtButton2, txtButton3}, msgtype, false);
}

int16_t frmHint::Show(const QString& text, const QStringList& buttons, int32_t msgtype, bool ex)
{
    // Names the procedure for error reports. Each Step number marks where a failure happened, and
    // a false Step returns the answer so far, which is 0 before the window is shown.
    ErrPtnr::Proc ep(QStringLiteral("frmHint"), ex ? QStringLiteral("MsgShowEx") : QStringLiteral("MsgShow"));
    int16_t answer = 0;
    int level = 0;
    QString prompt;
    QString composed;
    int lines = 0;
    Geometry g;

    if (!ep.Step(1, [&] { level = MessageLevel(buttons); })) return answer;
    if (!ep.Step(2, [&] {
            setFont(TextFont());
            composed = text;
        }))
        return answer;
    if (!ep.Step(3, [&] {
            int askLevel = level;
            prompt = UserAccount::GetLoginMsg(askLevel);
            if (!prompt.isEmpty()) composed = text + QStringLiteral("\r\n\r\n") + prompt;
        }))
        return answer;
    if (!ep.Step(4, [&] {
            // The shown box's width in pixels, less the document margin on both sides.
            lines = CountLines(composed, TextFont(), Px(kTextWidth) - 2 * kDocMargin);
        }))
        return answer;
    if (!ep.Step(5, [&] {
            // Pixels times 15 give the twips Compute works in.
            const int lineHeight = LineHeight(TextFont()) * 15;
            g = Compute(lines, lineHeight, ex);
            scrolling_ = g.scroll;
            // TextBox() finds the shown box again through scrolling_.
            QTextEdit* shown = g.scroll ? txtScroll_ : txtWithoutScroll_;
            QTextEdit* hidden = g.scroll ? txtWithoutScroll_ : txtScroll_;
            hidden->hide();
            shown->setPlainText(ForDisplay(composed));
            shown->setGeometry(TwipRect(kTextInset, g.textTop, kTextWidth, g.textHeight));
            shown->show();
            fraBorder_->setGeometry(TwipRect(kPanelLeft, kPanelTop, kPanelWidth, g.panelHeight));
        }))
        return answer;
    if (!ep.Step(6, [&] { imgIcon_->move(Px(kIconLeft), Px(g.iconTop)); })) return answer;
    if (!ep.Step(7, [&] { setFixedHeight(Px(g.formHeight)); })) return answer;
    for (int i = 0; i < int(buttons.size()); ++i) {
        if (!ep.Step(8, [&] {
                QString caption = buttons[i];
                if (IsLoginButton(caption)) {
                    // The digit is removed from the caption. In the Ex form with a prompt, text
                    // 902 is appended instead: "Delete3" becomes "Delete" plus that text.
                    caption.chop(1);
                    if (ex && !prompt.isEmpty()) caption += LNG_Main::GetText(902);
                }
                EnsureButton(i)->setText(caption);
            }))
            return answer;
    }
    if (!ep.Step(9, [&] {
            int gap = kButtonGap;
            RepositButtons(g.rowTop, gap);
        }))
        return answer;
    if (!ep.Step(10, [&] {
            // Stopping first ends any blink left from the previous message before the kind is
            // re-tagged.
            Timer1_->stop();
            timerTag_ = QString::number(msgtype);
            const int caption = CaptionId(msgtype, ex);
            // Kinds 0 and 4 get the button face, 1, 2 and 5 yellow, and 3 red blinking every 500
            // ms; 4 closes itself after 5000 ms. Kinds outside 0..5 keep the rim.
            switch (msgtype) {
            case 0: SetRim(ButtonFace()); break;
            case 1:
            case 2:
            case 5: SetRim(kYellow); break;
            case 3: SetRim(kRed); Timer1_->setInterval(kBlinkMs); break;
            case 4: SetRim(ButtonFace()); Timer1_->setInterval(kShortInfoMs); break;
            default: break;
            }
            if (caption != 0) setWindowTitle(LNG_Main::GetText(caption));
            if (msgtype == 3 || msgtype == 4) Timer1_->start();
        }))
        return answer;
    if (!ep.Step(11, [&] {
            if (const QScreen* s = screen()) {
                // Centred on the dialog's screen over its full geometry, taskbars included.
                const QRect area = s->geometry();
                move(area.x() + (area.width() - width()) / 2,
                     area.y() + (area.height() - height()) / 2);
            }
            for (;;) {
                answer_ = 0;
                exec();
                // A timeout forces 0. Otherwise n is the 1-based button index that cmdButton_Click
                // stored.
                const int n = closedItself_ ? 0 : answer_;
                answer = int16_t(n);
                if (n == 0) break;
                const QString& pressed = buttons[n - 1];
                // Ex asks for a login on a login button only when a prompt was shown; MsgShow asks
                // when the level is at least 1.
                const bool needsLogin = ex ? (!prompt.isEmpty() && IsLoginButton(pressed))
                                           : (level >= 1 && IsLoginButton(pressed));
                if (!needsLogin) break;
                // A failed login shows the window again for another answer.
                if (UserAccount::TryChangeUserLevel(level)) break;
                // A short information that timed out during the login is over.
                if (closedItself_) {
                    answer = 0;
                    break;
                }
            }
            // Ends the blink once the answer is settled.
            Timer1_->stop();
        }))
        return answer;
    return answer;
}

void frmHint::cmdButton_Click(int index)
{
    ErrPtnr::Proc ep(QStringLiteral("frmHint"), QStringLiteral("cmdButton_Click"));
    ep.Step(1, [&] {
        answer_ = index + 1;
        // done ends the exec in Show, which reads answer_.
        done(answer_);
    });
}

void frmHint::RepositButtons(int top, int& gap)
{
    ErrPtnr::Proc ep(QStringLiteral("frmHint"), QStringLiteral("RepositButtons"));
    std::vector<int> widths;
    std::vector<bool> captioned;
    std::vector<int> xs;
    if (!ep.Step(1, [&] {
            for (QPushButton* b : cmdButton_) {
                // Every button gets the same width; only the caption decides whether it is shown.
                widths.push_back(kButtonWidth);
                captioned.push_back(!b->text().isEmpty());
            }
        }))
        return;
    // The form width serves as the row width, so the row is centred on the whole window.
    if (!ep.Step(2, [&] { xs = ButtonRow(kFormWidth, widths, captioned, gap); })) return;
    ep.Step(3, [&] {
        for (size_t i = 0; i < cmdButton_.size(); ++i) {
            if (xs[i] < 0) {
                cmdButton_[i]->hide();
            } else {
                cmdButton_[i]->setGeometry(TwipRect(xs[i], top, kButtonWidth, kButtonHeight));
                cmdButton_[i]->show();
            }
        }
    });
}

void frmHint::Timer1_Timer()
{
    ErrPtnr::Proc ep(QStringLiteral("frmHint"), QStringLiteral("Timer1_Timer"));
    ep.Step(1, [&] {
        Timer1_->stop();
        if (timerTag_ == QLatin1String("3")) {
            // Alternates between red and the button face, restarting every 500 ms until Show stops
            // the timer.
            SetRim(RimColor() == ButtonFace() ? kRed : ButtonFace());
            Timer1_->start(kBlinkMs);
        } else if (timerTag_ == QLatin1String("4")) {
            // Marks the close as the window's own so that Show answers 0, even in the middle of a
            // login.
            closedItself_ = true;
            answer_ = 0;
            done(0);
        }
    });
}

// Escape also goes through reject, so it closes nothing either.
void frmHint::reject() {}
