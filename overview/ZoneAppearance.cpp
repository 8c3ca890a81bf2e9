/*
 * Decides how one zone value looks on a label and writes it there. Snapshot copies a clsKVZ_Zone's
 * readings into a ZoneSnapshot. The Look functions turn a snapshot, plus the blink phase, a colour
 * or a unit suffix, into text, colours and a bold rule without touching any widget. The two Apply
 * overloads write a Look to a ZoneLabel or a QLabel, changing only what differs. The Disp
 * functions chain these three steps inside an ErrPtnr procedure, dispWXDiff does the same for the
 * deviation bar, and LoadZonenames fills each zone's name from language text or the tool's
 * settings file.
 */
#include "overview/ZoneAppearance.h"

#include <QLabel>
#include <cmath>
#include <optional>

#include "devices/Model.h"
#include "devices/kvzAlarms.h"
#include "frame/Algorithmen.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "overview/ZoneLabel.h"
#include "touch/TouchUi.h"

namespace ZoneAppearance {

namespace {

// Module name reported with every ErrPtnr procedure in this file.
const QString kModule = QStringLiteral("ZoneAppearance");

QString number(int v, const QString& suffix) { return QString::number(v) + suffix; }

// Zero-pads to three digits: 7 gives 007, while 270 stays 270.
QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// The alarm code takes the place of the value for one second in three.
bool AlarmCodeShown(const ZoneSnapshot& z, uint8_t blink) { return blink > 2 && !z.alarmCode.isEmpty(); }

// Alarm text is drawn in the contrast colour computed for the alarm's background, and always bold.
Look AlarmCodeLook(const ZoneSnapshot& z) {
    return {z.alarmCode, Zeichnen::GetContrastTextColor(z.alarmColour), z.alarmColour, true, BoldRule::Set};
}

// DispX and DispDiff_XW share their steps; only the value and when it is
// missing differ.
Look ValueOrMarker(const ZoneSnapshot& z, uint8_t blink, bool missing, const QString& value) {
    // The alarm code takes precedence over every other state, even mode 0.
    if (AlarmCodeShown(z, blink))
        return AlarmCodeLook(z);
    Look look{QString(), kYellow, kBlack, false, BoldRule::Set};
    // Mode 0 leaves the label empty, yellow on black.
    if (z.mode == 0)
        return look;
    // Mode 1 is drawn cyan and every other non-zero mode yellow.
    look.fore = z.mode == 1 ? kCyan : kYellow;
    // A zone that is neither active nor monitoring shows --- even when it has a value. Otherwise a
    // missing value leaves the text empty.
    if (!z.active && !z.monitoring)
        look.text = QStringLiteral("---");
    else if (!missing)
        look.text = value;
    return look;
}

}  // namespace

ZoneSnapshot Snapshot(clsKVZ_Zone& zone) {
    ZoneSnapshot s;
    s.actual = zone.Istwert();
    s.setpoint = zone.Sollwert();
    s.output = zone.Stellgrad();
    s.quality = zone.Regelguete();
    s.current = zone.Heizstrom();
    s.mode = zone.Betriebsart();
    s.tuningState = zone.AP_Status();
    s.suggestion = zone.AP_Vorschlagswert();
    s.tune = zone.tune();
    s.active = zone.IsZoneActive();
    s.monitoring = zone.IsMonitoringZone();
    const int index = zone.GetMaxAlarm();
    const int end = int(AlarmLUT.size()) - 1;
    // Only indices 0 to size minus 2 count as alarms. A negative index or the table's last index
    // leaves alarm false, with no code or colour.
    if (index >= 0 && index < end) {
        s.alarm = true;
        s.alarmCode = AlarmLUT[size_t(index)].Code;
        s.alarmColour = uint32_t(AlarmLUT[size_t(index)].Colour);
    }
    return s;
}

Look LookX(const ZoneSnapshot& z, uint8_t blink, const QString& suffix) {
    return ValueOrMarker(z, blink, z.actual == kNoValue, number(z.actual, suffix));
}

Look LookDiff(const ZoneSnapshot& z, uint8_t blink, const QString& suffix) {
    const bool missing = z.actual == kNoValue || z.setpoint == kNoValue;
    // Both values are widened to int before subtracting: actual 205 and setpoint 210 give -5
    // followed by the suffix.
    return ValueOrMarker(z, blink, missing, number(int(z.actual) - int(z.setpoint), suffix));
}

Look LookW(const ZoneSnapshot& z, uint32_t controlColour, const QString& suffix) {
    Look look{QString(), kBlack, kBlack, false, BoldRule::Set};
    // Tuning (tune 1) overrides every mode with language text 1944 in bold cyan. A missing
    // setpoint or mode 0 then leaves the label blank, black on black.
    if (z.tune == 1) {
        look.text = LNG_Main::GetText(1944);
        look.fore = kCyan;
        look.bold = true;
    } else if (z.setpoint == kNoValue || z.mode == 0) {
    } else if (z.mode == 1) {
        look.fore = kCyan;
        look.text = z.active ? number(z.setpoint, suffix) : QStringLiteral("---");
    } else if (z.mode == 2) {
        // In mode 2 the caller's colour is used, so each screen chooses its own setpoint colour.
        look.fore = controlColour;
        look.text = z.active ? number(z.setpoint, suffix) : QStringLiteral("---");
    }
    return look;
}

Look LookY(const ZoneSnapshot& z, uint8_t blink, const QString& suffix) {
    // A blink value above 2 is the marker phase, in which a question or -P- replaces the number.
    const bool marker = blink > 2;
    Look look{QString(), kBlack, kBlack, false, BoldRule::Off};
    if (z.output == kNoValue)
        return look;
    if (z.mode == 1) {
        // Tuning states 1, 2 and 4 alternate a question with the suggested value, yellow on blue.
        // State 4 asks AC=? and the others ask P=?.
        if (z.tuningState == 1 || z.tuningState == 2 || z.tuningState == 4) {
            const QString question = z.tuningState == 4 ? QStringLiteral("AC=?") : QStringLiteral("P=?");
            look.text = marker ? question : QString::number(z.suggestion);
            look.fore = kYellow;
            look.back = kBlue;
        } else if (z.tuningState == 12) {
            // State 12 alternates AC plus the suggestion with the output. The output takes a
            // percent sign rather than the suffix.
            look.text = marker ? QStringLiteral("AC ") + QString::number(z.suggestion)
                               : QString::number(z.output) + QStringLiteral("%");
            look.fore = kCyan;
        } else {
            look.text = marker ? QStringLiteral("-P-") : number(z.output, suffix);
            look.fore = kCyan;
        }
    } else if (z.mode == 2) {
        look.text = z.active ? number(z.output, suffix) : QStringLiteral("---");
        look.fore = kYellow;
    }
    return look;
}

Look LookI(const ZoneSnapshot& z, const QString& suffix) {
    Look look{QString(), kYellow, kBlack, false, BoldRule::Off};
    // The current is a float, so the missing marker is compared after converting it to float.
    if (z.current == float(kNoValue))
        return look;
    if (z.mode == 1) {
        look.text = FormatCurrent(z.current) + suffix;
        look.fore = kCyan;
    } else if (z.mode == 2) {
        look.text = z.active ? FormatCurrent(z.current) + suffix : QStringLiteral("---");
    }
    return look;
}

Look LookQuality(const ZoneSnapshot& z, const QString& suffix) {
    // Keep leaves the label's boldness as it is, unlike the other Looks.
    Look look{QString(), kYellow, kBlack, false, BoldRule::Keep};
    if (z.quality == kNoValue)
        return look;
    if (z.mode == 1) {
        look.text = number(z.quality, suffix);
        look.fore = kCyan;
    } else if (z.mode == 2) {
        look.text = z.active ? number(z.quality, suffix) : QStringLiteral("---");
    }
    return look;
}

Look LookNotAvailable() { return {QStringLiteral("N/A"), kGrey, kBlack, false, BoldRule::Set}; }

Bar LookBar(const ZoneSnapshot& z) {
    Bar bar;
    int d = 0;
    // No deviation is drawn when either value is missing or the zone is in mode 0.
    if (z.setpoint != kNoValue && z.actual != kNoValue && z.mode != 0)
        d = int(z.setpoint) - int(z.actual);
    // Halves go to the even neighbour (1 degree 68, 3 degrees 202).
    bar.height = int(std::min(675.0, std::nearbyint(std::abs(d) * 67.5)));
    // 930 is the bar's baseline in unscaled units. A positive deviation (setpoint above actual)
    // hangs below it, and a negative one rises above it: d of -2 gives height 135 and top 795. The
    // 675 cap is reached at 10 degrees.
    bar.top = d < 0 ? 930 - bar.height : 930;
    // The bar turns red whenever Snapshot found a counted alarm.
    bar.colour = z.alarm ? kRed : kYellow;
    return bar;
}

QString FormatCurrent(float amperes) {
    // 1.25 A becomes 12.5 tenths, which rounds to 13 and shows as 1.3.
    double tenths = std::round(double(amperes) * 10.0);  // halves away from zero
    if (tenths == 0)
        tenths = 0;  // no "-0.0"
    return QString::number(tenths / 10.0, 'f', 1);
}

QString UnitText(int32_t unit) {
    // Units other than 1 and 2 show °?.
    return unit == 1 ? QStringLiteral("°C") : unit == 2 ? QStringLiteral("°F") : QStringLiteral("°?");
}

QString BracketText(int32_t unit) { return QLatin1Char('[') + UnitText(unit) + QLatin1Char(']'); }

// ---- writing ---------------------------------------------------------------

bool Apply(ZoneLabel* label, const Look& look) {
    // Each property is written only when it differs, and the result tells the caller whether
    // anything changed.
    bool wrote = false;
    if (label->caption() != look.text) {
        label->setCaption(look.text);
        wrote = true;
    }
    if (label->foreColor() != look.fore) {
        label->setForeColor(look.fore);
        wrote = true;
    }
    if (label->backColor() != look.back) {
        label->setBackColor(look.back);
        wrote = true;
    }
    // Set takes the Look's bold value, Off forces non-bold, and Keep skips the check entirely.
    const bool bold = look.rule == BoldRule::Set ? look.bold : false;
    if (look.rule != BoldRule::Keep && label->bold() != bold) {
        label->setBold(bold);
        wrote = true;
    }
    return wrote;
}

bool Apply(QLabel* label, const Look& look) {
    bool wrote = false;
    if (label->text() != look.text) {
        label->setText(look.text);
        wrote = true;
    }
    const QPalette& now = label->palette();
    // Palette colours are converted to the Look's numeric colour form before comparing.
    const bool foreDiffers = touch::toVbColor(now.color(QPalette::WindowText)) != look.fore;
    // A label that does not yet fill its background counts as different. The first Apply therefore
    // turns autofill on, which makes the back colour visible.
    const bool backDiffers = touch::toVbColor(now.color(QPalette::Window)) != look.back || !label->autoFillBackground();
    if (foreDiffers || backDiffers) {
        QPalette pal = now;
        if (foreDiffers)
            pal.setColor(QPalette::WindowText, touch::vbColor(look.fore));
        if (backDiffers)
            pal.setColor(QPalette::Window, touch::vbColor(look.back));
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        wrote = true;
    }
    const bool bold = look.rule == BoldRule::Set ? look.bold : false;
    if (look.rule != BoldRule::Keep && label->font().bold() != bold) {
        QFont f = label->font();
        f.setBold(bold);
        label->setFont(f);
        wrote = true;
    }
    return wrote;
}

namespace {

// One display procedure: the snapshot, the decision and the writing as the
// numbered statements of its failure handler.
template <class Label, class Decide>
void Display(const char* procedure, clsKVZ_Zone& zone, Label* label, Decide decide) {
    // Each Step runs under a numbered statement of this procedure, and a false result ends the
    // display early.
    ErrPtnr::Proc ep(kModule, QString::fromLatin1(procedure));
    ZoneSnapshot snapshot;
    Look look;
    if (!ep.Step(1, [&] { snapshot = Snapshot(zone); }))
        return;
    if (!ep.Step(2, [&] { look = decide(snapshot); }))
        return;
    ep.Step(3, [&] {
        // A null label is raised as error 91 inside step 3, so it is reported under that
        // statement.
        if (!label)
            ErrPtnr::Raise(91, QStringLiteral("Object variable not set"));
        Apply(label, look);
    });
}

}  // namespace

void DispX(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix) {
    // The blink phase is read from BlinkPhase at the moment of the call.
    Display("DispX", zone, label, [&](const ZoneSnapshot& s) { return LookX(s, BlinkPhase, suffix); });
}
void DispW(clsKVZ_Zone& zone, ZoneLabel* label, uint32_t colour, const QString& suffix) {
    Display("DispW", zone, label, [&](const ZoneSnapshot& s) { return LookW(s, colour, suffix); });
}
void DispY(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix) {
    Display("DispY", zone, label, [&](const ZoneSnapshot& s) { return LookY(s, BlinkPhase, suffix); });
}
void DispI(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix) {
    Display("DispI", zone, label, [&](const ZoneSnapshot& s) { return LookI(s, suffix); });
}
void DispQuality(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix) {
    Display("DispQuality", zone, label, [&](const ZoneSnapshot& s) { return LookQuality(s, suffix); });
}
void DispDiff_XW(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix) {
    Display("DispDiff_XW", zone, label, [&](const ZoneSnapshot& s) { return LookDiff(s, BlinkPhase, suffix); });
}
void DispX(clsKVZ_Zone& zone, QLabel* label, const QString& suffix) {
    Display("DispX", zone, label, [&](const ZoneSnapshot& s) { return LookX(s, BlinkPhase, suffix); });
}
void DispW(clsKVZ_Zone& zone, QLabel* label, uint32_t colour, const QString& suffix) {
    Display("DispW", zone, label, [&](const ZoneSnapshot& s) { return LookW(s, colour, suffix); });
}
void DispY(clsKVZ_Zone& zone, QLabel* label, const QString& suffix) {
    Display("DispY", zone, label, [&](const ZoneSnapshot& s) { return LookY(s, BlinkPhase, suffix); });
}
void DispI(clsKVZ_Zone& zone, QLabel* label, const QString& suffix) {
    Display("DispI", zone, label, [&](const ZoneSnapshot& s) { return LookI(s, suffix); });
}

void dispWXDiff(clsKVZ_Zone& zone, ZoneLabel* bar) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("dispWXDiff"));
    Bar look;
    if (!ep.Step(1, [&] { look = LookBar(Snapshot(zone)); }))
        return;
    if (!ep.Step(2, [&] {
            if (!bar)
                ErrPtnr::Raise(91, QStringLiteral("Object variable not set"));
            if (bar->backColor() != look.colour)
                bar->setBackColor(look.colour);
        }))
        return;
    // The plate's geometry is in pixels; the bar keeps its left and width.
    if (!ep.Step(3, [&] {
            // Look values are converted with touch::px before comparing with the widget's
            // geometry, and setGeometry runs only on a change.
            const int top = touch::px(look.top);
            const int height = touch::px(look.height);
            if (bar->y() != top || bar->height() != height)
                bar->setGeometry(bar->x(), top, bar->width(), height);
        }))
        return;
    // raise puts the bar above the sibling widgets it overlaps.
    ep.Step(4, [&] { bar->raise(); });
}

