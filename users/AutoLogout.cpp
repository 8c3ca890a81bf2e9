#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "users/UserAccount.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>

namespace {

uint8_t g_cache = 0;  // 0 not read, 1 off, 2 on

// The leading number of a setting, 0 when it has none.
double leadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace

namespace Zeichnen {

bool AutoLogout()
{
    if (g_cache == 0) {
        const QString text = IniFile::GetIni(QStringLiteral("Options"), QStringLiteral("AutoLogout"),
                                             QStringLiteral("1"), QString(), true);
        // "1" on; "0" and whatever rounds elsewhere off; a result of 0 is read again next time.
        const double v = std::nearbyint(leadingNumber(text) + 1.0);
        if (!(v >= 0 && v <= 255))
            ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
        g_cache = uint8_t(v);
    }
    return g_cache == 2;
}

void SetAutoLogout(bool on)
{
    if ((g_cache == 2) == on)
        return;
    g_cache = on ? 2 : 1;
    IniFile::SetIni(QStringLiteral("Options"), QStringLiteral("AutoLogout"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void ResetAutoLogout() { g_cache = 0; }

}  // namespace Zeichnen
