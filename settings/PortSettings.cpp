/*
 * Holds the models of the port settings tabs. The master tab (ini section SERIAL) and the slave
 * tab (SERIAL_2) fill the same four combos from stored values. The combos stay locked until the
 * set button passes a level-3 check. A second press checks the level again and applies the choice
 * to the bus, and the ini is written only when the bus accepts it. Cancelling, a level drop below
 * 3, or an apply that gets past its port check locks the combos again and rebuilds them from the
 * ini.
 */
#include "settings/PortSettings.h"

#include "devices/BusLibrary.h"
#include "devices/ModelNumbers.h"
#include "devices/PortSetup.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"
#include "platform/OSVersion.h"
#include "platform/cRegistry.h"
#include "settings/StationRestart.h"
#include "users/UserAccount.h"

namespace {

const QString kModule = QStringLiteral("frmConfig");
const QString kMaster = QStringLiteral("SERIAL");
const QString kSlave = QStringLiteral("SERIAL_2");

QString t(int id) { return LNG_Main::GetText(id); }

void message(int textId, int kind) { modHinweis::ShowMsg(t(textId), QString(), QStringLiteral("OK"), QString(), kind); }

int16_t iniNumber(const QString& section, const QString& key, const QString& def) {
    // CIntStrict turns the ini text into a 16-bit number.
    return ModelNumbers::CIntStrict(IniFile::GetIni(section, key, def, QString(), true));
}

// The number a combo text starts with ("9600", "4800").
int32_t leadingNumber(const QString& text) {
    // Takes the digits after trimming, up to the first non-digit, so " 9600 Baud" gives 9600. A
    // text without leading digits gives 0, because toInt of an empty string returns 0.
    const QString s = text.trimmed();
    qsizetype n = 0;
    while (n < s.size() && s[n].isDigit())
        ++n;
    return s.left(n).toInt();
}

// Replaces the entries with the list's texts and values and takes over its selection index.
void fromPortList(ComboModel& combo, const Comport::PortList& list) {
    combo.Clear();
    for (const auto& e : list.entries)
        combo.Add(e.text, e.value);
    combo.selected = list.selected;
}

}  // namespace

// The first matching entry wins; -1 when no entry carries the data.
int ComboModel::IndexOfData(int32_t data) const {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].data == data)
            return int(i);
    return -1;
}

// Ascending order matters, because FillComboBox inserts the current value where the first larger
// or equal value stands.
const std::vector<int32_t>& PortSettings::BaudRates() {
    static const std::vector<int32_t> rates{9600, 19200, 38400, 57600, 115200};
    return rates;
}

// Offsets 1 to 30, built once on first use.
const std::vector<int32_t>& PortSettings::AddressOffsets() {
    static const std::vector<int32_t> offsets = [] {
        std::vector<int32_t> v;
        for (int i = 1; i <= 30; ++i)
            v.push_back(i);
        return v;
    }();
    return offsets;
}

QString PortSettings::SetButtonCaption() const { return unlocked_ ? t(684) : t(696); }

void PortSettings::FillComboBox(ComboModel& combo, const std::vector<int32_t>& values, int32_t current) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("FillComboBox"));
    ep.Step(1, [&] {
        // Builds an ascending list that holds current once and selects it. After current is placed
        // it becomes 9999999, so no later value places it again. For example, with current 14400
        // the entries are 9600, then 14400 (selected) before 19200, then the rest. A current above
        // every value, such as 230400, is appended last. With an empty list and current 0 only "0"
        // remains.
        if (current == 0 && !values.empty())
            current = values.front();
        combo.Clear();
        for (const int32_t v : values) {
            if (v >= current) {
                combo.Add(QString::number(current));
                combo.selected = int(combo.entries.size()) - 1;
                if (v != current)
                    combo.Add(QString::number(v));
                current = 9999999;
            } else {
                combo.Add(QString::number(v));
            }
        }
        // Relies on Clear leaving selected below 0 until current is placed.
        if (combo.selected < 0) {
            combo.Add(QString::number(current));
            combo.selected = int(combo.entries.size()) - 1;
        }
    });
}

void PortSettings::TabStrip_ComPortSettings_Click(int tab, bool forced) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("TabStrip_ComPortSettings_Click"));
    if (tab != MasterTab && tab != SlaveTab)
        return;
    // The tab is recorded as selected even when nothing is rebuilt. Rebuilding happens only when
    // forced or when another tab was built last.
    selectedTab_ = tab;
    if (!forced && tab == builtTab_)
        return;
    if (!ep.Step(2, [&] { builtTab_ = tab; }))
        return;
    if (!ep.Step(3, [&] { RefreshPortSettings(); }))
        return;
    ep.Step(5, [&] { emit changed(); });
}