void LoadZonenames(int16_t kind) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("LoadZonenames"));
    // Kinds other than 0 and 1 do nothing.
    if (kind != 0 && kind != 1)
        return;
    // Names written back for up to 270 zones: one file write. Without a tool
    // nothing may land in kvz.ini, so the defaults are taken as they are.
    const bool toolKnown = !ToolSettingsIni.isEmpty();
    std::optional<IniFile::WriteBatch> batch;
    // The batch exists only for kind 1 with a known tool file. It is opened before the loop and
    // committed after it.
    if (kind == 1 && toolKnown && !ep.Step(1, [&] { batch.emplace(ToolSettingsIni); }))
        return;
    // Zones are numbered from 1 to ZoneCount inclusive.
    for (int z = 1; z <= ZoneCount; ++z) {
        if (!ep.Step(2, [&] {
                clsKVZ_Zone& zone = Zones(z);
                if (kind == 0) {
                    // Kind 0 builds names from language text 1943 and the padded number: zone 7
                    // gets that text plus 007.
                    zone.ZoneName = LNG_Main::GetText(1943) + three(z);
                } else {
                    const QString fallback = QStringLiteral("ZONE ") + three(z);
                    // For zone 7, kind 1 reads NAME from section ZONE_007 and falls back to ZONE
                    // 007.
                    zone.ZoneName = toolKnown ? IniFile::GetIni(QStringLiteral("ZONE_") + three(z), QStringLiteral("NAME"),
                                                                fallback, ToolSettingsIni, true)
                                              : fallback;
                }
            }))
            return;
    }
    if (batch)
        ep.Step(3, [&] { batch->Commit(); });
}

}  // namespace ZoneAppearance
