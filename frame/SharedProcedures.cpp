/*
 * Implements the shared helpers. Most of them run their work as numbered steps of an ErrPtnr
 * procedure under the module name kept in kModule, then return whatever the steps left in their
 * local result. A step that stops early leaves that result at its initial empty or false value.
 * The zone-selection texts read ProgramState's names and ZoneCount, CheckOnline reads IsOnline,
 * and SetProgressBar writes the shared progress panel.
 */
#include "frame/SharedProcedures.h"

#include "frame/CommonDialog.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"

#include <QAbstractButton>
#include <QGuiApplication>

#include <cmath>
#include <cstdlib>

namespace {
const QString kModule = QStringLiteral("Functions");
}

namespace Functions {

QString Trim(const QString& text, const QString& chars) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Trim"));
    QString result;
    ep.Step(1, [&] {
        const qsizetype n = chars.size();
        const qsizetype L = text.size();
        // An empty block, or a text shorter than one block, comes back unchanged.
        if (n == 0 || L < n) {
            result = text;
            return;
        }
        qsizetype s = 0;
        // Trace for "xyxy1xy" by "xy": the front blocks end at s = 4. Since 7 - 4 > 2, e starts at
        // 5, matches "xy", drops to 3, and stops on "y1". The result is mid(4, 1), which is "1".
        while (s + n <= L && QStringView(text).mid(s, n) == chars)
            s += n;
        // A rest of n characters or fewer cannot be a whole block, because the front loop would
        // have eaten it. It is returned as it is, for example "z" from "xyz".
        if (L - s > n) {
            qsizetype e = L - n;
            while (e >= s && QStringView(text).mid(e, n) == chars)
                e -= n;
            result = text.mid(s, e + n - s);
        } else {
            result = text.mid(s);
        }
    });
    return result;
}

QString SingularPlural(int32_t count, const QString& singular, const QString& plural) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SingularPlural"));
    QString result;
    // The absolute value is taken in 64 bits so the lowest int32 value cannot overflow. Both 1 and
    // -1 take the singular form.
    ep.Step(1, [&] { result = QString::number(count) + (std::abs(int64_t(count)) == 1 ? singular : plural); });
    return result;
}

QString Val2Bin(int16_t value, int16_t length) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Val2Bin"));
    QString result;
    ep.Step(1, [&] {
        QString bits(std::max<int>(0, length), QLatin1Char('0'));
        int v = value;
        int p = length;
        // Trace for value 5 and length 4: bit 1 goes to position 3, the value halves to 2 and then
        // 1, and that bit goes to position 1, giving "0101". With length 2, the loop stops at p ==
        // 1 and gives "01".
        while (v != 0) {
            if (v % 2 != 0) {
                // This can fail only when length is 0 or less, because otherwise the loop breaks
                // at p == 1 first. Value 0 with such a length gives the empty text.
                if (p < 1)
                    ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
                bits[p - 1] = QLatin1Char('1');
            }
            if (p == 1)
                break;
            v /= 2;
            --p;
        }
        result = bits;
    });
    return result;
}

QString GetHintText(int32_t kind) {
    // This helper runs without an ErrPtnr procedure, and kind 1 falls to the empty text like any
    // unknown kind.
    switch (kind) {
    case 0:
        return LNG_Main::GetText(1139);
    case 2:
        return LNG_Main::GetText(1140);
    case 3:
        return LNG_Main::GetText(1141) + QStringLiteral("\r\n\\ / : * ? \" < > |\r\n") + LNG_Main::GetText(1142);
    default:
        return QString();
    }
}

