#include "settings/BusStatistics.h"

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/kvzAZDriver.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "settings/SettingsHooks.h"
#include "users/UserAccount.h"

#include <QLocale>

#include <cstring>

namespace {

// Errors of both classes are reported under this module name.
const QString kModule = QStringLiteral("frmConfig");

// The bus address of table row r: the controllers from the lowest address.
int addressOfRow(int row) { return DevicesTable().LBound() + row - 1; }

}  // namespace

// The initial 19 by 4 grid is one header row plus 18 controller rows, the same layout
// InitRS485_StatGrid uses for up to 18 devices.
BusStatistics::BusStatistics() {
    timBusStatistic.setObjectName(QStringLiteral("timBusStatistic"));
    timBusStatistic.setInterval(600);
    connect(&timBusStatistic, &QTimer::timeout, this, [this] { timBusStatistic_Timer(); });
    GridBusStat.SetSize(19, 4);
}

void BusStatistics::InitRS485_StatGrid() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitRS485_StatGrid"));
    GridRedrawOff off(GridBusStat);
    if (!ep.Step(1, [&] { GridBusStat.ClearTexts(); }))
        return;
    int n = 0;
    if (!ep.Step(2, [&] { n = kvzAZDriver::GetKVZ_DeviceCount(); }))
        return;
    if (!ep.Step(3, [&] {
            // With more than 18 devices there is one row per device plus the header, for example
            // 25 devices give 26 rows. A vertical scroll bar is added and the narrower column
            // widths leave room for it. Otherwise the grid keeps 19 rows and the unused rows are
            // left blank.
            const bool many = n > 18;
            GridBusStat.SetSize(many ? n + 1 : 19, 4);
            GridBusStat.SetVerticalScrollBar(many);
            const int widths[2][4] = {{1300, 1600, 1400, 1000}, {1260, 1490, 1290, 860}};
            for (int c = 0; c < 4; ++c)
                GridBusStat.SetColWidth(c, widths[many ? 1 : 0][c]);
            for (int c = 0; c < 4; ++c)
                GridBusStat.Cell(0, c).align = Qt::AlignCenter;
        }))
        return;
    if (!ep.Step(4, [&] {
            GridBusStat.SetText(0, 1, QStringLiteral("OK"));
            GridBusStat.SetText(0, 2, QStringLiteral("ERR"));
            GridBusStat.SetText(0, 3, QStringLiteral("%"));
        }))
        return;
    // Rows 1..n get text 564 followed by the bus address, and the remaining rows are cleared. The
    // different step numbers, 5 and 6, tell the two cases apart in an error report.
    for (int r = 1; r < GridBusStat.Rows(); ++r) {
        if (!ep.Step(r <= n ? 5 : 6, [&] {
                GridBusStat.SetText(r, 0, r <= n ? LNG_Main::GetText(564) + QString::number(addressOfRow(r)) : QString());
                for (int c = 1; c < 4; ++c)
                    GridBusStat.Cell(r, c).align = Qt::AlignRight | Qt::AlignVCenter;
            }))
            return;
    }
}

// Setting cursor_ to 0 makes the next tick refresh every row. Calling the tick directly fills the
// grid at once instead of after the first 600 ms.
void BusStatistics::StartRefresh_RS485StatisticGrid() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("StartRefresh_RS485StatisticGrid"));
    if (!ep.Step(1, [&] { cursor_ = 0; }))
        return;
    if (!ep.Step(2, [&] { timBusStatistic_Timer(); }))
        return;
    ep.Step(3, [&] { timBusStatistic.start(); });
}

// One error against three good counts gives 1/4, shown as "25.00 %" with the locale's decimal
// sign. With no errors the text is "-". bad == sum means there were no good counts, which gives
// exactly "100 %".
QString BusStatistics::ShareText(int64_t good, int64_t bad) {
    if (bad <= 0)
        return QStringLiteral("-");
    // In 64 bits: two counters near their limit must not overflow the sum.
    const int64_t sum = good + bad;
    if (bad == sum)
        return QStringLiteral("100 %");
    const double q = double(bad) / double(sum);
    return QLocale().toString(q * 100.0, 'f', 2) + QStringLiteral(" %");
}

void BusStatistics::timBusStatistic_Timer() {
    // A call made while a tick is still running returns at once. The Release guard clears ticking_
    // on every exit, including the early returns.
    if (ticking_)
        return;
    ticking_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{ticking_};
    ErrPtnr::Proc ep(kModule, QStringLiteral("timBusStatistic_Timer"));
    int n = 0, first = 1, last = 0;
    if (!ep.Step(1, [&] {
            n = kvzAZDriver::GetKVZ_DeviceCount();
            // A cursor of 0 means all rows 1..n in one pass. Otherwise only row cursor_ is read,
            // and it wraps to 1 when it has passed the device count: with 5 devices, a cursor of 6
            // becomes 1.
            if (cursor_ == 0) {
                first = 1;
                last = n;
            } else {
                if (n < cursor_)
                    cursor_ = 1;
                first = last = cursor_;
            }
            last = std::min(last, n);
        }))
        return;
    GridRedrawOff off(GridBusStat);
    for (int r = first; r <= last; ++r) {
        if (!ep.Step(3, [&] {
                // Rows beyond the grid are skipped, which happens when the device count has grown
                // since InitRS485_StatGrid sized the grid.
                if (r >= GridBusStat.Rows())
                    return;
                int32_t good = 0, bad = 0;
                Bus().KVZ485_GetComStatus(uint8_t(addressOfRow(r)), &good, &bad);
                GridBusStat.SetText(r, 1, QString::number(good));
                GridBusStat.SetText(r, 2, QString::number(bad));
                GridBusStat.SetText(r, 3, ShareText(good, bad));
            }))
            return;
    }
    // The cursor moves one past the last row read. A full pass over 5 devices leaves 6, so the
    // next tick wraps to row 1. With no devices, first is 1 and last is 0, which gives 1.
    ep.Step(5, [&] { cursor_ = (last >= first ? last : first - 1) + 1; });
}

