/*
 * Implements the stored password form with OpenSSL. Hash draws a random 16-byte salt and derives a
 * 32-byte PBKDF2-HMAC-SHA256 key; parse checks a stored form strictly before Verify derives again
 * and compares. StoredPassword wraps one form and remembers whether the empty entry opens it, so
 * that question costs at most one derivation.
 */
#include "users/PasswordHash.h"

#include "frame/ErrPtnr.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// A foreign form with an absurd count must not stall a login for minutes.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 5000000;
constexpr QLatin1StringView kScheme("PBKDF2-SHA256");

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool isHex(const QString& s, qsizetype length)
{
    if (s.size() != length)
        return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

bool parse(const QString& form, Parsed& p)
{
    const QStringList parts = form.split(QLatin1Char('$'));
    // The form must have exactly four parts split at '$': the scheme, a decimal count within the
    // bounds, 32 hex digits of salt and 64 hex digits of key.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < kMinIterations || p.iterations > kMaxIterations)
        return false;
    if (!isHex(parts[2], kSaltBytes * 2) || !isHex(parts[3], kKeyBytes * 2))
        return false;
    p.salt = QByteArray::fromHex(parts[2].toLatin1());
    p.key = QByteArray::fromHex(parts[3].toLatin1());
    return true;
}

QByteArray derive(const QString& text, const QByteArray& salt, int iterations)
{
    const QByteArray plain = text.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(plain.constData(), int(plain.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(key.data())) != 1)
        ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("PBKDF2 failed"));
    return key;
}

}  // namespace

namespace PasswordHash {

QString Hash(const QString& text)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("No random salt available"));
    const QByteArray key = derive(text, salt, kIterations);
    // Hex digits are written in capitals; parse accepts either case.
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toHex().toUpper()) + QLatin1Char('$') + QString::fromLatin1(key.toHex().toUpper());
}

bool Verify(const QString& text, const QString& stored)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    const QByteArray key = derive(text, p.salt, p.iterations);
    // Both sides are 32 bytes: parse guarantees this for the stored key, and derive for the new
    // one.
    return CRYPTO_memcmp(key.constData(), p.key.constData(), kKeyBytes) == 0;
}

bool IsStoredForm(const QString& text)
{
    Parsed p;
    return parse(text, p);
}

}  // namespace PasswordHash

StoredPassword StoredPassword::FromText(const QString& text)
{
    StoredPassword p;
    p.form_ = PasswordHash::Hash(text);
    // Emptiness is known at once, so IsEmpty never derives for a value made from text.
    p.empty_ = text.isEmpty() ? 1 : 0;
    return p;
}

StoredPassword StoredPassword::FromStored(const QString& form)
{
    StoredPassword p;
    p.form_ = form;
    if (form.isEmpty() || !PasswordHash::IsStoredForm(form)) {
        // Unreadable: neither open nor matching anything.
        p.form_ = form.isEmpty() ? QStringLiteral("?") : form;
        p.empty_ = 0;
    }
    return p;
}

bool StoredPassword::IsEmpty() const
{
    if (form_.isEmpty())
        return true;
    if (empty_ < 0)
        empty_ = PasswordHash::Verify(QString(), form_) ? 1 : 0;
    return empty_ == 1;
}

bool StoredPassword::Matches(const QString& text) const
{
    if (form_.isEmpty())
        return text.isEmpty();
    // An empty entry whose emptiness is already known is answered from the cache without deriving.
    if (text.isEmpty() && empty_ >= 0)
        return empty_ == 1;
    if (!PasswordHash::IsStoredForm(form_))
        return false;
    return PasswordHash::Verify(text, form_);
}