QString GetSelZoneText(const std::array<bool, 10>& groupChosen, bool singleZoneTicked, int singleZone,
                       int16_t count) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetSelZoneText"));
    QString result;
    ep.Step(1, [&] {
        using StringFunctions::Sprintf;
        // Precedence: a ticked single-zone box wins, then a zero count, then several groups, then
        // group 0, group 9 and groups 1 to 8 in that order.
        if (singleZoneTicked) {
            result = singleZone > 0 ? ProgramState::ZoneName(singleZone) : LNG_Main::GetText(1112);
            return;
        }
        if (count == 0) {
            result = LNG_Main::GetText(1113);
            return;
        }
        int16_t g = 0;
        for (const bool chosen : groupChosen)
            g += chosen ? 1 : 0;
        // Example: groups 2 and 5 ticked with count 40 and ZoneCount 270 give text 1115 filled
        // with 40 and 2. A count of 270 gives text 1114 instead.
        if (g > 1) {
            result = count == ZoneCount ? Sprintf(LNG_Main::GetText(1114), ZoneCount)
                                        : Sprintf(LNG_Main::GetText(1115), count, g);
            return;
        }
        if (groupChosen[0]) {
            result = Sprintf(LNG_Main::GetText(1116), count);
        } else if (groupChosen[9]) {
            result = Sprintf(LNG_Main::GetText(1117), count);
        } else {
            // With one group among 1 to 8 ticked, the first one found names the text. With no
            // group ticked and a non-zero count, the result stays empty.
            for (int i = 1; i <= 8; ++i) {
                if (groupChosen[i]) {
                    result = Sprintf(LNG_Main::GetText(1118), count, ProgramState::GroupName(i));
                    break;
                }
            }
        }
    });
    return result;
}

QString GetSelZoneText(const std::array<QAbstractButton*, 10>& groupBoxes, QAbstractButton* singleZoneBox,
                       int16_t count) {
    std::array<bool, 10> chosen{};
    for (size_t i = 0; i < groupBoxes.size(); ++i)
        chosen[i] = groupBoxes[i] && groupBoxes[i]->isChecked();
    const bool single = singleZoneBox && singleZoneBox->isChecked();
    // The Tag is read only when the box is ticked. A missing or non-numeric Tag converts to 0,
    // which selects the "none" text.
    const int zone = single ? singleZoneBox->property("Tag").toInt() : 0;
    return GetSelZoneText(chosen, single, zone, count);
}

bool CheckOnline() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckOnline"));
    bool online = false;
    ep.Step(1, [&] {
        // Only 255 counts as online; any other value shows the message and returns false.
        if (IsOnline == 255) {
            online = true;
            return;
        }
        modHinweis::ShowMsg(LNG_Main::GetText(1123), QString(), QStringLiteral("OK"), QString(), 4);
    });
    return online;
}

void SetProgressBar(float percent) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetProgressBar"));
    ProgressPanel& panel = ProgramState::pnlWait();
    bool same = false;
    // Compares exactly against the stored whole percentage, so 42.0 against 42 returns at once,
    // while 42.4 goes on.
    if (!ep.Step(1, [&] { same = float(panel.FloodPercent()) == percent; }) || same)
        return;
    // Only the upper end is capped; low and negative values go on to step 3.
    if (!ep.Step(2, [&] { percent = std::min(percent, 100.0f); }))
        return;
    if (!ep.Step(3, [&] {
            // nearbyint follows the current rounding mode, which by default rounds 42.5 to 42 and
            // 43.5 to 44. Values outside the 16-bit range, such as -40000, raise an overflow.
            const double level = std::nearbyint(double(percent));
            if (level < -32768.0 || level > 32767.0)
                ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
            panel.SetFloodPercent(int16_t(level));
        }))
        return;
    // The figure is shown only while the panel has no status text and the rounded percentage is
    // not 0.
    ep.Step(4, [&] { panel.SetFloodShowPct(panel.StatusText().isEmpty() && std::nearbyint(double(percent)) != 0.0); });
}

bool ShowColorDialog(int32_t& colour) {
    try {
        // Any exception from creating the host up to reading the colour lands in the catch block.
        // The colour is assigned only after ShowColor returned.
        frmCommonDialog& host = frmCommonDialog::Get();
        host.SetOwner(QGuiApplication::primaryScreen());
        host.SetDialogType(3);
        CommonDialogControl& dialog = host.cdlg();
        dialog.CancelError = true;
        dialog.ShowColor();
        colour = dialog.Color;
        frmCommonDialog::Unload();
        return true;
    } catch (...) {
        return false;  // cancelled, or no dialog to be had
    }
}

bool HasTag(const QObject* object) {
    // A null object, or one without a "Tag" property, gives false.
    return object && object->property("Tag").isValid();
}

}  // namespace Functions
