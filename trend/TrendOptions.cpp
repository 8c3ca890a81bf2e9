/*
 * Holds the trend options in one shared instance and builds the settings page that edits it. The
 * page lays out three group boxes at fixed pixel positions and seeds every control from the
 * current option values. Each change handler writes straight into Options(). The drawing settings
 * then ask the trend, through Trend().UpdateTrend, to repaint: false repaints the lines, true the
 * energy bars. Every handler runs its work as numbered ErrPtnr::Proc steps, and the repaint step
 * runs only when the step that stored the value reported success. Captions come from the language
 * table and are set again by SetCaptions when the language changes.
 */
#include "trend/TrendOptions.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "mainwindow/TrendApi.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

namespace trend {

namespace {
const QString kModule = QStringLiteral("frmConfig");

// Page step 1 and one tick per value, so every slider position is one option value; every slider
// gets the same 200 x 36 pixel size.
QSlider* MakeSlider(QWidget* parent, int min, int max, int value, int x, int y)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(min, max);
    s->setValue(value);
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    s->setGeometry(x, y, 200, 36);
    return s;
}
}  // namespace

TrendOptions& Options()
{
    // Built on the first call and shared by every caller afterwards. Its values start from the
    // struct's initialisers, since nothing here loads or saves them.
    static TrendOptions options;
    return options;
}

TrendOptionsPage::TrendOptionsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrendOptionsPage"));
    const TrendOptions& o = Options();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    setFont(font);

    frames_[0] = new QGroupBox(this);
    frames_[0]->setGeometry(20, 20, 420, 250);
    labels_[0] = new QLabel(frames_[0]);
    labels_[0]->setGeometry(16, 30, 380, 22);
    for (int i = 0; i < 2; ++i) {
        optTrendDrawStyle[i] = new QRadioButton(frames_[0]);
        optTrendDrawStyle[i]->setGeometry(30 + i * 180, 58, 170, 28);
        connect(optTrendDrawStyle[i], &QRadioButton::clicked, this, [this, i] { optTrendDrawStyle_Click(i); });
    }
    // The standard style checks button 0 and the smoothed style checks button 1.
    optTrendDrawStyle[o.standard ? 0 : 1]->setChecked(true);
    Label7 = new QLabel(frames_[0]);
    Label7->setGeometry(16, 100, 200, 22);
    // The line factor only matters in the smoothed style, so its label and slider start disabled
    // while the standard style is in force.
    Label7->setEnabled(!o.standard);
    sldLinefaktor = MakeSlider(frames_[0], 2, 8, o.lineFactor, 16, 124);
    sldLinefaktor->setEnabled(!o.standard);
    Label12 = new QLabel(frames_[0]);
    Label12->setGeometry(230, 130, 100, 22);
    // Integer division: factor 5 shows "x 20", 3 shows "x 33" and 8 shows "x 12". The slider's
    // minimum of 2 keeps the divisor above zero.
    Label12->setText(QStringLiteral("x ") + QString::number(100 / o.lineFactor));
    labels_[1] = new QLabel(frames_[0]);
    labels_[1]->setGeometry(16, 170, 200, 22);
    sldLineWidth = MakeSlider(frames_[0], 1, 4, o.lineWidth, 16, 194);
    Label13 = new QLabel(frames_[0]);
    Label13->setGeometry(230, 200, 100, 22);
    Label13->setText(QString::number(o.lineWidth) + QStringLiteral(" pixel"));

    frames_[1] = new QGroupBox(this);
    frames_[1]->setGeometry(460, 20, 420, 150);
    labels_[2] = new QLabel(frames_[1]);
    labels_[2]->setGeometry(16, 30, 200, 22);
    sldLupeZoomFkt = MakeSlider(frames_[1], 1, 4, o.zoom, 16, 54);
    Label14 = new QLabel(frames_[1]);
    Label14->setGeometry(230, 60, 100, 22);
    Label14->setText(QStringLiteral("x ") + QString::number(o.zoom));
    chkExtIdent = new QCheckBox(frames_[1]);
    chkExtIdent->setGeometry(16, 104, 390, 28);
    chkExtIdent->setChecked(o.extIdent);
    // Only the option is stored; no repaint follows, so the new value takes effect at the next
    // use.
    connect(chkExtIdent, &QCheckBox::toggled, this, [](bool on) { Options().extIdent = on; });

    frames_[2] = new QGroupBox(this);
    frames_[2]->setGeometry(460, 190, 420, 110);
    labels_[3] = new QLabel(frames_[2]);
    labels_[3]->setGeometry(16, 30, 390, 22);
    sldEnergyBarMinuten = MakeSlider(frames_[2], 2, 10, o.barMinutes, 16, 54);
    Label8 = new QLabel(frames_[2]);
    // Left empty here. SetCaptions fills it while the minutes are 2, and the slider handler writes
    // the number with its unit text.
    Label8->setGeometry(230, 60, 100, 22);

    // These connections are made after every slider has its value, so building the page triggers
    // no repaint of the trend.
    connect(sldLinefaktor, &QSlider::valueChanged, this, [this] { sldLinefaktor_Change(); });
    connect(sldLineWidth, &QSlider::valueChanged, this, [this] { sldLineWidth_Change(); });
    connect(sldLupeZoomFkt, &QSlider::valueChanged, this, [this] { sldLupeZoomFkt_Change(); });
    connect(sldEnergyBarMinuten, &QSlider::valueChanged, this, [this] { sldEnergyBarMinuten_Change(); });
    SetCaptions();
}