// The counters are cleared on the bus first, so the full refresh that follows shows the zeroed
// values.
void BusStatistics::cmdResetStat_Click() {
    Bus().KVZ485_ResComStatus();
    StartRefresh_RS485StatisticGrid();
}

// Returns the key the box should take. Enter (13) sends the line and is returned unchanged, a
// lowercase 'g' is kept, and every other key is upper-cased, so 'a' becomes 'A'.
int BusTerminal::Text1_KeyPress(int keyAscii) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Text1_KeyPress"));
    int key = keyAscii;
    ep.Step(1, [&] {
        if (keyAscii == 13) {
            doSendUserCmd();
        } else if (keyAscii != 'g') {
            key = QChar(char16_t(keyAscii)).toUpper().unicode();
        }
    });
    return key;
}

void BusTerminal::Text1_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Text1_Click"));
    QString entered;
    bool confirmed = false;
    // If the keyboard dialog is cancelled or its step fails, Text1 is left unchanged.
    if (!ep.Step(1, [&] { confirmed = SettingsHooks::Keyb(LNG_Main::GetText(797), Text1, entered); }) || !confirmed)
        return;
    ep.Step(2, [&] {
        // Taken as if typed into the box; SET ends the line as Enter does.
        QString line;
        for (const QChar c : entered)
            line += c == QLatin1Char('g') ? c : c.toUpper();
        Text1 = line;
        emit changed();
        doSendUserCmd();
    });
}

// A valid line has 3..MaxLine characters, no control characters, and starts with G or g. It must
// contain '=', and characters two and three must read as a number no greater than 27. "G05=1"
// passes, while "G30=1" and "GAB=1" fail.
bool BusTerminal::IsValidCommand(const QString& line) {
    if (line.size() < 3 || line.size() > MaxLine)
        return false;
    for (const QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    if (line[0].toUpper() != QLatin1Char('G') || !line.contains(QLatin1Char('=')))
        return false;
    bool ok = false;
    const double address = line.mid(1, 2).trimmed().toDouble(&ok);
    return ok && address <= 27;
}

void BusTerminal::doSendUserCmd() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("doSendUserCmd"));
    // When offline the method does nothing and shows no message.
    if (!IsOnline)
        return;
    bool allowed = false;
    if (!ep.Step(2, [&] { allowed = UserAccount::CheckLevel(4); }) || !allowed)
        return;
    if (!ep.Step(3, [&] {
            // The old answer is cleared before validation, so a rejected line never shows a stale
            // reply.
            Text2.clear();
            emit changed();
        }))
        return;
    const QString line = Text1;
    bool valid = false;
    if (!ep.Step(5, [&] {
            valid = IsValidCommand(line);
            if (!valid)
                modHinweis::ShowMsg(LNG_Main::GetText(664), QString(), QStringLiteral("OK"), QString(), 4);
        }) || !valid)
        return;
    // The buffer is zeroed and receives at most MaxLine bytes, so the sent command keeps its
    // terminator. The bus writes its answer into the same buffer.
    char buffer[MaxLine + 1] = {};
    int32_t result = 5;
    if (!ep.Step(6, [&] {
            const QByteArray bytes = Cp1252::encode(line);
            std::memcpy(buffer, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), MaxLine)));
            result = Bus().KVZ485_AskCmd(buffer);
        }))
        return;
    ep.Step(7, [&] {
        if (result != 0) {
            Text2 = QStringLiteral("?");
        } else {
            // The last byte is forced to a terminator, so an answer that fills the whole buffer
            // still ends there.
            buffer[MaxLine] = '\0';
            QString answer = Cp1252::decode(QByteArray(buffer));
            // The ASCII control codes ETX (3), ACK (6) and NAK (21) are shown as readable tags.
            answer = StringFunctions::StringReplace(answer, QString(QChar(3)), QStringLiteral("{ETX}"), 1, -1, 0);
            answer = StringFunctions::StringReplace(answer, QString(QChar(6)), QStringLiteral("{ACK}"), 1, -1, 0);
            answer = StringFunctions::StringReplace(answer, QString(QChar(21)), QStringLiteral("{NAK}"), 1, -1, 0);
            Text2 = answer;
        }
        emit changed();
    });
}
