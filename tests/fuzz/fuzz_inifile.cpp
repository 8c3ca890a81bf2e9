// fuzz-library: kvz_frame
// The settings engine on any file: kvz.ini, SETTINGS.INI and every tool file
// come from removable drives and text editors. Besides crashes it checks
// what a reader relies on: a section's list and the single reads agree, a
// key written reads back, also after the file was read again from disk, and
// writing or deleting one section leaves every other section as it was.
#include "FuzzSupport.h"
#include "frame/Cp1252.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QString g_file;

const QString kSection = QStringLiteral("FUZZ");
const QString kKey = QStringLiteral("7");  // no letters: no question of case
const QString kValue = QStringLiteral("written value");

// Some section names of the file, found the simple way: they only choose
// what is compared.
QStringList Probes(const QByteArray& bytes)
{
    QStringList names{QString(), QStringLiteral("KVZCtrl")};
    const QString text = Cp1252::decode(bytes);
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        const QString name = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed();
        if (name.toCaseFolded() != kSection.toCaseFolded() && !names.contains(name))
            names << name;
        if (names.size() >= 16)
            break;
    }
    return names;
}

QStringList Sections(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << IniFile::GetIniSection(n, g_file);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_file = kvzfuzz::Setup(argc, argv).work + QStringLiteral("/fuzz.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = kvzfuzz::Bytes(data, size);
    kvzfuzz::WriteFile(g_file, bytes);
    IniFile::ClearCache();

    const QStringList probes = Probes(bytes);
    const QStringList before = Sections(probes);
    // The section's list and the single reads agree: the first entry of a
    // name is the value GetIni gives (callers read a section either way).
    for (const QString& n : probes) {
        QStringList seen;
        for (const QString& entry : IniFile::GetIniSectionList(n, g_file)) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = entry.left(eq);
            if (seen.contains(key))
                continue;
            seen << key;
            if (IniFile::GetIni(n, key, QStringLiteral("\x01none"), g_file) != entry.mid(eq + 1))
                std::abort();
        }
    }

    IniFile::SetIni(kSection, kKey, kValue, g_file);
    if (IniFile::GetIni(kSection, kKey, QString(), g_file) != kValue)
        std::abort();  // the write did not land in what reads return
    if (Sections(probes) != before)
        std::abort();  // a write into one section changed another
    IniFile::ClearCache();
    if (IniFile::GetIni(kSection, kKey, QString(), g_file) != kValue)
        std::abort();  // what the file holds is not what was read before
    if (Sections(probes) != before)
        std::abort();

    IniFile::DelIni(g_file, kSection);
    IniFile::ClearCache();
    if (Sections(probes) != before)
        std::abort();  // deleting one section changed another
    return 0;
}