void TrendOptionsPage::SetCaptions()
{
    frames_[0]->setTitle(LNG_Main::GetText(775));
    labels_[0]->setText(LNG_Main::GetText(778));
    optTrendDrawStyle[0]->setText(LNG_Main::GetText(777));
    optTrendDrawStyle[1]->setText(LNG_Main::GetText(776));
    Label7->setText(LNG_Main::GetText(780));
    labels_[1]->setText(LNG_Main::GetText(779));
    frames_[1]->setTitle(LNG_Main::GetText(772));
    labels_[2]->setText(LNG_Main::GetText(774));
    chkExtIdent->setText(LNG_Main::GetText(773));
    frames_[2]->setTitle(LNG_Main::GetText(769));
    labels_[3]->setText(LNG_Main::GetText(771));
    // The default text goes in only while the label is still empty. Once the slider handler has
    // written "n" plus text 585, a language switch leaves that text in place.
    if (Options().barMinutes == 2 && Label8->text().isEmpty())
        Label8->setText(LNG_Main::GetText(770));
}

void TrendOptionsPage::optTrendDrawStyle_Click(int)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("optTrendDrawStyle_Click"));
    if (!ep.Step(1, [&] {
            // Reads button 1's checked state instead of the index argument, so a click on either
            // button stores the same result.
            const bool smooth = optTrendDrawStyle[1]->isChecked();
            Options().standard = !smooth;
            Label7->setEnabled(smooth);
            sldLinefaktor->setEnabled(smooth);
        }))
        return;
    // Runs only if step 1 stored the style without error; false repaints all lines and then the
    // magnifier.
    ep.Step(2, [&] { Trend().UpdateTrend(false); });
}

void TrendOptionsPage::sldLinefaktor_Change()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("sldLinefaktor_Change"));
    if (!ep.Step(1, [&] {
            Options().lineFactor = sldLinefaktor->value();
            // Same integer division as in the constructor, e.g. value 6 shows "x 16".
            Label12->setText(QStringLiteral("x ") + QString::number(100 / sldLinefaktor->value()));
        }))
        return;
    ep.Step(2, [&] { Trend().UpdateTrend(false); });
}

void TrendOptionsPage::sldLineWidth_Change()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("sldLineWidth_Change"));
    if (!ep.Step(1, [&] {
            Options().lineWidth = sldLineWidth->value();
            Label13->setText(QString::number(sldLineWidth->value()) + LNG_Main::GetText(586));
        }))
        return;
    ep.Step(2, [&] { Trend().UpdateTrend(false); });
}

void TrendOptionsPage::sldLupeZoomFkt_Change()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("sldLupeZoomFkt_Change"));
    // No repaint is asked for; the zoom is read from Options() the next time the magnifier is
    // drawn.
    ep.Step(1, [&] {
        Options().zoom = sldLupeZoomFkt->value();
        Label14->setText(QStringLiteral("x ") + QString::number(sldLupeZoomFkt->value()));
    });
}

void TrendOptionsPage::sldEnergyBarMinuten_Change()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("sldEnergyBarMinuten_Change"));
    if (!ep.Step(1, [&] {
            Options().barMinutes = sldEnergyBarMinuten->value();
            Label8->setText(QString::number(sldEnergyBarMinuten->value()) + LNG_Main::GetText(585));
        }))
        return;
    // True redraws the energy bars, because the minutes per bar only shape the energy view.
    ep.Step(2, [&] { Trend().UpdateTrend(true); });
}

}  // namespace trend
