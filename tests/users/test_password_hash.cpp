// The stored form of passwords: salted hashes that verify their text only
// and pass the settings files unchanged.
#include <gtest/gtest.h>

#include "UsersTestSupport.h"
#include "users/PasswordHash.h"

namespace {

using userstest::UsersFixture;

TEST(PasswordHash, VerifiesItsTextOnlyAndSaltsEachHash)
{
    const QString a = PasswordHash::Hash(QStringLiteral("quorbel"));
    const QString b = PasswordHash::Hash(QStringLiteral("quorbel"));
    // Each hash gets its own salt, so hashing the same text twice gives different forms, and each
    // form still verifies that text.
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("quorbel"), a));
    EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("quorbel"), b));
    // Verification is case-sensitive, an empty entry fails against a non-empty hash, and the
    // stored form never holds the clear text in any case.
    EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("Quorbel"), a));
    EXPECT_FALSE(PasswordHash::Verify(QString(), a));
    EXPECT_FALSE(a.contains(QStringLiteral("quorbel"), Qt::CaseInsensitive));

    // The empty password gets a real hash too, which matches only the empty entry and not a single
    // space.
    const QString empty = PasswordHash::Hash(QString());
    EXPECT_TRUE(PasswordHash::Verify(QString(), empty));
    EXPECT_FALSE(PasswordHash::Verify(QStringLiteral(" "), empty));
    // Characters beyond ASCII take part as they are.
    const QString umlaut = PasswordHash::Hash(QStringLiteral("Grüße ~~ €"));
    EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("Grüße ~~ €"), umlaut));
    EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("Grüsse ~~ €"), umlaut));
}

TEST(PasswordHash, ForeignAndDamagedFormsNeverMatch)
{
    const QString good = PasswordHash::Hash(QStringLiteral("47"));
    QString flipped = good;
    // The last character becomes '0', or '1' when it already was '0', so the form always differs
    // in exactly that one character.
    flipped[flipped.size() - 1] = flipped.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // The cases below read the form as '$'-separated fields (scheme, rounds, salt, key) and alter
    // one field at a time.
    const QStringList parts = good.split('$');
    const struct {
        const char* what;
        QString form;
    } cases[] = {
        {"empty", QString()},
        {"clear text", QStringLiteral("47")},
        {"changed key", flipped},
        {"cut", good.left(good.size() - 2)},
        {"other scheme", QStringLiteral("PBKDF2-SHA1$") + parts.mid(1).join('$')},
        {"too few rounds", QStringLiteral("PBKDF2-SHA256$10$") + parts.mid(2).join('$')},
        {"absurd rounds", QStringLiteral("PBKDF2-SHA256$2000000000$") + parts.mid(2).join('$')},
        {"salt not hex", parts[0] + '$' + parts[1] + '$' + QString(32, 'Z') + '$' + parts[3]},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("47"), c.form)) << c.what;
        // Each damaged form must fail through both Verify and StoredPassword, for the right entry
        // and for the empty one.
        const StoredPassword p = StoredPassword::FromStored(c.form);
        EXPECT_FALSE(p.Matches(QStringLiteral("47"))) << c.what;
        EXPECT_FALSE(p.Matches(QString())) << c.what;
        EXPECT_FALSE(p.IsEmpty()) << c.what << ": an unreadable password must not open anything";
    }
    // The undamaged form still matches, so the failures above come from the changes alone.
    EXPECT_TRUE(StoredPassword::FromStored(good).Matches(QStringLiteral("47")));
}

TEST(PasswordHash, StoredPasswordKnowsWhetherItIsEmpty)
{
    // A default StoredPassword is empty and matches only the empty entry.
    EXPECT_TRUE(StoredPassword().IsEmpty());
    EXPECT_TRUE(StoredPassword().Matches(QString()));
    EXPECT_FALSE(StoredPassword().Matches(QStringLiteral("x")));
    EXPECT_TRUE(StoredPassword::FromText(QString()).IsEmpty());
    EXPECT_FALSE(StoredPassword::FromText(QStringLiteral("x")).IsEmpty());
    // Found out from the stored form alone, as after a restart.
    EXPECT_TRUE(StoredPassword::FromStored(PasswordHash::Hash(QString())).IsEmpty());
    EXPECT_FALSE(StoredPassword::FromStored(PasswordHash::Hash(QStringLiteral("x"))).IsEmpty());
}

// The settings engine trims values and turns "~~" into line breaks; a stored
// form must come back exactly as it was written.
TEST_F(UsersFixture, StoredFormsPassTheSettingsFilesUnchanged)
{
    // These three texts would be altered by the settings engine if they reached the file as they
    // are; their hashed forms hold neither spaces nor "~~".
    for (const QString& text : {QString(), QStringLiteral(" padded "), QStringLiteral("~~")}) {
        const QString form = PasswordHash::Hash(text);
        EXPECT_FALSE(form.contains(' '));
        EXPECT_FALSE(form.contains(QStringLiteral("~~")));
        IniFile::SetIni("USER", "X", form, "usracc.vrf");
        // ClearCache forces both the single-value read and the section read below to come from the
        // file.
        IniFile::ClearCache();
        EXPECT_EQ(IniFile::GetIni("USER", "X", "", "usracc.vrf"), form);
        EXPECT_TRUE(IniFile::GetIniSection("USER", "usracc.vrf").contains(form));
        EXPECT_TRUE(PasswordHash::Verify(text, IniFile::GetIni("USER", "X", "", "usracc.vrf")));
    }
}

}  // namespace
