/*
 * Builds the faceplate's widgets and fills them from a zone choice. The constructor lays out a
 * raised panel with a title, two hidden arrows that re-emit arrowClicked, four caption and value
 * rows, the AC button, three mode buttons, and a tuning group with two boxes and a hidden
 * acknowledge button. Presses go straight to Parameters() commands. Show is the refresh: it sets
 * the title, then fills the values either from the single selected zone or as ranges over all
 * selected zones. It then sets row visibility, the mode, the tuning boxes and the acknowledge
 * button from the Faceplate::Aggregate it built. Each part is a numbered ErrPtnr step, and a step
 * that reports failure ends the refresh.
 */
#include "overview/ZoneFaceplate.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "mainwindow/ParametersApi.h"
#include "overview/FaceplateModel.h"
#include "overview/GraphicalButton.h"
#include "overview/ZoneAppearance.h"
#include "overview/ZoneLabel.h"
#include "touch/TouchUi.h"

using namespace ZoneAppearance;

namespace {

const QString kModule = QStringLiteral("main_form");
constexpr double kOneZoneSize = 18;
constexpr double kRangeSize = 15;

void setVisibleIfDiffers(QWidget* w, bool visible) {
    // isHidden() equal to the wanted visibility means the widget is in the wrong state. Only then
    // is setVisible called, so a refresh that changes nothing sends no show or hide.
    if (w->isHidden() == visible)
        w->setVisible(visible);
}

Faceplate::ZoneValues valuesOf(clsKVZ_Zone& zone) {
    // All seven fields come from one Snapshot call. The order of the braced list must follow the
    // field order of Faceplate::ZoneValues.
    const ZoneSnapshot s = Snapshot(zone);
    return {s.actual, s.setpoint, s.output, s.current, s.mode, s.tune, s.monitoring};
}

}  // namespace

