// fuzz-library: kvz_users
// The account file reader on any file: usracc.vrf, or an older account file
// taken over at the first start without one. The first byte chooses which
// (even: usracc.vrf, odd: the older file); the rest is the file.
// Besides crashes it checks that a start reads back what the start before it
// wrote: a second start finds the same users, levels and passwords.
#include "FuzzSupport.h"
#include "users/AccountFiles.h"
#include "users/AccountState.h"
#include "users/UserAccount.h"

#include <QStringList>

namespace {

QString g_oldFile;
QString g_missing;

struct Accounts {
    QStringList users;  // name, level and stored form of each, in order
    QStringList levelPasswords;
    int32_t strategy = 0;
    bool operator==(const Accounts&) const = default;
};

Accounts Start()
{
    IniFile::ClearCache();
    UserAccount::InitUserAccounts();
    Accounts a;
    for (const clsBenutzer& u : UserAccount::RegisteredUsers()) {
        if (u.MaxLevelAllowed() > UserAccount::MaxUserLevel)
            std::abort();  // a level beyond the highest
        a.users << u.name() + QLatin1Char('/') + QString::number(u.MaxLevelAllowed()) + QLatin1Char('/') +
                       u.Stored().Form();
    }
    for (const StoredPassword& p : UserAccount::detail::State().levelPasswords)
        a.levelPasswords << p.Form();
    // The order of registration may follow where an entry was written.
    a.users.sort();
    a.strategy = UserAccount::LoginStrategy();
    if (a.strategy != 1 && a.strategy != 2)
        std::abort();
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const kvzfuzz::Folders& f = kvzfuzz::Setup(argc, argv);
    g_oldFile = f.work + QStringLiteral("/KVZCtrl.vrf");
    g_missing = f.work + QStringLiteral("/none.vrf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvzfuzz::ChooseAnswer(data, size);
    if (size == 0)
        return 0;
    const bool older = data[0] & 1;
    const QByteArray bytes = kvzfuzz::Bytes(data + 1, size - 1);
    QFile::remove(AccountFiles::AccountFile());
    QFile::remove(g_oldFile);
    if (older) {
        kvzfuzz::WriteFile(g_oldFile, bytes);
        UserAccount::SetOldAccountFile(g_oldFile);
    } else {
        kvzfuzz::WriteFile(AccountFiles::AccountFile(), bytes);
        UserAccount::SetOldAccountFile(g_missing);
    }
    const Accounts first = Start();
    const Accounts second = Start();
    if (!(first == second))
        std::abort();  // the next start reads other accounts than this one left
    kvzfuzz::ForgetErrorLog();
    return 0;
}
