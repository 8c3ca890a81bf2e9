#include "users/SiteSettings.h"

#include "frame/IniFile.h"
#include "users/AccountFiles.h"
#include "users/UserAccount.h"

#include <QFileInfo>
#include <QtGlobal>

namespace {

// The delivered passwords, only as stored forms: levels 2 and 3 "47", level 4
// and the service user's password as specified for the station.
const char* const kLevel2 =
    "PBKDF2-SHA256$200000$2CF74E1577F3AA7CB03DE99868ABFBBC$"
    "C9D402F550DAC682FC11155BD769CA0B23A5EAB1987FA5097F5838BDB564DD78";
const char* const kLevel3 =
    "PBKDF2-SHA256$200000$1BD10C427324944FB3737B5626ED71FA$"
    "117704D1A0140CA0493DAF548C5F1614CC52FFEF521E41B3FCCB4A3F7889807B";
const char* const kLevel4 =
    "PBKDF2-SHA256$200000$9F1B1B7090DFF1B6D90149C8416CBED9$"
    "AC807B6B935340A1609405A6216EACA00CAFE3670AADF71E5197D28746642442";
const char* const kServicePassword =
    "PBKDF2-SHA256$200000$ED22B7E1578B5393E116CEDE6F809AD4$"
    "B0B1C23CBCFDB3F6DD9113C64C61B54FF40880E67887B24AD961CC09173D98C8";
const char* const kServiceName = "Norvik";
// Date positions within the first five characters: every short date format
// is at least that long ("3/7/24"; "07.03.24" on German systems).
const char* const kPairs = "3:2,5:5,6:1,9:4";

const char* const kHeader =
    "; Login settings of the station. Passwords are stored as hashes; a new\r\n"
    "; password may be typed here in clear text and is replaced by its hash\r\n"
    "; when the program next starts.\r\n";

struct Values {
    std::array<StoredPassword, 5> levels;
    QString serviceName;
    StoredPassword servicePassword;
    SiteSettings::DailyRule daily;

    // The delivered values, in force until users.ini is read.
    Values()
        : serviceName(QString::fromLatin1(kServiceName)),
          servicePassword(StoredPassword::FromStored(QString::fromLatin1(kServicePassword)))
    {
        levels[2] = StoredPassword::FromStored(QString::fromLatin1(kLevel2));
        levels[3] = StoredPassword::FromStored(QString::fromLatin1(kLevel3));
        levels[4] = StoredPassword::FromStored(QString::fromLatin1(kLevel4));
        daily.enabled = false;  // until its settings are read
    }
};

Values& values()
{
    static Values v;
    return v;
}

// A password value: a stored form as it is; anything else is a clear
// password from the site, hashed (in capitals for a named user) and written
// back as its hash when the file can be written.
StoredPassword passwordValue(const QString& section, const QString& key, const QString& defaultForm,
                             bool upperCase)
{
    const QString file = AccountFiles::SiteFile();
    bool found = false;
    const QString value = AccountFiles::ReadEntry(file, section, key, &found);
    if (!found) {
        if (!defaultForm.isEmpty())
            IniFile::SetIni(section, key, defaultForm, file);
        return defaultForm.isEmpty() ? StoredPassword() : StoredPassword::FromStored(defaultForm);
    }
    // An empty level password opens the level; a named user's empty
    // password is a password like any other and is stored as its hash.
    if (value.isEmpty())
        return upperCase ? StoredPassword::FromText(QString()) : StoredPassword();
    if (PasswordHash::IsStoredForm(value))
        return StoredPassword::FromStored(value);
    const StoredPassword hashed = StoredPassword::FromText(upperCase ? value.toUpper() : value);
    IniFile::SetIni(section, key, hashed.Form(), file);
    if (AccountFiles::ReadEntry(file, section, key) != hashed.Form())
        qWarning("users.ini: a password in clear text could not be replaced by its hash ([%s] %s)",
                 qPrintable(section), qPrintable(key));
    return hashed;
}

bool parsePairs(const QString& text, QList<QPair<int, int>>& pairs)
{
    pairs.clear();
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.size() != 4)
        return false;
    for (const QString& item : items) {
        const QStringList two = item.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        if (two.size() != 2)
            return false;
        const int e = two[0].trimmed().toInt(&ok1);
        const int d = two[1].trimmed().toInt(&ok2);
        if (!ok1 || !ok2 || e < 1 || e > 10 || d < 1 || d > 64)
            return false;
        for (const auto& p : pairs)
            if (p.first == e)
                return false;
        pairs.append({e, d});
    }
    return true;
}

}  // namespace

namespace SiteSettings {

void Load()
{
    const QString file = AccountFiles::SiteFile();
    AccountFiles::MakePrivate(file, QByteArray(kHeader));

    Values& v = values();
    v.levels[0] = StoredPassword();
    v.levels[1] = passwordValue(QStringLiteral("LevelPasswords"), QStringLiteral("1PL"), QString(), false);
    v.levels[2] = passwordValue(QStringLiteral("LevelPasswords"), QStringLiteral("2PL"), QString::fromLatin1(kLevel2), false);
    v.levels[3] = passwordValue(QStringLiteral("LevelPasswords"), QStringLiteral("3PL"), QString::fromLatin1(kLevel3), false);
    v.levels[4] = passwordValue(QStringLiteral("LevelPasswords"), QStringLiteral("4PL"), QString::fromLatin1(kLevel4), false);

    QString name = IniFile::GetIni(QStringLiteral("ServiceUser"), QStringLiteral("Name"),
                                   QString::fromLatin1(kServiceName), file, true);
    if (!UserAccount::IsValidUserName(name) || name.compare(QStringLiteral("SERVICE"), Qt::CaseInsensitive) == 0) {
        qWarning("users.ini: [ServiceUser] Name is not usable; the delivered name is used");
        name = QString::fromLatin1(kServiceName);
    }
    v.serviceName = name;
    v.servicePassword = passwordValue(QStringLiteral("ServiceUser"), QStringLiteral("Password"),
                                      QString::fromLatin1(kServicePassword), true);

    v.daily = DailyRule();
    v.daily.enabled = IniFile::GetIni(QStringLiteral("DailyPassword"), QStringLiteral("Enabled"), QStringLiteral("1"),
                                      file, true).trimmed() == QLatin1String("1");
    v.daily.dateFormat = IniFile::GetIni(QStringLiteral("DailyPassword"), QStringLiteral("DateFormat"), QString(), file);
    const QString pairs = IniFile::GetIni(QStringLiteral("DailyPassword"), QStringLiteral("Pairs"),
                                          QString::fromLatin1(kPairs), file, true);
    if (!parsePairs(pairs, v.daily.pairs)) {
        qWarning("users.ini: [DailyPassword] Pairs is not usable; the daily password is off");
        v.daily.enabled = false;
    }
    // Private again after the writes; a file that none of them could make
    // (a full disk) is not made empty here.
    if (QFileInfo::exists(IniFile::ResolveFile(file)))
        AccountFiles::MakePrivate(file);
}

const StoredPassword& LevelPassword(int level) { return values().levels[size_t(qBound(0, level, 4))]; }

QString ServiceUserName() { return values().serviceName; }

const StoredPassword& ServiceUserPassword() { return values().servicePassword; }

const DailyRule& DailyPassword() { return values().daily; }

}  // namespace SiteSettings