ZoneFaceplate::ZoneFaceplate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZoneFaceplate"));
    resize(700, 560);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("sspZoneFaceplate"));
    // The rectangle is given in twips and converted to pixels by touch::rectTw.
    panel_->setGeometry(touch::rectTw(720, 720, 5775, 6360));
    static_cast<QFrame*>(panel_)->setFrameStyle(QFrame::Panel | QFrame::Raised);

    title_ = new QLabel(panel_);
    title_->setObjectName(QStringLiteral("lblZonenames"));
    title_->setGeometry(40, 8, 305, 32);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(touch::screenFont(QStringLiteral("Arial"), 12, true, true));
    for (int i = 0; i < 2; ++i) {
        QPushButton* a = new QPushButton(i == 0 ? QStringLiteral("◀") : QStringLiteral("▶"), panel_);
        a->setObjectName(QStringLiteral("cmdScrZone%1").arg(i));
        // The left arrow at x 4 and the right one at 349 flank the 305-wide title that starts at
        // 40 and ends at 345.
        a->setGeometry(i == 0 ? 4 : 349, 6, 32, 32);
        a->setFocusPolicy(Qt::NoFocus);
        a->hide();
        connect(a, &QPushButton::clicked, this, [this, i] { emit arrowClicked(i); });
        arrow_[size_t(i)] = a;
    }

    const QFont captionFont = touch::screenFont(QStringLiteral("Arial"), 11.25);
    for (int i = 0; i < 4; ++i) {
        QLabel* c = new QLabel(panel_);
        // Rows start at y 56 and are 66 pixels apart, so row 2 (output level) is at 188, the same
        // y the AC button uses beside it.
        c->setGeometry(16, 56 + i * 66, 150, 48);
        c->setFont(captionFont);
        c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        caption_[size_t(i)] = c;
        ZoneLabel* v = new ZoneLabel(panel_);
        v->setObjectName(QStringLiteral("lblZoneVal%1").arg(i));
        v->setGeometry(170, 56 + i * 66, 160, 48);
        v->setBorder(true);
        v->setBackColor(kWhite);
        v->setTextFont(touch::screenFont(QStringLiteral("Arial"), kOneZoneSize));
        value_[size_t(i)] = v;
    }
    // A press on the setpoint or the output level starts the command for
    // the whole choice; the actual value and the current take none.
    connect(value_[1], &ZoneLabel::pressed, this, [] { Parameters().sendparam(1); });
    connect(value_[2], &ZoneLabel::pressed, this, [] { Parameters().sendparam(2); });

    ac_ = new QPushButton(QStringLiteral("AC"), panel_);
    ac_->setObjectName(QStringLiteral("cmdACparameter"));
    ac_->setGeometry(336, 56 + 2 * 66, 40, 48);
    ac_->setFocusPolicy(Qt::NoFocus);
    connect(ac_, &QPushButton::clicked, this, [] {
        ErrPtnr::Proc ep(kModule, QStringLiteral("cmdACparameter_Click"));
        ep.Step(1, [] { Parameters().sendparam(4); });
    });

    caption_[4] = new QLabel(panel_);
    caption_[4]->setGeometry(16, 326, 250, 26);
    caption_[4]->setFont(captionFont);
    const QFont modeFont = touch::screenFont(QStringLiteral("Arial"), 12, true, true);
    // Array index i is both the colour and text choice and the mode number sent to SetZoneMode: 0
    // OFF, 1 MAN, 2 PID.
    const uint32_t modeColour[3] = {0x000000, 0x808000, 0x00C0C0};
    const char* modeText[3] = {"OFF", "MAN", "PID"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = GraphicalButton(panel_, QRect(16 + i * 120, 356, 110, 50), modeFont, modeColour[i]);
        b->setObjectName(QStringLiteral("optZoneMode%1").arg(i));
        b->setText(QString::fromLatin1(modeText[i]));
        // The press sends the mode; the button then shows itself chosen as
        // an option button does, until the next refresh shows the zones' mode.
        connect(b, &QPushButton::pressed, this, [i] { Parameters().SetZoneMode(int16_t(i)); });
        // setMode(i) checks the pressed button and unchecks the other two, each only when it
        // differs.
        connect(b, &QPushButton::clicked, this, [this, i] { setMode(i); });
        mode_[size_t(i)] = b;
    }

    tuning_ = new QGroupBox(this);
    tuning_->setObjectName(QStringLiteral("fraTuning"));
    tuning_->setGeometry(460, 48, 200, 170);
    const QFont tuneFont = touch::screenFont(QStringLiteral("Arial"), 9.75, true);
    for (int i = 0; i < 2; ++i) {
        QPushButton* t = GraphicalButton(tuning_, QRect(10, 24 + i * 46, 180, 40), tuneFont);
        t->setObjectName(QStringLiteral("chkTune%1").arg(i));
        // A pressed box cannot be pressed again; a released one can.
        connect(t, &QPushButton::toggled, t, [t](bool on) { t->setEnabled(!on); });
        // clicked comes only from a user action, so the setChecked calls in Show never reach this
        // command. Box 0 sends tuning 0 and box 1 sends tuning 1.
        connect(t, &QPushButton::clicked, this, [i] { Parameters().SetTuning(int16_t(i)); });
        tune_[size_t(i)] = t;
    }
    tuneAck_ = new QPushButton(tuning_);
    tuneAck_->setObjectName(QStringLiteral("cmdTuneAck"));
    tuneAck_->setGeometry(10, 116, 180, 40);
    tuneAck_->setFont(tuneFont);
    tuneAck_->setFocusPolicy(Qt::NoFocus);
    // The button stays hidden until step 9 of Show finds a tuning error in the aggregate.
    tuneAck_->hide();
    connect(tuneAck_, &QPushButton::clicked, this, [] { Parameters().AcknowledgeTuning(); });

    OnLanguage();
}

void ZoneFaceplate::OnLanguage() {
    // The ids follow the row order actual, setpoint, output, current, and then caption 4, the mode
    // caption above the mode buttons.
    const int ids[5] = {1443, 1441, 1442, 1444, 1440};
    for (int i = 0; i < 5; ++i)
        caption_[size_t(i)]->setText(LNG_Main::GetText(ids[i]));
    tune_[0]->setText(LNG_Main::GetText(1547));
    tune_[1]->setText(LNG_Main::GetText(1438));
    tuneAck_->setText(LNG_Main::GetText(1439));
    tuning_->setTitle(LNG_Main::GetText(1437));
}

void ZoneFaceplate::SetArrowsVisible(bool visible) {
    for (QPushButton* a : arrow_)
        setVisibleIfDiffers(a, visible);
}

void ZoneFaceplate::setRangeLabel(int field, int32_t minimum, int32_t maximum, const QString& unit) {
    // The single-zone path may have left colours, size or weight set by the display rules. Each
    // range label is therefore reset to black on white, 15 points, not bold, and each property is
    // written only when it differs.
    ZoneLabel* l = value_[size_t(field)];
    const QString text = Faceplate::RangeText({minimum, maximum}, unit);
    if (l->caption() != text)
        l->setCaption(text);
    if (l->foreColor() != kBlack)
        l->setForeColor(kBlack);
    if (l->backColor() != kWhite)
        l->setBackColor(kWhite);
    if (l->fontSize() != kRangeSize)
        l->setFontSize(kRangeSize);
    if (l->bold())
        l->setBold(false);
}

