#pragma once

#include <QString>

// Stored passwords are salted PBKDF2-HMAC-SHA256 hashes, never a form that can
// be turned back. A stored form reads
//     PBKDF2-SHA256$<iterations>$<salt, 32 hex digits>$<key, 64 hex digits>
// and so passes the settings files unchanged (no blank, no "~~").
namespace PasswordHash {

// Iterations of new hashes. Each form carries its own count, so raising this
// later leaves existing files readable.
constexpr int kIterations = 200000;

// A fresh salted hash of the text (UTF-8). A failure of the crypto library is
// raised (ErrPtnr), never answered with a weaker form.
QString Hash(const QString& text);

// True when the text hashes to the stored form; false for a form that is not
// one of ours. Compares in constant time.
bool Verify(const QString& text, const QString& stored);

// True when the text has the shape of a stored form.
bool IsStoredForm(const QString& text);

}  // namespace PasswordHash

// One password as the accounts keep it: the stored form only. The default
// value is the empty password without a stored form (a level nobody closed).
class StoredPassword {
public:
    StoredPassword() = default;

    // Hashes the text; the empty text gets a stored form too.
    static StoredPassword FromText(const QString& text);
    // Takes a form from a file; a value that is no stored form never matches.
    static StoredPassword FromStored(const QString& form);

    // Whether the empty entry opens it. Found out once, then kept.
    bool IsEmpty() const;
    bool Matches(const QString& text) const;

    // Empty for the default value.
    const QString& Form() const { return form_; }
    // False for a value from a file that is no stored form.
    bool Readable() const { return form_.isEmpty() || PasswordHash::IsStoredForm(form_); }

private:
    QString form_;
    mutable int empty_ = -1;  // -1 not known yet
};
