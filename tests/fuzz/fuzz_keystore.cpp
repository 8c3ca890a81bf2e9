// fuzz-library: kvz_platform
// The key store on any file: a service technician edits it by hand. Besides
// crashes it checks the store's promise: a file it cannot read whole is
// never rewritten, and a write into one that it can read keeps every other
// key and value.
#include "FuzzSupport.h"
#include "platform/KeyStore.h"

#include <map>
#include <optional>
#include <utility>

namespace {

QString g_file;

constexpr uint32_t kRoots[] = {KeyStore::HKEY_CLASSES_ROOT, KeyStore::HKEY_CURRENT_USER,
                               KeyStore::HKEY_LOCAL_MACHINE, KeyStore::HKEY_USERS,
                               KeyStore::HKEY_CURRENT_CONFIG};
const QString kKey = QStringLiteral("SOFTWARE\\KvzFuzz");
const QString kName = QStringLiteral("Written");

using Values = std::map<QString, std::pair<uint32_t, QByteArray>>;
using Snapshot = std::map<std::pair<uint32_t, QString>, Values>;

// The key's own spelling for the comparison: the store's rules of
// separators, any letter case.
QString Normal(const QString& key)
{
    QString k = key.toCaseFolded();
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (k.contains(QLatin1String("\\\\")))
        k.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    return k;
}

// Every key reached from the roots, once each, with its values; false when
// there were too many to look at.
constexpr std::size_t kMaxKeys = 300;

bool Walk(uint32_t root, const QString& key, Snapshot& out)
{
    const auto id = std::make_pair(root, Normal(key));
    if (out.count(id))
        return true;
    if (out.size() >= kMaxKeys)
        return false;
    Values& values = out[id];
    if (const auto names = KeyStore::ValueNames(root, key)) {
        for (const QString& n : *names) {
            if (const auto v = KeyStore::Read(root, key, n))
                values.emplace(n.toCaseFolded(), std::make_pair(v->type, v->data));
        }
    }
    if (const auto subs = KeyStore::SubKeys(root, key)) {
        for (const QString& s : *subs) {
            if (!Walk(root, key.isEmpty() ? s : key + QLatin1Char('\\') + s, out))
                return false;
        }
    }
    return true;
}

// Every key and value, or nothing when there are too many.
std::optional<Snapshot> Take()
{
    Snapshot s;
    for (uint32_t root : kRoots) {
        if (!Walk(root, QString(), s))
            return std::nullopt;
    }
    return s;
}

QByteArray FileBytes()
{
    QFile f(g_file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_file = kvzfuzz::Setup(argc, argv).app + QStringLiteral("/keystore.reg");
    KeyStore::SetFilePath(g_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = kvzfuzz::Bytes(data, size);
    kvzfuzz::WriteFile(g_file, bytes);
    const auto before = Take();

    KeyStore::Value value;
    value.type = KeyStore::REG_SZ;
    value.data = QByteArray("fuzz", 5);
    const bool written = KeyStore::CreateKey(KeyStore::HKEY_LOCAL_MACHINE, kKey) &&
                         KeyStore::Write(KeyStore::HKEY_LOCAL_MACHINE, kKey, kName, value);
    if (!written) {
        if (FileBytes() != bytes)
            std::abort();  // a refused write changed the file
        return 0;
    }
    const auto back = KeyStore::Read(KeyStore::HKEY_LOCAL_MACHINE, kKey, kName);
    if (!back || back->type != value.type || back->data != value.data)
        std::abort();  // the written value does not read back
    const auto after = Take();
    if (!before || !after)
        return 0;
    const auto writtenKey = std::make_pair(KeyStore::HKEY_LOCAL_MACHINE, Normal(kKey));
    for (const auto& [key, values] : *before) {
        if (key == writtenKey)
            continue;
        const auto it = after->find(key);
        if (it == after->end() || it->second != values)
            std::abort();  // the rewrite lost or changed another key's values
    }
    return 0;
}
