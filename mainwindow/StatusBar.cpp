/*
 * Builds the status bar from the kItems table: one fitted label per item at a fixed pixel place,
 * with each item's colour code kept in colours_ beside its label. Every label is filtered by the
 * bar, so a left click on it becomes itemClicked. The flood panel repaints on each change of the
 * progress model. The text and colour setters compare before they write, and OutputsDisplay::Show
 * uses the same compare-then-write rule through StatusSink.
 */
#include "mainwindow/StatusBar.h"

#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "mainwindow/MainIcons.h"
#include "mainwindow/MainState.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/StatusSink.h"
#include "touch/FitText.h"
#include "touch/TouchUi.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// The progress panel: a flood bar whose fill is a whole percentage, with the
// action text (item 1) drawn over it.
class FloodPanel final : public QWidget {
public:
    // Each change of the shared progress model schedules a repaint of this panel.
    explicit FloodPanel(QWidget* parent) : QWidget(parent) {
        connect(&ProgramState::pnlWait(), &ProgressPanel::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Shrunk by one pixel so that the frame lines on the right and bottom edges fall inside
        // the widget. Dark lines on the top and left and light lines on the bottom and right give
        // a sunken edge.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const ProgressPanel& model = ProgramState::pnlWait();
        const int percent = std::clamp<int>(model.FloodPercent(), 0, 100);
        if (percent > 0)
            p.fillRect(QRect(1, 1, (width() - 2) * percent / 100, height() - 2), QColor(0x00, 0x00, 0x80));
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (model.FloodShowPct() && percent > 0) {
            p.setPen(percent >= 50 ? Qt::white : Qt::black);
            p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1% ").arg(percent));
        }
    }
};

// Left and width are pixels, points is the font size, and framed gives a sunken panel.
struct ItemLayout {
    int left, width;
    double points;
    bool bold;
    bool framed;
};

// Places in pixels from the window's left edge.
constexpr ItemLayout kItems[9] = {
    {0, 55, 11.25, false, true},     // 0 clock
    {60, 397, 11.25, false, false},  // 1 action text, inside pnlWait
    {560, 194, 11.25, false, true},  // 2 alarm or diagnosis state
    {777, 148, 11.25, false, true},  // 3 outputs
    {925, 92, 8.25, true, false},    // 4 user level (lower half of item 6)
    {465, 95, 11.25, false, false},  // 5 frame behind the screenshot button
    {923, 101, 6, true, true},       // 6 login title or user name
    {747, 14, 9, false, true},       // 7 boost
    {762, 14, 9, false, true},       // 8 standby
};

// touch::vbColor turns the colour code, which may be a system colour, into a QColor using the
// parent's palette. The Window role set here shows only while the label fills its background.
void paintBackground(QLabel* label, int32_t colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, touch::vbColor(uint32_t(colour), label->parentWidget()->palette()));
    label->setPalette(pal);
}

}  // namespace

