/*
 * A small always-on-top window over the status bar that shows, for each alarm-table entry, how
 * many active zones have that entry as their highest alarm. StationAlarmSource connects the model
 * to the zone data and AlarmLUT through callbacks. AlarmPopUpModel counts the zones and lays out
 * the bars, and a click on a bar lists the zones behind it. frmAlarmPopUp redraws once a second
 * through a single-shot timer, keeps its bottom edge on the main window's bottom, and fades in on
 * open and out on close. Show keeps at most one window alive through g_popup.
 */
#include "alarms/AlarmPopUp.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include "devices/Model.h"
#include "devices/kvzAlarms.h"
#include "frame/Algorithmen.h"
#include "frame/ErrPtnr.h"
#include "frame/ProgramState.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "frame/StringFunctions.h"

namespace {

const QString kModule = QStringLiteral("frmAlarmPopUp");
const QColor kBack(80, 100, 240);

QColor FromBgr(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// QPointer clears itself when the window deletes itself on close, so Show then builds a new one.
QPointer<frmAlarmPopUp> g_popup;

}  // namespace

AlarmPopUpModel::Source StationAlarmSource() {
    AlarmPopUpModel::Source s;
    s.online = [] { return IsOnline != 0; };
    s.zoneCount = [] { return int(ZoneCount); };
    s.mode = [](int z) { return int(Zones(z).Betriebsart()); };
    s.maxAlarm = [](int z) { return int(Zones(z).GetMaxAlarm()); };
    // An empty table gives -1.
    s.lastEntry = [] { return int(AlarmLUT.size()) - 1; };
    s.text = [](int j) { return AlarmLUT[size_t(j)].Text; };
    s.colour = [](int j) { return AlarmLUT[size_t(j)].Colour; };
    s.zoneName = [](int z) { return Zones(z).ZoneName; };
    return s;
}

// ---- the model ------------------------------------------------------------------

AlarmPopUpModel::AlarmPopUpModel(Source source) : source_(std::move(source)) {}

QRect AlarmPopUpModel::Place(int k, int innerWidth) {
    // Slots are 1-based: slot 1 spans y 32..65 and slot 2 spans y 72..105, as QRect's corner
    // points are inclusive.
    const int left = 3, top = 32 + 40 * (k - 1);
    return QRect(QPoint(left, top), QPoint(innerWidth - left, top + 33));
}

// Zero or one kind keeps the small height; otherwise 3 kinds give 3*42+62 = 188, and anything past
// 7 kinds is capped at 356.
int AlarmPopUpModel::HeightFor(int kinds) { return kinds <= 1 ? SmallHeightPx : std::min(kinds, 7) * 42 + 62; }

touch::FittedText AlarmPopUpModel::BarText(const Bar& bar, const QFont& font) {
    // From 5 pixels into the bar to 3 before its end: the window is 223
    // pixels wide, so a long alarm text is drawn smaller or cut visibly.
    return touch::fitText(bar.text, font, bar.place.right() - 3 - (bar.place.left() + 5), 8.25);
}

QColor AlarmPopUpModel::Light(int32_t bgr) {
    const QColor c = FromBgr(bgr);
    // Each channel is raised by 20 and capped at 255.
    return QColor(std::min(c.red() + 20, 255), std::min(c.green() + 20, 255), std::min(c.blue() + 20, 255));
}

void AlarmPopUpModel::Draw(int innerWidth) {
    bars_.clear();
    kinds_ = 0;
    if (source_.online()) {
        const int last = source_.lastEntry();
        // Sized at least 1, so an empty table still leaves counts_ non-empty.
        counts_.assign(size_t(std::max(last, 0)) + 1, 0);
        const int zones = source_.zoneCount();
        for (int z = 1; z <= zones; ++z) {
            // Zones whose mode is 0 or below are not counted.
            if (source_.mode(z) <= 0)
                continue;
            const int entry = source_.maxAlarm(z);
            // A highest-alarm index outside the table is ignored.
            if (entry >= 0 && entry <= last)
                ++counts_[size_t(entry)];
        }
        // Entries 0 up to last-1 are walked, the same walk ClickText makes.
        for (int j = 0; j < last; ++j) {
            if (counts_[size_t(j)] <= 0)
                continue;
            ++kinds_;
            // Kinds beyond the slots still count toward the height, but get no bar.
            if (kinds_ > Places)
                continue;
            Bar bar;
            bar.entry = j;
            bar.count = counts_[size_t(j)];
            bar.place = Place(kinds_, innerWidth);
            bar.dark = FromBgr(source_.colour(j));
            bar.light = Light(source_.colour(j));
            // The count and the entry's text fill the pattern in that order.
            bar.text = StringFunctions::Sprintf(QStringLiteral("([*]x)  [*]"), bar.count, source_.text(j));
            // Dark on light alarm colours (yellow), light on dark ones.
            bar.ink = FromBgr(int32_t(Zeichnen::GetContrastTextColor(uint32_t(source_.colour(j)))));
            bars_.push_back(bar);
        }
    }
    heightPx_ = HeightFor(kinds_);
}

QString AlarmPopUpModel::ClickText(int x, int y, int innerWidth) const {
    int place = 0;
    for (int k = 1; k <= Places && !place; ++k) {
        const QRect r = Place(k, innerWidth);
        // Borders are excluded: a click exactly on a bar's edge hits no slot.
        if (r.top() < y && y < r.bottom() && r.left() < x && x < r.right())
            place = k;
    }
    if (!place || counts_.empty())
        return {};
    int entry = -1;
    int seen = 0;
    for (size_t j = 0; j + 1 < counts_.size(); ++j) {
        // The n-th slot is the n-th entry with a count above zero, the same order Draw gave the
        // bars.
        if (counts_[j] > 0 && ++seen == place) {
            entry = int(j);
            break;
        }
    }
    if (entry < 0)
        return {};
    QString zones;
    const int n = source_.zoneCount();
    for (int z = 1; z <= n; ++z)
        if (source_.maxAlarm(z) == entry)
            zones += QStringLiteral(" - ") + source_.zoneName(z) + QStringLiteral("\r\n");
    // With no zone at that entry, no message is shown.
    if (zones.isEmpty())
        return {};
    return LNG_Main::GetText(529) + source_.text(entry) + QStringLiteral(":\r\n\r\n") + zones;
}

// ---- the window -------------------------------------------------------------------

frmAlarmPopUp::frmAlarmPopUp(AlarmPopUpModel::Source source, const QRect& mainWindow, int statusItemLeft)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      model_(std::move(source)),
      main_(mainWindow),
      timer_(new QTimer(this)),
      header_(new QLabel(this)),
      close_(new QPushButton(this)) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Load"));
    setObjectName(QStringLiteral("frmAlarmPopUp"));
    // The window deletes itself once a close is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    ep.Step(1, [&] {
        header_->setText(LNG_Main::GetText(530));
        QFont hf(QStringLiteral("Arial"));
        hf.setPointSizeF(9.75);
        hf.setBold(true);
        header_->setFont(hf);
        header_->setStyleSheet(QStringLiteral("color: #FFFFC0; background: transparent;"));
        header_->move(6, 2);
        header_->adjustSize();
        QFont f = font();
        f.setBold(true);
        f.setPointSize(11);
        setFont(f);
        close_->setText(QStringLiteral("\u25BC"));
        close_->setFocusPolicy(Qt::NoFocus);
        connect(close_, &QPushButton::clicked, this, &QWidget::close);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { DrawAlarmBars(); });
        setFixedWidth(AlarmPopUpModel::WidthPx);
        // Its left edge is 15 pixels left of the status item, and its bottom sits on the main
        // window's bottom.
        move(main_.left() + statusItemLeft - 15, main_.top() + main_.height() - AlarmPopUpModel::SmallHeightPx);
        resize(AlarmPopUpModel::WidthPx, AlarmPopUpModel::SmallHeightPx);
        DrawAlarmBars();
        // The window is fully transparent before it is shown, so the fade starts from nothing.
        setWindowOpacity(0.0);
        show();
        raise();
        // Into view to 94 % in steps of 2 % (48 steps).
        fade_ = new QPropertyAnimation(this, "windowOpacity", this);
        fade_->setDuration(48 * 10);
        fade_->setStartValue(0.0);
        fade_->setEndValue(0.94);
        fade_->start();
    });
}