void PortSettings::RefreshPortSettings() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshPortSettings"));
    // The slave tab offers off (data -1) and one bus kind (data 0). A non-zero ONLINE picks entry
    // 1.
    if (builtTab_ == SlaveTab) {
        if (!ep.Step(1, [&] {
                FillComboBox(cbAdrOffset, AddressOffsets(), iniNumber(kSlave, QStringLiteral("MASTERADR"), QStringLiteral("1")));
            }))
            return;
        if (!ep.Step(2, [&] {
                cbComType.Clear();
                cbComType.Add(t(699), -1);
                cbComType.Add(QStringLiteral("UX40c / UX40u"), 0);
                cbComType.selected = iniNumber(kSlave, QStringLiteral("ONLINE"), QStringLiteral("0")) != 0 ? 1 : 0;
            }))
            return;
    } else {
        if (!ep.Step(3, [&] {
                cbComType.Clear();
                cbComType.Add(QStringLiteral("UX40c / UX40u"), 0);
                cbComType.Add(QStringLiteral("Bluetooth"), 1);
                // The entry data are the COMTYPE numbers, so leaving out kinds 2 or 3 does not
                // shift the stored kind.
                if (OSVersion::GetOSVersion() != 10)
                    cbComType.Add(t(697), 2);
                if (Dateisystem::FileExists(Functions::AppPath() + QStringLiteral("/VORirezov.uve")))
                    cbComType.Add(t(698), 3);
                // The stored kind chooses the entry that carries it; a kind
                // this station does not offer shows the first entry.
                const int at = cbComType.IndexOfData(iniNumber(kMaster, QStringLiteral("COMTYPE"), QStringLiteral("0")));
                cbComType.selected = at >= 0 ? at : 0;
            }))
            return;
    }
    // Port and baud depend on the kind, so they are filled after the kind is chosen.
    ep.Step(4, [&] { cbComType_Click(); });
}

void PortSettings::cbComType_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cbComType_Click"));
    // Cleared first, so that only master kind 3 shows the simulation window.
    if (!ep.Step(1, [&] { simulationShown_ = false; }))
        return;
    const int32_t kind = cbComType.Data();
    if (builtTab_ != SlaveTab) {
        if (!ep.Step(2, [&] {
                // Kinds 0 and 1 read port and baud from SERIAL, with defaults port 1 and 9600.
                // Kind 2 fixes 9600 and one COM2 entry.
                if (kind == 0 || kind == 1) {
                    const int16_t port = iniNumber(kMaster, QStringLiteral("COMPORT"), QStringLiteral("1"));
                    const int32_t baud = ModelNumbers::CLngStrict(
                        IniFile::GetIni(kMaster, QStringLiteral("BAUDRATE"), QStringLiteral("9600"), QString(), true));
                    FillComboBox(cbBaudrate, BaudRates(), baud);
                    Comport::PortList list;
                    Comport::SearchPorts(0, port, list);
                    fromPortList(cbComport, list);
                } else if (kind == 2) {
                    FillComboBox(cbBaudrate, BaudRates(), 9600);
                    cbComport.Clear();
                    // The card driver's device, whatever its number: COM2.
                    cbComport.Add(QStringLiteral("COM2") + (Bus().ComPortAvailableEx(0, 2) == 0 ? t(681) : QString()), 2);
                    cbComport.selected = 0;
                } else if (kind == 3) {
                    simulationShown_ = true;
                    Comport::AttachSimulationWnd(nullptr);
                }
            }))
            return;
    } else {
        if (!ep.Step(3, [&] {
                // Off (-1) empties both lists. Otherwise the SERIAL_2 defaults are port 7 and
                // 19200 baud.
                if (kind == -1) {
                    cbComport.Clear();
                    cbBaudrate.Clear();
                } else {
                    const int16_t port = iniNumber(kSlave, QStringLiteral("COMPORT"), QStringLiteral("7"));
                    const int32_t baud = ModelNumbers::CLngStrict(
                        IniFile::GetIni(kSlave, QStringLiteral("BAUDRATE"), QStringLiteral("19200"), QString(), true));
                    Comport::PortList list;
                    Comport::SearchPorts(1, port, list);
                    fromPortList(cbComport, list);
                    FillComboBox(cbBaudrate, BaudRates(), baud);
                }
            }))
            return;
    }
    ep.Step(4, [&] {
        // Port and baud are hidden only for the master's simulator kind.
        const bool simulator = builtTab_ != SlaveTab && kind == 3;
        cbComport.visible = !simulator;
        cbBaudrate.visible = !simulator;
        emit changed();
    });
}

