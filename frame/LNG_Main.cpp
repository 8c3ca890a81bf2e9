/*
 * Keeps two language settings, each cached in file-scope state and resolved on first use. The text
 * language LngId comes from "LNGID=" on the program's command line, or else from the ini's
 * LngPtnr/LngId. GetText falls back to German, with one notice, when that id is neither 1 nor 2,
 * and reads texts from TextTable through GetTextIn. The data-file language comes from the ini only
 * and is clamped to 1..3. Tests can inject the command line and the notifier, and can clear each
 * cache with its Reset.
 */
#include "frame/LNG_Main.h"

#include "frame/IniFile.h"
#include "frame/TextTable.h"
#include "frame/modHinweis.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int g_lngId = 0;
bool g_commandLineSet = false;
QString g_commandLine;
std::function<void(const QString&)> g_notifier;
int g_curLanguage = 0;

// A text given through SetCommandLine wins. Otherwise the Qt arguments are used, or
// /proc/self/cmdline when no application object exists yet. The first argument (the program name)
// is dropped: "prog LNGID=2 -x" gives "LNGID=2 -x".
QString programCommandLine() {
    if (g_commandLineSet)
        return g_commandLine;
    QStringList args;
    if (QCoreApplication::instance()) {
        args = QCoreApplication::arguments();
    } else {
        QFile f(QStringLiteral("/proc/self/cmdline"));
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray raw = f.readAll();
            // Every argument in cmdline ends with a NUL, so the trailing one would otherwise split
            // off an empty last argument.
            if (raw.endsWith('\0'))
                raw.chop(1);
            for (const QByteArray& a : raw.split('\0'))
                args << QString::fromLocal8Bit(a);
        }
    }
    return args.mid(1).join(QLatin1Char(' '));
}

// The leading number of a text (blanks skipped, "." as decimal point, 0 when
// there is none), rounded half to even and held to the 16-bit range.
int leadingInt16(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    QString num;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        num += text[i++];
    bool digits = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        num += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        num += text[i++];
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            num += text[i++];
            digits = true;
        }
    }
    // A lone sign or point counts as no number: "-x" and "." both give 0.
    if (!digits)
        return 0;
    // Ties go to the even neighbour, so "2.5" gives 2 and "3.5" gives 4; "70000" is held to 32767.
    const double v = std::nearbyint(num.toDouble());
    if (v < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int>(v);
}

void notifyWrongLngId(const QString& text) {
    if (g_notifier) {
        g_notifier(text);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The station's own box, with a button a finger can hit; the language
        // is settled before it asks for its button texts.
        modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), 1);
    } else {
        qWarning("%s", qPrintable(text));
    }
}

}  // namespace

namespace LNG_Main {

QString GetText(int id) {
    // LngId is 0 at start, so the first call reads it. Later calls read again only if SetLngId
    // stored something other than 1 or 2.
    if (g_lngId != 1 && g_lngId != 2) {
        ReadLngId();
        // Any id but German or English gets one message and German for the
        // rest of the run, so a bad setting cannot make every lookup re-read.
        if (g_lngId != 1 && g_lngId != 2) {
            g_lngId = 1;
            notifyWrongLngId(QStringLiteral("Wrong LngId !?!"));
        }
    }
    return GetTextIn(id, g_lngId);
}

QString GetTextIn(int id, int language) {
    const TextTable::Entry* e = TextTable::find(id);
    if (!e)
        return QString();
    // Any language but 2 reads the German column; the table holds UTF-8 bytes.
    return QString::fromUtf8(language == 2 ? e->english : e->german);
}

void ReadLngId() {
    const QString cmd = programCommandLine();
    // Finds the first, case-sensitive "LNGID=" anywhere in the text; the number starts 6
    // characters later, so "LNGID=2 -x" gives 2.
    const qsizetype at = cmd.indexOf(QStringLiteral("LNGID="));
    if (at >= 0) {
        const int v = leadingInt16(cmd.mid(at + 6));
        // A missing or unreadable number (0) falls through to the ini. A nonzero value outside
        // 1..2 is kept here, and GetText then replaces it with German.
        if (v != 0) {
            g_lngId = v;
            return;
        }
    }
    g_lngId = leadingInt16(IniFile::GetIni(QStringLiteral("LngPtnr"), QStringLiteral("LngId"),
                                           QStringLiteral("1"), QString(), true));
}

int LngId() { return g_lngId; }
void SetLngId(int id) { g_lngId = id; }

void SetCommandLine(const QString& commandLine) {
    g_commandLine = commandLine;
    g_commandLineSet = true;
}

void SetWrongLngIdNotifier(std::function<void(const QString&)> notifier) {
    g_notifier = std::move(notifier);
}

// Leaves the data-file language alone; CurLanguage::Reset clears that one.
void Reset() {
    g_lngId = 0;
    g_commandLineSet = false;
    g_commandLine.clear();
    g_notifier = nullptr;
}

}  // namespace LNG_Main

namespace CurLanguage {

namespace {
// Pulls any value into 1..3: 0 gives 1, 7 gives 3.
int clampLanguage(int v) { return v < 1 ? 1 : (v > 3 ? 3 : v); }
}  // namespace

int Language() {
    // Clamping never yields 0, so the ini is read once until Reset.
    if (g_curLanguage == 0) {
        const int v = leadingInt16(IniFile::GetIni(QStringLiteral("LngPtnr"), QStringLiteral("LngId"),
                                                   QStringLiteral("1"), QString(), true));
        g_curLanguage = clampLanguage(v);
    }
    return g_curLanguage;
}

void SetLanguage(int value) {
    const int v = clampLanguage(value);
    // While nothing has been read yet the cache is 0, so the first SetLanguage always writes the
    // ini.
    if (v == g_curLanguage)
        return;
    g_curLanguage = v;
    IniFile::SetIni(QStringLiteral("LngPtnr"), QStringLiteral("LngId"), QString::number(v));
}

void Reset() { g_curLanguage = 0; }

}  // namespace CurLanguage
