/*
 * Reads and writes values of a key store, addressed by a root key, a section path and a value name
 * held in the object's fields, and registers file associations from them. ValueEx and SetValueEx
 * load those fields through setFields and then run value and setValue, which convert between
 * stored bytes and QVariant by the stored or requested type. A non-empty machine name makes the
 * read, write and delete operations fail or find nothing. The association methods move sectionKey_
 * across the class's keys and write each text through pSetClassValue into two roots. RegRead
 * parses a full path text without touching the object.
 */
#include "platform/cRegistry.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"

#include <QRegularExpression>

namespace {

const QString kModule = QStringLiteral("cRegistry");

bool isInteger(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::Short || id == QMetaType::Int;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

// "<root as signed decimal>',Section: '<key>" and the same with "',Key: '<name>":
// the places the failure texts name.
QString cRegistry::sectionText() const {
    // int32_t makes roots at 0x80000000 or above print as negative numbers.
    return QString::number(int32_t(classKey_)) + QStringLiteral("',Section: '") + sectionKey_;
}
QString cRegistry::valueText() const { return sectionText() + QStringLiteral("',Key: '") + valueKey_; }

void cRegistry::SetMachine(const QString& sMachine) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Machine [LET]"));
    ep.Step(1, [&] {
        // A name of two characters or fewer is cleared; otherwise it gets a leading double
        // backslash if it lacks one, so srv becomes \\srv.
        if (sMachine.size() <= 2)
            machine_.clear();
        else if (!sMachine.startsWith(QLatin1String("\\\\")))
            machine_ = QStringLiteral("\\\\") + sMachine;
        else
            machine_ = sMachine;
    });
}

bool cRegistry::KeyExists() const {
    ErrPtnr::Proc ep(kModule, QStringLiteral("KeyExists [GET]"));
    bool exists = false;
    // A named machine is never asked, so the key then counts as missing.
    ep.Step(1, [&] { exists = machine_.isEmpty() && KeyStore::KeyExists(classKey_, sectionKey_); });
    return exists;
}

// Each key operation is true unless the operator leaves it after a failure.
bool cRegistry::CreateKey() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateKey"));
    return ep.Step(1, [&] {
        // With a named machine, creation is reported as failed without trying the store.
        if (!machine_.isEmpty() || !KeyStore::CreateKey(classKey_, sectionKey_))
            ErrPtnr::Raise(ErrRegistry, LNG_Main::GetText(337) + sectionKey_);
    });
}

bool cRegistry::DeleteKey() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DeleteKey"));
    return ep.Step(1, [&] {
        if (!machine_.isEmpty() || !KeyStore::DeleteKey(classKey_, sectionKey_))
            ErrPtnr::Raise(ErrRegistry, LNG_Main::GetText(338) + sectionText());
    });
}

bool cRegistry::DeleteValue() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DeleteValue"));
    return ep.Step(1, [&] {
        // The key is checked first, so a missing key and a missing value produce different failure
        // texts.
        if (!machine_.isEmpty() || !KeyStore::KeyExists(classKey_, sectionKey_))
            ErrPtnr::Raise(ErrRegistry,
                           LNG_Main::GetText(339) + sectionText() + QStringLiteral("' for delete access"));
    }) && ep.Step(2, [&] {
        if (!KeyStore::DeleteValue(classKey_, sectionKey_, valueKey_))
            ErrPtnr::Raise(ErrRegistry, LNG_Main::GetText(340) + valueText());
    });
}

QVariant cRegistry::value() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("value [GET]"));
    QVariant result;
    std::optional<KeyStore::Value> stored;
    if (!ep.Step(1, [&] {
            if (machine_.isEmpty())
                stored = KeyStore::Read(classKey_, sectionKey_, valueKey_);
        }))
        return result;
    // A value that cannot be read, or any read with a named machine, yields the default given to
    // setFields.
    if (!stored)
        return default_;
    ep.Step(2, [&] {
        // The stored type replaces valueType_, so a following setValue writes back in the type
        // that was found.
        valueType_ = stored->type;
        const QByteArray& d = stored->data;
        switch (stored->type) {
        case KeyStore::REG_DWORD:
        case KeyStore::REG_DWORD_BIG_ENDIAN: {
            // Short data is zero-padded to four bytes and assembled little-endian, so bytes 01 00
            // give 1. The big-endian type is swapped afterwards, so 00 00 00 01 also gives 1.
            QByteArray four = d.left(4);
            four.append(QByteArray(4 - four.size(), '\0'));
            uint32_t v = uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 |
                         uint32_t(uint8_t(four[2])) << 16 | uint32_t(uint8_t(four[3])) << 24;
            if (stored->type == KeyStore::REG_DWORD_BIG_ENDIAN)
                v = SwapEndian(v);
            result = QVariant::fromValue(int32_t(v));
            break;
        }
        case KeyStore::REG_SZ:
        case KeyStore::REG_MULTI_SZ:
        case KeyStore::REG_EXPAND_SZ: {
            // Text is decoded as UTF-8; a multi-string value comes back as one string with its
            // inner zero separators kept.
            QString text = QString::fromUtf8(d);
            text.chop(1);  // the final terminating zero
            result = stored->type == KeyStore::REG_EXPAND_SZ ? ExpandEnvStr(text) : text;
            break;
        }
        default:
            // Any other type comes back as its raw bytes.
            result = d;
        }
    });
    return result;
}