StatusBar::StatusBar(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("StatusBar"));
    // The bar reaches down to the window's bottom edge; its items sit in its
    // top 25 pixels as the window was laid out.
    setGeometry(0, Top, window->width(), std::max(Height, window->height() - Top));
    setAutoFillBackground(true);

    timerMark_ = new QWidget(this);
    timerMark_->setObjectName(QStringLiteral("shpMainTimerActive"));
    timerMark_->setGeometry(0, 11, 2, 3);
    timerMark_->setAutoFillBackground(true);
    QPalette markPal = timerMark_->palette();
    markPal.setColor(QPalette::Window, Qt::black);
    timerMark_->setPalette(markPal);

    pnlWait_ = new FloodPanel(this);
    pnlWait_->setObjectName(QStringLiteral("pnlWait"));
    pnlWait_->setGeometry(54, 0, 410, Height);

    for (int i = 0; i < 9; ++i) {
        const ItemLayout& l = kItems[i];
        // The action label belongs to the panel, so its x of 6 lands at 54 + 6 = 60 in the bar,
        // the place given in kItems.
        QWidget* parent = i == ItemAction ? pnlWait_ : this;
        // A fixed width each: a long alarm text ("Negative Temp.-Abweichung")
        // or user name is drawn a little smaller, or cut with an ellipsis.
        auto* label = new touch::FitLabel(std::min(l.points, std::max(6.0, l.points * 0.8)), parent);
        label->setObjectName(QStringLiteral("lblStatusbar%1").arg(i));
        label->setFont(touch::screenFont(QStringLiteral("Arial"), l.points, l.bold));
        label->setAlignment(i == ItemAction ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter);
        if (l.framed)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i == ItemAction)
            label->setGeometry(6, 0, 397, Height);
        else if (i == ItemLevel)
            label->setGeometry(l.left, Height - 14, l.width, 14);
        else
            label->setGeometry(l.left, 0, l.width, Height);
        // Top alignment keeps the user name above the level text in the lower half.
        if (i == ItemUser)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // These three show what lies behind them: the flood bar behind the action text, and item 6
        // behind the level.
        const bool transparent = i == ItemAction || i == ItemLevel || i == ItemSnapperFrame;
        label->setAutoFillBackground(!transparent);
        // Every item starts at ButtonFace, transparent ones too, so setting ButtonFace on a
        // transparent item changes nothing.
        colours_[size_t(i)] = StatusColours::ButtonFace;
        if (!transparent)
            paintBackground(label, colours_[size_t(i)]);
        label->installEventFilter(this);
        items_[size_t(i)] = label;
    }
    // The boost mark (from 747) lies over the last pixels of the alarm item
    // (up to 754): an item's text keeps clear of an item laid over its end.
    for (int i = 0; i < 9; ++i) {
        // Only items placed later in the table are checked. Alarm (560 to 754) is covered by boost
        // at 747, which gives a right margin of 7; outputs (777 to 925) is covered by item 6 at
        // 923, which gives 2.
        int covered = 0;
        for (int j = i + 1; j < 9 && i != ItemAction; ++j) {
            const ItemLayout& l = kItems[i];
            if (j != ItemAction && kItems[j].left > l.left && kItems[j].left < l.left + l.width)
                covered = std::max(covered, l.left + l.width - kItems[j].left);
        }
        if (covered > 0)
            items_[size_t(i)]->setContentsMargins(0, 0, covered, 0);
    }
    // Design-time captions.
    items_[ItemClock]->setText(QStringLiteral("15:03"));
    items_[ItemAlarm]->setText(QStringLiteral("Kommunikationsfehler"));
    items_[ItemOutputs]->setText(QStringLiteral("Ausgänge AUS"));
    items_[ItemLevel]->setText(QStringLiteral("ANZEIGEN"));
    items_[ItemUser]->setText(QStringLiteral("Benutzerebene: "));
    items_[ItemBoost]->setText(QStringLiteral("B"));
    items_[ItemStandby]->setText(QStringLiteral("S"));
    // Item 4 lies over item 6.
    items_[ItemLevel]->raise();

    watchdog_ = new QLabel(this);
    watchdog_->setObjectName(QStringLiteral("imgKVZwatchdog"));
    watchdog_->setPixmap(MainIcons::Watchdog(16));
    // Centred in the 25-pixel band: (25 - 16) / 2 = 4.
    watchdog_->setGeometry(783, (Height - 16) / 2, 16, 16);
    watchdog_->hide();
    lock_ = new QLabel(this);
    lock_->setObjectName(QStringLiteral("imgKVZVeriegelt"));
    lock_->setPixmap(MainIcons::Lock(20));
    lock_->setGeometry(900, (Height - 20) / 2, 20, 20);
    lock_->hide();

    cmdSnapper_ = new QPushButton(QStringLiteral("Snapper"), this);
    cmdSnapper_->setObjectName(QStringLiteral("cmdSnapper"));
    cmdSnapper_->setGeometry(466, 1, 93, 23);
    // A click on the button leaves keyboard focus where it was.
    cmdSnapper_->setFocusPolicy(Qt::NoFocus);
    connect(cmdSnapper_, &QPushButton::clicked, this, &StatusBar::snapperClicked);
}