frmAlarmPopUp* frmAlarmPopUp::Current() { return g_popup.data(); }

frmAlarmPopUp* frmAlarmPopUp::Show(AlarmPopUpModel::Source source, const QRect& mainWindow, int statusItemLeft) {
    // A second call brings the existing window forward instead of opening another.
    if (g_popup) {
        g_popup->raise();
        g_popup->activateWindow();
        return g_popup;
    }
    g_popup = new frmAlarmPopUp(std::move(source), mainWindow, statusItemLeft);
    return g_popup;
}

void frmAlarmPopUp::DrawAlarmBars() {
    // The next tick re-arms whatever happens here: a failing drawing leaves
    // the window usable.
    timer_->start(1000);
    model_.Draw(width());
    const int h = model_.HeightPx();
    if (h != height()) {
        resize(width(), h);
        // The window grows and shrinks upward, keeping its bottom on the main window's bottom.
        move(x(), main_.top() + main_.height() - h);
    }
    update();
}

void frmAlarmPopUp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBack);
    p.fillRect(QRect(0, 1, width(), 10), QColor(0, 0, 255));
    p.fillRect(QRect(0, 10, width(), 13), QColor(0, 0, 192));
    p.setFont(font());
    for (const AlarmPopUpModel::Bar& bar : model_.Bars()) {
        const QRect r = bar.place;
        // The upper half of each bar gets the light colour and the lower part the dark one, so
        // each bar looks shaded.
        const int mid = (r.top() + r.bottom()) / 2;
        p.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right() - 1, mid - 1)), bar.light);
        p.fillRect(QRect(QPoint(r.left(), mid), QPoint(r.right() - 1, mid + 19)), bar.dark);
        const touch::FittedText shown = AlarmPopUpModel::BarText(bar, font());
        p.setFont(shown.font);
        // d is the space the fitted font leaves in the bar; half of it above the text centres the
        // text vertically.
        const int d = (r.bottom() - r.top()) - p.fontMetrics().height();
        p.setPen(bar.ink);
        p.drawText(QPoint(r.left() + 5, r.top() + d / 2 + p.fontMetrics().ascent()), shown.text);
    }
}