void PortSettings::ChooseComType(int index) {
    // A locked combo or an index out of range is ignored. A valid kind refills port and baud.
    if (index < 0 || index >= cbComType.entries.size() || !cbComType.enabled)
        return;
    cbComType.selected = index;
    cbComType_Click();
}

void PortSettings::ChooseComport(int index) {
    // changed() is emitted even for an ignored choice, so the view reads the model's selection
    // again.
    if (index >= 0 && index < cbComport.entries.size() && cbComport.enabled)
        cbComport.selected = index;
    emit changed();
}

void PortSettings::ChooseBaudrate(int index) {
    if (index >= 0 && index < cbBaudrate.entries.size() && cbBaudrate.enabled)
        cbBaudrate.selected = index;
    emit changed();
}

void PortSettings::ChooseAdrOffset(int index) {
    if (index >= 0 && index < cbAdrOffset.entries.size() && cbAdrOffset.enabled)
        cbAdrOffset.selected = index;
    emit changed();
}

void PortSettings::EnableComSettingsControls(bool enabled) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("EnableComSettingsControls"));
    // The four combos and the cancel button always change together.
    ep.Step(1, [&] {
        cbAdrOffset.enabled = enabled;
        cbComType.enabled = enabled;
        cbComport.enabled = enabled;
        cbBaudrate.enabled = enabled;
        cancelVisible_ = enabled;
        emit changed();
    });
}

void PortSettings::cmdCancelSettings_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdCancelSettings_Click"));
    // Locks first and then rebuilds from the ini, which drops any choice not applied.
    if (!ep.Step(1, [&] { EnableComSettingsControls(false); }))
        return;
    if (!ep.Step(2, [&] { RefreshPortSettings(); }))
        return;
    ep.Step(3, [&] {
        unlocked_ = false;
        emit changed();
    });
}

void PortSettings::OnUserLevel(int level) {
    // Called when the login level changes. Unlocked combos are cancelled when the level falls
    // below 3.
    if (unlocked_ && level < 3)
        cmdCancelSettings_Click();
}

void PortSettings::cmdSetPortSettings_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdSetPortSettings_Click"));
    bool allowed = false;
    // The first press only unlocks the combos; nothing is applied.
    if (!unlocked_) {
        if (!ep.Step(1, [&] { allowed = UserAccount::CheckLevel(3); }) || !allowed)
            return;
        if (!ep.Step(2, [&] { EnableComSettingsControls(true); }))
            return;
        ep.Step(3, [&] {
            unlocked_ = true;
            emit changed();
        });
        return;
    }
    // The level is asked again: the login may have stepped down meanwhile.
    if (!ep.Step(4, [&] { allowed = UserAccount::CheckLevel(3); }))
        return;
    if (!allowed) {
        cmdCancelSettings_Click();
        return;
    }
    const int32_t kind = cbComType.Data();
    if (builtTab_ == SlaveTab)
        applySlave(kind);
    else
        applyMaster(kind);
}

