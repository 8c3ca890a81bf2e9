/*
 * Builds the error dialog from four frames stacked top to bottom, laid out in twips and converted
 * to pixels. The frames hold a comment, the failure (number with description, module, procedure,
 * statement), the program-info line and the four answer buttons. SetReport fills the values and
 * arranges the frames again. Ask runs the modal loop and turns the pressed button into an answer.
 * Escape and the close request do nothing, so only a button ends the loop normally.
 */
#include "frame/ErrorDialog.h"

#include "frame/ErrorLog.h"
#include "frame/LNG_Main.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "frame/WrapButton.h"
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The screens were laid out in twips; 15 twips make one pixel.
int Px(int twips) { return qRound(twips / 15.0); }

// Each edge is rounded on its own, e.g. Px(1335) = 89 and Px(255) = 17.
QRect TwipRect(int left, int top, int width, int height)
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// Design heights of the four frames, in the order they are stacked.
constexpr int kFrameWidth = 7215;
// Together 975 + 1695 + 615 + 855 = 4140 twips, a dialog 276 pixels high and Px(7215) = 481 pixels
// wide.
constexpr int kCommentHeight = 975;
constexpr int kFehlerHeight = 1695;
constexpr int kProgInfoHeight = 615;
constexpr int kContinueHeight = 855;

QFont DialogFont(bool italic = false)
{
    // Liberation Sans stands in for Microsoft Sans Serif 8.25 pt (11 px).
    QFont f(QStringLiteral("Liberation Sans"));
    // A pixel size instead of a point size keeps the twip layout aligned whatever the screen's
    // DPI.
    f.setPixelSize(11);
    f.setItalic(italic);
    return f;
}

// A frame of the dialog: an etched box with its caption in red on the top
// line; the contents are placed inside in frame coordinates.
QWidget* MakeFrame(QWidget* parent, int textId)
{
    auto* frame = new QWidget(parent);
    frame->setFont(DialogFont());
    auto* box = new QFrame(frame);
    // The name lets FitFrame find the box again after the frame has its size.
    box->setObjectName(QStringLiteral("box"));
    box->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* caption = new QLabel(LNG_Main::GetText(textId), frame);
    caption->setObjectName(QStringLiteral("caption"));
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    caption->setPalette(pal);
    // The filled background covers the box's top line where the caption text stands.
    caption->setAutoFillBackground(true);
    caption->move(6, 0);
    caption->adjustSize();
    return frame;
}

// The box follows the frame's size; the caption sits on its top line.
void FitFrame(QWidget* frame)
{
    if (auto* box = frame->findChild<QFrame*>(QStringLiteral("box"), Qt::FindDirectChildrenOnly)) {
        // The box starts 6 px down, so its top line runs through the caption; lower() keeps it
        // beneath the caption and the contents.
        box->setGeometry(0, 6, frame->width(), frame->height() - 7);
        box->lower();
    }
}

}  // namespace