void cRegistry::setValue(const QVariant& vValue) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("value [LET]"));
    // The failure text combines a language text, the place and the value as text.
    auto described = [&](int textId) {
        return LNG_Main::GetText(textId) + valueText() + QStringLiteral("' to value: '") + vValue.toString() +
               QStringLiteral("'");
    };
    if (!ep.Step(1, [&] {
            // The key is created before the write, so a missing section is not a failure; a named
            // machine fails here.
            if (!machine_.isEmpty() || !KeyStore::CreateKey(classKey_, sectionKey_))
                ErrPtnr::Raise(ErrRegistry, described(341));
        }))
        return;
    bool written = true;
    ep.Step(2, [&] {
        KeyStore::Value v;
        switch (valueType_) {
        case KeyStore::REG_SZ:
        case KeyStore::REG_EXPAND_SZ: {
            const QString text = vValue.toString();
            const qsizetype first = text.indexOf(QLatin1Char('%'));
            // A text is expandable only when it has two percent signs at least two characters
            // apart. %PATH% has one at 0 and one at 5, so it is stored expandable, while %% or a
            // single % stays plain.
            const bool expandable = first >= 0 && text.indexOf(QLatin1Char('%'), first + 2) >= 0;
            v.type = expandable ? KeyStore::REG_EXPAND_SZ : KeyStore::REG_SZ;
            v.data = text.toUtf8();
            // A terminating zero is appended; value() removes it again when reading.
            v.data.append('\0');
            break;
        }
        case KeyStore::REG_BINARY:
            // Binary needs a byte array; anything else is reported with an empty text.
            if (vValue.metaType().id() != QMetaType::QByteArray)
                ErrPtnr::Raise(ErrRegistry, QString());
            v.type = KeyStore::REG_BINARY;
            v.data = vValue.toByteArray();
            break;
        case KeyStore::REG_DWORD:
        case KeyStore::REG_DWORD_BIG_ENDIAN: {
            if (!isInteger(vValue))
                return;  // nothing written, nothing reported
            // Written little-endian as REG_DWORD even when the big-endian type was asked for:
            // 0x12345678 becomes the bytes 78 56 34 12.
            const uint32_t n = uint32_t(vValue.toInt());
            v.type = KeyStore::REG_DWORD;
            v.data = QByteArray(4, '\0');
            for (int i = 0; i < 4; ++i)
                v.data[i] = char((n >> (8 * i)) & 0xFF);
            break;
        }
        default:
            written = false;  // the registry's "invalid data"
            return;
        }
        // written carries the store's answer to step 3, which reports a false result with
        // ErrWriteFailed; the early returns above skip this line.
        written = KeyStore::Write(classKey_, sectionKey_, valueKey_, v);
    });
    ep.Step(3, [&] {
        if (!written)
            ErrPtnr::Raise(ErrWriteFailed, described(342));
    });
}

bool cRegistry::EnumerateValues(QStringList& sKeyNames, int32_t& iKeyCount) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("EnumerateValues"));
    // The outputs are reset first, so a named machine or a missing key gives an empty list and a
    // count of 0.
    sKeyNames.clear();
    iKeyCount = 0;
    bool done = false;
    if (!ep.Step(1, [&] {
            if (machine_.isEmpty()) {
                if (const auto names = KeyStore::ValueNames(classKey_, sectionKey_))
                    sKeyNames = *names;
            }
            iKeyCount = int32_t(sKeyNames.size());
        }))
        return done;
    done = true;
    return done;
}

bool cRegistry::EnumerateSections(QStringList& sSect, int32_t& iSectCount) {
    sSect.clear();
    iSectCount = 0;
    try {
        if (machine_.isEmpty()) {
            if (const auto names = KeyStore::SubKeys(classKey_, sectionKey_))
                sSect = *names;
        }
        iSectCount = int32_t(sSect.size());
    } catch (const std::exception& e) {
        // A standard exception becomes an ErrPtnr::Failure with ErrEnumerate and the exception's
        // text; any other exception passes through unchanged.
        throw ErrPtnr::Failure(ErrEnumerate, QString::fromLocal8Bit(e.what()));
    }
    return true;
}