void frmAlarmPopUp::ClickAt(const QPoint& point) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Click"));
    ep.Step(1, [&] {
        const QString text = model_.ClickText(point.x(), point.y(), width());
        if (!text.isEmpty())
            modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), 0);
    });
}

void frmAlarmPopUp::mousePressEvent(QMouseEvent* event) {
    press_ = event->position().toPoint();
    // The offset from the window's corner to the cursor lets the window follow the cursor without
    // jumping.
    dragOffset_ = event->globalPosition().toPoint() - pos();
    dragged_ = false;
}

void frmAlarmPopUp::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint target = event->globalPosition().toPoint() - dragOffset_;
    // A drag starts only after more than 2 pixels of movement; from then on the window follows
    // every move.
    if ((target - pos()).manhattanLength() > 2 || dragged_) {
        dragged_ = true;
        move(target);
    }
}

void frmAlarmPopUp::mouseReleaseEvent(QMouseEvent* event) {
    // A press that became a drag does not count as a click.
    if (!dragged_ && event->button() == Qt::LeftButton)
        ClickAt(press_);
    dragged_ = false;
}

// The close button runs along the bottom 26 pixels, under the bars.
void frmAlarmPopUp::resizeEvent(QResizeEvent*) { close_->setGeometry(0, height() - 26, width(), 26); }

void frmAlarmPopUp::closeEvent(QCloseEvent* event) {
    // The second close, which comes from the fade-out's end, is accepted and deletes the window.
    if (closing_) {
        event->accept();
        return;
    }
    // Out of view from 90 % in steps of 4 %, then gone.
    event->ignore();
    closing_ = true;
    // No redraws run while the window fades out.
    timer_->stop();
    if (fade_)
        fade_->stop();
    auto* out = new QPropertyAnimation(this, "windowOpacity", this);
    out->setDuration(23 * 10);
    out->setStartValue(std::min(windowOpacity(), 0.90));
    out->setEndValue(0.02);
    connect(out, &QPropertyAnimation::finished, this, [this] { close(); });
    out->start();
}