void ZoneFaceplate::setMode(int32_t mode) {
    for (int i = 0; i < 3; ++i) {
        // Any mode other than 0 to 2 leaves all three buttons unchecked; Show passes -1 for that.
        const bool on = i == mode;
        if (mode_[size_t(i)]->isChecked() != on)
            mode_[size_t(i)]->setChecked(on);
    }
}

void ZoneFaceplate::Show(const ZoneChoice& choice, const QString& title) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshZoneFaceplate"));
    if (!ep.Step(2, [&] {
            if (title_->text() != title)
                title_->setText(title);
        }))
        return;
    Faceplate::Aggregate a;
    // Selected is read from index 1 upward, so n is its last index: a vector of size 11 gives
    // zones 1 to 10.
    const int n = int(choice.Selected.size()) - 1;
    // Only Count 1 takes the live-value path. Any other Count, 0 included, takes the range path
    // over every selected entry.
    if (choice.Count == 1) {
        if (!ep.Step(4, [&] {
                // Each value label goes back to the 18-point single-zone size that setRangeLabel
                // lowered to 15.
                for (ZoneLabel* v : value_)
                    if (v->fontSize() != kOneZoneSize)
                        v->setFontSize(kOneZoneSize);
                int z = 1;
                while (z <= n && !choice.Selected[size_t(z)])
                    ++z;
                // Should no entry be selected despite Count 1, the lambda returns before touching
                // the labels or the aggregate.
                if (z > n)
                    return;
                clsKVZ_Zone& zone = Zones(z);
                // Temperatures get a space and the zone's own unit. Output and current get fixed
                // units, and the setpoint is drawn in yellow.
                const QString unit = QLatin1Char(' ') + zone.TemperaturEinheitString();
                DispX(zone, value_[0], unit);
                DispW(zone, value_[1], kYellow, unit);
                DispY(zone, value_[2], QStringLiteral(" %"));
                DispI(zone, value_[3], QStringLiteral(" A"));
                a = Faceplate::One(valuesOf(zone));
            }))
            return;
    } else {
        if (!ep.Step(5, [&] {
                std::vector<Faceplate::ZoneValues> chosen;
                for (int z = 1; z <= n; ++z)
                    if (choice.Selected[size_t(z)])
                        chosen.push_back(valuesOf(Zones(z)));
                a = Faceplate::Over(chosen);
                setRangeLabel(0, a.actual.minimum, a.actual.maximum, TemperatureUnitText);
                setRangeLabel(1, a.setpoint.minimum, a.setpoint.maximum, TemperatureUnitText);
                // When every chosen zone is monitoring, the output and current labels keep their
                // old text; step 6 then decides whether those rows are shown.
                if (!a.allMonitoring) {
                    setRangeLabel(2, a.output.minimum, a.output.maximum, QStringLiteral("%"));
                    setRangeLabel(3, a.current.minimum, a.current.maximum, QStringLiteral("A"));
                }
            }))
            return;
    }
    if (!ep.Step(6, [&] {
            // Visibility depends on the all-monitoring flag and on the type of the device at the
            // lower bound of DevicesTable.
            const Faceplate::Rows rows = Faceplate::VisibleRows(a.allMonitoring, Devices(DevicesTable().LBound()).Typ);
            setVisibleIfDiffers(value_[1], rows.setpoint);
            setVisibleIfDiffers(caption_[1], rows.setpoint);
            // Output and current rows change together with their captions.
            for (int i : {2, 3}) {
                setVisibleIfDiffers(value_[size_t(i)], rows.outputAndCurrent);
                setVisibleIfDiffers(caption_[size_t(i)], rows.outputAndCurrent);
            }
        }))
        return;
    // An aggregate mode outside 0 to 2, for example mixed modes, shows no mode button checked.
    if (!ep.Step(7, [&] { setMode(a.mode >= 0 && a.mode <= 2 ? a.mode : -1); }))
        return;
    if (!ep.Step(8, [&] {
            const Faceplate::TuningBoxes boxes = Faceplate::TuningButtons(a.tuning);
            // Each change raises the box's own handling (pressed boxes are
            // disabled); no tuning command is sent.
            if (tune_[0]->isChecked() != boxes.off)
                tune_[0]->setChecked(boxes.off);
            if (tune_[1]->isChecked() != boxes.on)
                tune_[1]->setChecked(boxes.on);
        }))
        return;
    // The acknowledge button is visible exactly while the aggregate reports a tuning error.
    ep.Step(9, [&] { setVisibleIfDiffers(tuneAck_, a.tuningError); });
}