void PortSettings::applyMaster(int32_t kind) {
    // Reports under the button's procedure name, with its own step numbers 10 to 21.
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdSetPortSettings_Click"));
    int32_t port = 0, baud = 0;
    bool go = true;
    if (!ep.Step(10, [&] {
            // Kind 3 only starts the simulation module. Port and baud stay 0 and are passed to the
            // bus call below as zeros.
            if (kind == 3) {
                Comport::StartSimulationModul(true);
                Comport::AttachSimulationWnd(nullptr);
                return;
            }
            Comport::StartSimulationModul(false);
            // The "Offline" placeholder (0) is no port: nothing to switch to.
            if (cbComport.selected < 0 || cbComport.Data() == 0) {
                message(692, 3);
                go = false;
                return;
            }
            port = cbComport.Data();
            // FillComboBox adds texts only, so the baud is parsed from the selected text.
            baud = leadingNumber(cbBaudrate.Text());
        }) || !go)
        return;
    if (!ep.Step(11, [&] {
            // Cyclic scanning is switched off before the master port is set.
            Bus().KVZ485_EnableCyclicScan(0);
            Bus().KVZ485_SetOnlineEx(1, 27, 0);
        }))
        return;
    int16_t timeout = 0, retries = 0;
    if (!ep.Step(12, [&] {
            // Timeout and retries are not in the combos. They come from SERIAL, with defaults 200
            // and 2.
            timeout = iniNumber(kMaster, QStringLiteral("TIMEOUT"), QStringLiteral("200"));
            retries = iniNumber(kMaster, QStringLiteral("RETRY"), QStringLiteral("2"));
        }))
        return;
    bool ok = false;
    if (!ep.Step(13, [&] {
            // Only a return of 1 counts as success. PortOpened is set either way.
            ok = Bus().KVZ485_SetMasterPortEx(uint8_t(port), kind, uint32_t(baud), timeout, retries) == 1;
            PortOpened = ok;
        }))
        return;
    if (ok) {
        if (!ep.Step(14, [&] {
                // The three keys are written in one batch. A failed Commit is raised as a path
                // error, which ends the method before any restart.
                IniFile::WriteBatch batch;
                IniFile::SetIni(kMaster, QStringLiteral("COMTYPE"), QString::number(kind));
                IniFile::SetIni(kMaster, QStringLiteral("COMPORT"), QString::number(port));
                IniFile::SetIni(kMaster, QStringLiteral("BAUDRATE"), QString::number(baud));
                if (!batch.Commit())
                    ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: kvz.ini"));
            }))
            return;
        // Kind 2 also writes the baud into the card driver's registry value (default 19200), and
        // then the station stops and powers down. Other kinds restart the tool, through
        // restartTool when it is set.
        if (kind == 2) {
            if (!ep.Step(15, [&] {
                    cRegistry reg;
                    reg.SetValueEx(CardDriverKey::Root, CardDriverKey::Section(), CardDriverKey::BaudRate(),
                                   KeyStore::REG_DWORD, QVariant(qint32(19200)), QVariant(qint32(baud)));
                }))
                return;
            if (!ep.Step(16, [&] { message(738, 0); }))
                return;
            if (!ep.Step(17, [&] { StationRestart::StopAndPowerDown(2, orderlyStop); }))
                return;
        } else {
            if (!ep.Step(18, [&] { message(686, 0); }))
                return;
            if (!ep.Step(19, [&] {
                    if (restartTool)
                        restartTool();
                    else
                        StationRestart::RestartTool();
                }))
                return;
        }
    } else {
        if (!ep.Step(20, [&] {
                IsOnline = 0;
                // The message is chosen by kind, clamped to 0..3, so kind 2 shows text 689.
                const int ids[4] = {687, 688, 689, 690};
                message(ids[std::clamp(kind, 0, 3)], 3);
            }))
            return;
    }
    // Locks the combos again after a success or after a refused open.
    ep.Step(21, [&] { cmdCancelSettings_Click(); });
}

void PortSettings::applySlave(int32_t kind) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdSetPortSettings_Click"));
    // Off stores ONLINE=0 and closes the slave port with all-zero arguments.
    if (kind == -1) {
        if (!ep.Step(30, [&] {
                IniFile::SetIni(kSlave, QStringLiteral("ONLINE"), QStringLiteral("0"));
                Bus().KVZ485_SetSlavePortEx(0, 0, 0, 0, 0, 0);
                message(691, 0);
            }))
            return;
    } else if (kind == 0) {
        bool go = true;
        int32_t port = 0, baud = 0, offset = 0;
        int16_t timeout = 0, retries = 0;
        if (!ep.Step(31, [&] {
                // The "Offline" placeholder is no port: a switch-off is the
                // OFFLINE entry's business, never a slave port "0" online.
                if (cbComport.selected < 0 || cbComport.Data() == 0) {
                    message(685, 3);
                    go = false;
                    return;
                }
                port = cbComport.Data();
                baud = leadingNumber(cbBaudrate.Text());
                timeout = iniNumber(kSlave, QStringLiteral("TIMEOUT"), QStringLiteral("200"));
                retries = iniNumber(kSlave, QStringLiteral("RETRY"), QStringLiteral("2"));
                // The address offset is parsed from the combo text, like the baud.
                offset = leadingNumber(cbAdrOffset.Text());
            }) || !go)
            return;
        bool ok = false;
        if (!ep.Step(32, [&] {
                ok = Bus().KVZ485_SetSlavePortEx(uint8_t(port), 0, uint32_t(baud), timeout, retries, int16_t(offset)) == 1;
            }))
            return;
        if (!ep.Step(33, [&] {
                // A refused open shows an error and writes nothing to the ini. Step 34 still locks
                // the combos.
                if (!ok) {
                    message(694, 3);
                    return;
                }
                IniFile::WriteBatch batch;
                IniFile::SetIni(kSlave, QStringLiteral("ONLINE"), QStringLiteral("1"));
                IniFile::SetIni(kSlave, QStringLiteral("MASTERADR"), QString::number(offset));
                IniFile::SetIni(kSlave, QStringLiteral("COMPORT"), QString::number(port));
                // Stored as 0, the only slave kind offered besides off.
                IniFile::SetIni(kSlave, QStringLiteral("COMTYPE"), QStringLiteral("0"));
                IniFile::SetIni(kSlave, QStringLiteral("BAUDRATE"), QString::number(baud));
                if (!batch.Commit())
                    ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: kvz.ini"));
                message(693, 0);
            }))
            return;
    }
    ep.Step(34, [&] { cmdCancelSettings_Click(); });
}