void cRegistry::setFields(uint32_t eKey, const QString& sSectionKey, const QString& sValueKey, uint32_t eValueType,
                          const QVariant& vDefault) {
    // All later reads and writes use these fields until the next call replaces them.
    classKey_ = eKey;
    sectionKey_ = sSectionKey;
    valueKey_ = sValueKey;
    valueType_ = eValueType;
    default_ = vDefault;
}

QVariant cRegistry::ValueEx(uint32_t eKey, const QString& sSectionKey, const QString& sValueKey,
                            uint32_t eValueType, const QVariant& vDefault) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ValueEx [GET]"));
    QVariant result;
    ep.Step(1, [&] {
        setFields(eKey, sSectionKey, sValueKey, eValueType, vDefault);
        result = value();
    });
    return result;
}

void cRegistry::SetValueEx(uint32_t eKey, const QString& sSectionKey, const QString& sValueKey,
                           uint32_t eValueType, const QVariant& vDefault, const QVariant& vValue) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ValueEx [LET]"));
    ep.Step(1, [&] {
        setFields(eKey, sSectionKey, sValueKey, eValueType, vDefault);
        QVariant v = vValue;
        // An empty text for a string value is replaced by the default before writing.
        if (valueType_ == KeyStore::REG_SZ && v.toString().isEmpty())
            v = default_;
        setValue(v);
    });
}

void cRegistry::pSetClassValue(const QString& text) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("pSetClassValue"));
    // The section is saved because the second write changes sectionKey_; it is put back only after
    // both writes have gone through.
    const QString section = sectionKey_;
    if (!ep.Step(1, [&] {
            classKey_ = KeyStore::HKEY_CLASSES_ROOT;
            // The same text goes to the classes root and to the SOFTWARE\Classes copy of the same
            // section under the machine root.
            setValue(text);
        }))
        return;
    if (!ep.Step(2, [&] {
            classKey_ = KeyStore::HKEY_LOCAL_MACHINE;
            sectionKey_ = QStringLiteral("SOFTWARE\\Classes\\") + section;
            setValue(text);
        }))
        return;
    sectionKey_ = section;
}

void cRegistry::CreateEXEAssociation(const QString& sExePath, const QString& sClassName,
                                     const QString& sClassDescription, const QString& sAssociation,
                                     const QString& sOpenMenuText, bool bSupportPrint,
                                     const QString& sPrintMenuText, bool bSupportNew,
                                     const QString& sNewMenuText, bool bSupportInstall,
                                     const QString& sInstallMenuText, int32_t lDefaultIconIndex) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateEXEAssociation"));
    QString exe;
    if (!ep.Step(1, [&] {
            // Trims blanks and quotes the path unless it is already quoted, so C:\App\app.exe
            // becomes "C:\App\app.exe"; an empty path becomes "".
            exe = Functions::Trim(sExePath, QStringLiteral(" "));
            if (!exe.startsWith(QLatin1Char('"')))
                exe.prepend(QLatin1Char('"'));
            // The size check covers a lone quote, which both starts and ends with a quote but
            // still needs its closing one.
            if (exe.size() < 2 || !exe.endsWith(QLatin1Char('"')))
                exe.append(QLatin1Char('"'));
            // Every association text is a string value, written under an empty value name.
            valueType_ = KeyStore::REG_SZ;
            valueKey_.clear();
        }))
        return;
    auto put = [&](const QString& key, const QString& text) {
        sectionKey_ = key;
        pSetClassValue(text);
    };
    auto orDefault = [](const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; };
    const QString verb = sClassName + QStringLiteral("\\shell\\");
    const QString arg = quoted(QStringLiteral("%1"));
    int32_t n = 2;
    // Step numbers count up from 2 across all the writes, so a failure can be traced to its step.
    auto step = [&](auto&& body) { return ep.Step(n++, body); };
    // The .ext key gets the class name, linking the extension to the class; the class key then
    // gets its description.
    if (!step([&] { put(QLatin1Char('.') + sAssociation, sClassName); }))
        return;
    if (!step([&] { put(sClassName, sClassDescription); }))
        return;
    // A verb: its menu text on shell\<name>, its command line on shell\<name>\command.
    auto addVerb = [&](const QString& name, const QString& menuText, const QString& switches) {
        // Command line examples: open gives "C:\App\app.exe" "%1", and print gives
        // "C:\App\app.exe" /p "%1".
        return step([&] { put(verb + name, menuText); }) &&
               step([&] { put(verb + name + QStringLiteral("\\command"), exe + switches + arg); });
    };
    // A failed write stops the rest; the verbs go in the order open, print, install, new.
    if (!addVerb(QStringLiteral("open"), orDefault(sOpenMenuText, QStringLiteral("&Open")), QStringLiteral(" ")))
        return;
    if (bSupportPrint &&
        !addVerb(QStringLiteral("print"), orDefault(sPrintMenuText, QStringLiteral("&Print")), QStringLiteral(" /p ")))
        return;
    if (bSupportInstall && !addVerb(QStringLiteral("add"),
                                    orDefault(sInstallMenuText, QStringLiteral("&Install ") + sAssociation),
                                    QStringLiteral(" /a ")))
        return;
    if (bSupportNew &&
        !addVerb(QStringLiteral("new"), orDefault(sNewMenuText, QStringLiteral("&New")), QStringLiteral(" /n ")))
        return;
    // A negative icon index writes no DefaultIcon key; index 0 gives "C:\App\app.exe",0.
    if (lDefaultIconIndex >= 0) {
        step([&] {
            put(sClassName + QStringLiteral("\\DefaultIcon"), exe + QLatin1Char(',') + QString::number(lDefaultIconIndex));
        });
    }
}