ErrorDialog::ErrorDialog(QWidget* parent)
    // A tool window: no control box and no entry in the task bar.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ErrPtnr"));
    setWindowTitle(LNG_Main::GetText(441));
    setFont(DialogFont());
    setModal(true);

    framComment_ = MakeFrame(this, 457);
    lblComment_ = new QLabel(LNG_Main::GetText(433), framComment_);
    lblComment_->setWordWrap(true);
    lblComment_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblComment_->setGeometry(TwipRect(120, 240, 6855, 615));

    framFehler_ = MakeFrame(this, 452);
    auto* icon = new QLabel(framFehler_);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(Px(480), Px(480)));
    icon->setGeometry(TwipRect(210, 330, 480, 480));
    // Rows for number, module, procedure and statement, matching lblError_ indices 0 to 3 as
    // SetReport fills them.
    const int tops[4] = {240, 960, 1200, 1440};
    const int titles[4] = {456, 455, 454, 453};
    for (int i = 0; i < 4; ++i) {
        lblErrTitel_[i] = new QLabel(LNG_Main::GetText(titles[i]), framFehler_);
        lblErrTitel_[i]->setFont(DialogFont(true));
        lblErrTitel_[i]->move(Px(960), Px(tops[i]));
        lblErrTitel_[i]->adjustSize();
        lblError_[i] = new QLabel(framFehler_);
        lblError_[i]->setTextFormat(Qt::PlainText);
        lblError_[i]->move(Px(1920), Px(tops[i]));
    }
    // Only the first value wraps, inside a fixed box 675 twips high; the other three grow to their
    // text in SetReport.
    lblError_[0]->setWordWrap(true);
    lblError_[0]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblError_[0]->setGeometry(TwipRect(1920, 240, 5205, 675));

    framProgInfo_ = MakeFrame(this, 451);
    lblProgInfo_ = new QLabel(framProgInfo_);
    lblProgInfo_->setAlignment(Qt::AlignCenter);
    lblProgInfo_->setGeometry(TwipRect(120, 240, kFrameWidth - 240, 255));

    framContinue_ = MakeFrame(this, 442);
    const int captions[4] = {446, 445, 444, 443};
    // Buttons 1335 twips wide at steps of 1800 twips; index i is the answer, in the order of
    // ErrPtnr::Answer.
    const int lefts[4] = {240, 2040, 3840, 5640};
    for (int i = 0; i < 4; ++i) {
        cmdContinue_[i] = new WrapButton(LNG_Main::GetText(captions[i]), framContinue_);
        cmdContinue_[i]->setGeometry(TwipRect(lefts[i], 240, 1335, 495));
        cmdContinue_[i]->setAutoDefault(false);
        // done(i) ends exec(). answered_ keeps the index, because Ask reads that field and not the
        // result of exec().
        connect(cmdContinue_[i], &QPushButton::clicked, this, [this, i] {
            answered_ = i;
            done(i);
        });
    }
    ArrangeFrames();
}

void ErrorDialog::SetReport(const ErrPtnr::Report& report, const QString& progInfo)
{
    lblError_[0]->setText(ErrorLog::NumberText(report.number, report.description));
    lblError_[1]->setText(report.module);
    lblError_[2]->setText(report.procedure);
    lblError_[3]->setText(QString::number(report.statement));
    // Values 1 to 3 are sized to their new text; value 0 keeps its wrapping box.
    for (int i = 1; i < 4; ++i) lblError_[i]->adjustSize();
    lblProgInfo_->setText(progInfo);
    // Lays the frames out again, and with them the dialog's size and its centring.
    ArrangeFrames();
}

void ErrorDialog::ArrangeFrames()
{
    int top = 0;
    for (auto [frame, height] : {std::pair<QWidget*, int>{framComment_, kCommentHeight},
                                 std::pair{framFehler_, kFehlerHeight},
                                 std::pair{framProgInfo_, kProgInfoHeight},
                                 std::pair{framContinue_, kContinueHeight}}) {
        frame->setGeometry(TwipRect(0, top, kFrameWidth, height));
        FitFrame(frame);
        // A frame created after the dialog first showed would otherwise stay hidden.
        frame->show();
        top += height;
    }
    for (QPushButton* b : cmdContinue_) b->show();
    setFixedSize(Px(kFrameWidth), Px(top));
    // Centred on the screen the dialog is on, over its full geometry, not over a parent window.
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

int16_t ErrorDialog::Ask()
{
    // An event loop that ends without a button (the application quitting)
    // must not read as "repeat".
    answered_ = -1;
    // A second dialog opened from a nested report runs its own exec() inside this one.
    exec();
    // For example, a quitting application ends exec() with answered_ still at -1, which becomes
    // Leave.
    return answered_ >= 0 ? int16_t(answered_) : int16_t(ErrPtnr::Leave);
}

// Escape and the window's close request both reach reject; doing nothing keeps the dialog open.
void ErrorDialog::reject() {}