// Every accessor rests on this null for numbers outside 0..8: the text comes back empty, the
// colour comes back 0, and the setters do nothing.
QLabel* StatusBar::Item(int item) const { return item >= 0 && item < 9 ? items_[size_t(item)] : nullptr; }

QString StatusBar::ItemText(int item) const { return Item(item) ? Item(item)->text() : QString(); }

void StatusBar::SetItemText(int item, const QString& text) {
    if (QLabel* l = Item(item); l && l->text() != text)
        l->setText(text);
}

int32_t StatusBar::ItemColour(int item) const { return Item(item) ? colours_[size_t(item)] : 0; }

void StatusBar::SetItemColour(int item, int32_t colour) {
    QLabel* l = Item(item);
    if (!l || colours_[size_t(item)] == colour)
        return;
    colours_[size_t(item)] = colour;
    // Turning the fill on makes a transparent item (1, 4 or 5) opaque once it is given a colour
    // other than its stored one.
    l->setAutoFillBackground(true);
    paintBackground(l, colour);
}

QRect StatusBar::ItemGeometry(int item) const {
    QLabel* l = Item(item);
    if (!l)
        return {};
    // Item 1 is mapped through the panel, so its result is in window coordinates like the others.
    return QRect(l->mapTo(parentWidget(), QPoint(0, 0)), l->size());
}

void StatusBar::ShowLockIcon(bool shown) {
    // isVisibleTo(this) reads the icon's own visibility, so the answer holds even while the bar
    // itself is hidden.
    if (lock_->isVisibleTo(this) != shown)
        lock_->setVisible(shown);
}

void StatusBar::ShowWatchdogIcon(bool shown) {
    if (watchdog_->isVisibleTo(this) != shown)
        watchdog_->setVisible(shown);
}

bool StatusBar::LockIconShown() const { return lock_->isVisibleTo(this); }
bool StatusBar::WatchdogIconShown() const { return watchdog_->isVisibleTo(this); }

void StatusBar::ToggleTimerMark() { timerMark_->setVisible(!timerMark_->isVisibleTo(this)); }
bool StatusBar::TimerMarkShown() const { return timerMark_->isVisibleTo(this); }

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 9; ++i)
            if (watched == items_[size_t(i)]) {
                const auto* me = static_cast<QMouseEvent*>(event);
                // Only a left-button release inside the label emits; a press dragged off the label
                // is still consumed. Any release on an item returns true, so the label itself
                // never receives it.
                if (me->button() == Qt::LeftButton && items_[size_t(i)]->rect().contains(me->position().toPoint()))
                    emit itemClicked(i);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

namespace OutputsDisplay {

void Show(StatusSink& sink) {
    if (IsOnline) {
        Parameters().ShowOutputsState(OutputsOn);
        // With OutputsOn set and the watchdog icon shown, the page button still shows on while
        // item 3 takes the off text and colour.
        const bool on = OutputsOn && !sink.WatchdogIconShown();
        const QString compare = LNG_Main::GetText(on ? 1421 : 1423);
        if (sink.ItemText(ItemOutputs) != compare)
            sink.SetItemText(ItemOutputs, LNG_Main::GetText(on ? 1422 : 1424));
        const int32_t colour = on ? StatusColours::OutputsOn : StatusColours::OutputsOff;
        if (sink.ItemColour(ItemOutputs) != colour)
            sink.SetItemColour(ItemOutputs, colour);
    } else {
        if (sink.ItemText(ItemOutputs) != LNG_Main::GetText(1425))
            sink.SetItemText(ItemOutputs, LNG_Main::GetText(1426));
        if (sink.ItemColour(ItemOutputs) != StatusColours::Offline)
            sink.SetItemColour(ItemOutputs, StatusColours::Offline);
    }
}

}  // namespace OutputsDisplay