void cRegistry::CreateAdditionalEXEAssociations(const QString& sClassName, const QStringList& vItems) {
    try {
        // Items come in triples of verb name, menu text and command line; any other count does
        // nothing.
        if (vItems.size() % 3 != 0)
            return;  // "Invalid parameter list ... expected Name/Text/Command", passed over
        sectionKey_ = sClassName;
        // classKey_ is whatever root the object holds from earlier calls, and the class must
        // already exist under it.
        if (!KeyStore::KeyExists(classKey_, sectionKey_))
            return;  // "attempt to create additional associations before class defined", passed over
        for (qsizetype i = 0; i + 2 < vItems.size(); i += 3) {
            valueType_ = KeyStore::REG_SZ;
            valueKey_.clear();
            sectionKey_ = sClassName + QStringLiteral("\\shell\\") + vItems[i];
            pSetClassValue(vItems[i + 1]);
            sectionKey_ = sClassName + QStringLiteral("\\shell\\") + vItems[i] + QStringLiteral("\\command");
            pSetClassValue(vItems[i + 2]);
        }
    } catch (...) {
        // every error of this procedure is passed over
    }
}

QString cRegistry::ExpandEnvStr(const QString& text) {
    // Replaces each %NAME% with the environment variable NAME when it is set. An unset reference
    // stays as written, and %% has no name, so it is never matched. Example: with TMP set to /t,
    // %TMP%\a gives /t\a.
    static const QRegularExpression ref(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the plain text between matches; the text after the last match is added on return.
        out += text.mid(last, m.capturedStart() - last);
        const QByteArray name = m.captured(1).toLocal8Bit();
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData()) : m.captured(0);
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

uint32_t cRegistry::SwapEndian(uint32_t value) {
    // Reverses the byte order: 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

namespace Functions {

QString RegRead(const QString& path) {
    try {
        QString p = path;
        // Forward slashes count as separators. Before the first separator is the root, after the
        // last is the value name, and the middle is the key: ROOT\A\B\Name reads value Name of key
        // A\B. ROOT\Name reads directly under the root, and a trailing separator reads the empty
        // value name.
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const qsizetype firstCut = p.indexOf(QLatin1Char('\\'));
        const qsizetype lastCut = p.lastIndexOf(QLatin1Char('\\'));
        // Without any separator there is no root part, and the result is empty.
        if (firstCut < 0)
            return QString();
        const auto root = KeyStore::RootFromName(p.left(firstCut));
        if (!root)
            return QString();
        const QString key = p.mid(firstCut + 1, lastCut - firstCut - 1);
        const QString name = p.mid(lastCut + 1);  // empty: the key's default value
        const auto stored = KeyStore::Read(*root, lastCut > firstCut ? key : QString(), name);
        if (!stored)
            return QString();
        const QByteArray& d = stored->data;
        switch (stored->type) {
        case KeyStore::REG_DWORD:
            // Only exactly four bytes are read as a number, little-endian and signed.
            if (d.size() != 4)
                return QString();
            return QString::number(int32_t(uint32_t(uint8_t(d[0])) | uint32_t(uint8_t(d[1])) << 8 |
                                           uint32_t(uint8_t(d[2])) << 16 | uint32_t(uint8_t(d[3])) << 24));
        case KeyStore::REG_SZ:
        case KeyStore::REG_EXPAND_SZ: {
            QString text = QString::fromUtf8(d);
            // The trailing zero is dropped only when it is present.
            if (text.endsWith(QChar(0)))
                text.chop(1);
            return stored->type == KeyStore::REG_EXPAND_SZ ? cRegistry::ExpandEnvStr(text) : text;
        }
        default:
            return QString();  // arrays have no text form
        }
    } catch (...) {
        return QString();
    }
}

}  // namespace Functions
