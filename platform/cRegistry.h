#pragma once

#include "platform/KeyStore.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

// A cursor on the key store: set the root (ClassKey), the key path
// (SectionKey), the value name (ValueKey), the type and a default, then read
// or write value(). Variants: an invalid QVariant is empty; qint16 / qint32
// are the integers; QString the texts; QByteArray the byte arrays.
//
// There is no remote registry: with Machine set, reading gives Default and
// writing fails.
class cRegistry {
public:
    // Failure numbers raised to the error dialog.
    static constexpr int32_t ErrRegistry = 26001;
    static constexpr int32_t ErrWriteFailed = int32_t(0x800469A9u);     // -2147194455
    static constexpr int32_t ErrEnumerate = int32_t(0x800469AAu);
    static constexpr int32_t ErrInvalidItems = int32_t(0x800469ACu);
    static constexpr int32_t ErrClassMissing = int32_t(0x800469ADu);

    QString Machine() const { return machine_; }
    void SetMachine(const QString& sMachine);

    bool KeyExists() const;
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue();

    QVariant value();
    void setValue(const QVariant& vValue);

    bool EnumerateValues(QStringList& sKeyNames, int32_t& iKeyCount);
    // Errors are passed to the caller as ErrPtnr::Failure(ErrEnumerate, ...).
    bool EnumerateSections(QStringList& sSect, int32_t& iSectCount);

    // Empty menu texts stand for "&Open", "&Print", "&New", "&Install <ext>";
    // an icon index below 0 writes no DefaultIcon key.
    void CreateEXEAssociation(const QString& sExePath, const QString& sClassName,
                              const QString& sClassDescription, const QString& sAssociation,
                              const QString& sOpenMenuText = QString(), bool bSupportPrint = false,
                              const QString& sPrintMenuText = QString(), bool bSupportNew = false,
                              const QString& sNewMenuText = QString(),
                              bool bSupportInstall = false, const QString& sInstallMenuText = QString(),
                              int32_t lDefaultIconIndex = -1);
    // Name, menu text and command, in threes; ignores every error.
    void CreateAdditionalEXEAssociations(const QString& sClassName, const QStringList& vItems);

    uint32_t ValueType() const { return valueType_; }
    void SetValueType(uint32_t eValueType) { valueType_ = eValueType; }
    uint32_t ClassKey() const { return classKey_; }
    void SetClassKey(uint32_t eKey) { classKey_ = eKey; }
    QString SectionKey() const { return sectionKey_; }
    void SetSectionKey(const QString& sSectionKey) { sectionKey_ = sSectionKey; }
    QString ValueKey() const { return valueKey_; }
    void SetValueKey(const QString& sValueKey) { valueKey_ = sValueKey; }
    QVariant Default() const { return default_; }
    void SetDefault(const QVariant& vDefault) { default_ = vDefault; }

    QVariant ValueEx(uint32_t eKey, const QString& sSectionKey, const QString& sValueKey,
                     uint32_t eValueType, const QVariant& vDefault);
    void SetValueEx(uint32_t eKey, const QString& sSectionKey, const QString& sValueKey,
                    uint32_t eValueType, const QVariant& vDefault, const QVariant& vValue);

    // %NAME% replaced from the environment; unknown names stay as they are.
    static QString ExpandEnvStr(const QString& text);
    static uint32_t SwapEndian(uint32_t value);

private:
    void pSetClassValue(const QString& text);
    // The five fields ValueEx sets before it reads or writes.
    void setFields(uint32_t eKey, const QString& sSectionKey, const QString& sValueKey, uint32_t eValueType,
                   const QVariant& vDefault);
    QString sectionText() const;
    QString valueText() const;

    uint32_t classKey_ = 0;
    QString sectionKey_;
    QString valueKey_;
    QVariant default_;
    uint32_t valueType_ = 0;
    QString machine_;
};

// The one value the station writes: the RS-485 card driver's baud rate.
namespace CardDriverKey {
constexpr uint32_t Root = KeyStore::HKEY_LOCAL_MACHINE;
inline QString Section() { return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\BUS485K\\Parameters"); }
inline QString BaudRate() { return QStringLiteral("Baud Rate"); }
}  // namespace CardDriverKey

namespace Functions {
// A value of the key store by its full path ("HKLM\...\Baud Rate"; a
// trailing "\" reads the key's default value) as text; empty on any failure.
QString RegRead(const QString& path);
}  // namespace Functions
