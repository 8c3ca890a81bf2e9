/*
 * Finds the controllers on the bus and builds the device table and the zones from their answers.
 * Run first stops the cyclic scan and takes every address offline, then, while online, repeats
 * search, units and zoneCheck until no stage asks for a new search. search finds the first
 * controller that answers, then walks the following addresses and runs the query chain for each
 * one. units compares the controllers' temperature units, and zoneCheck compares the found zone
 * assignment with the one stored in the active tool. handOver then brings the addresses online,
 * restarts the scan and announces the zone count and unit. Every stage runs inside numbered
 * ep_.Step calls, and a Step that returns false ends the identification with false.
 */
#include "devices/Identify.h"

#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "devices/BusMode.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/OnlineMode.h"
#include "devices/kvzAZDriver.h"
#include "frame/ToolPaths.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "frame/MessageDispatcher.h"
#include "devices/TemperatureUnit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Module name under which the steps of Inner::IdentifyKVZ report.
const QString kModule = QStringLiteral("Functions");
// Highest bus address searched for a first controller. It is also the ceiling for the table's
// upper bound and for the device limit.
constexpr int kMaxAddress = 30;

// Where a stage leaves the identification: Go carries on, Restart repeats the whole search,
// Offline switches to offline operation and End ends the program.
enum class Outcome { Go, Restart, Offline, End };

// Zero-padded three-digit number for the tool's zone sections. For example, 7 gives "007" and so
// section ZONE_007.
QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// Replaces the splash screen's action text; nothing happens while the splash is hidden.
void progress(const QString& text) {
    ModelHooks::Display& d = ModelHooks::display();
    if (d.SplashVisible())
        d.SetSplashAction(text);
}

// Adds to the splash action text, so each request of the chain shows one more dot.
void appendProgress(const QString& text) {
    ModelHooks::Display& d = ModelHooks::display();
    if (d.SplashVisible())
        d.SetSplashAction(d.SplashAction() + text);
}

// Button 1 of a question searches again, button 3 ends the program; true
// when the answer was one of them.
bool searchAgainOrEnd(int16_t answer, Outcome& outcome) {
    // Answer 2, or any other answer, leaves outcome as it was and returns false, so the caller
    // decides what follows.
    if (answer == 1)
        outcome = Outcome::Restart;
    else if (answer == 3)
        outcome = Outcome::End;
    else
        return false;
    return true;
}

int16_t question(const QString& text, const QString& b1, const QString& b2, const QString& b3) {
    return modHinweis::ShowMsg(text, b1, b2, b3, 3);
}

// One identification: its working state and the query chain.
class Identification {
public:
    explicit Identification(ErrPtnr::Proc& ep) : ep_(ep) {}

    // false: the operator or a failure left the identification.
    bool Run();

private:
    bool search(Outcome& outcome);
    bool chain(int a, bool& complete);
    QString ask(int a, const QString& command);
    bool units(Outcome& outcome);
    bool zoneCheck(Outcome& outcome);
    bool handOver();

    ErrPtnr::Proc& ep_;
    // Device limit of one run. It is 28 until Run reads it through DeviceLimit, and it sets how
    // many addresses the table spans from the first controller.
    int16_t limit_ = 28;
    // Zones created so far in this search. They are numbered on across controllers and stop at
    // KvzModel::MaxZones.
    int zoneCount_ = 0;
    // Address of the current master. It starts as the first controller found and is replaced by
    // any controller whose "?DTP=" answer is not "0002".
    int master_ = 0;
    // Unit of the first controller as units() read it. It is -1 until then, and handOver posts
    // that as 0.
    int32_t firstUnit_ = -1;
    // Answer of the latest request in the chain; chain() counts the chain complete only when this
    // is not "?".
    QString last_;
};

QString Identification::ask(int a, const QString& command) {
    // Each answer is recorded in last_ and adds one progress dot.
    const QString answer = Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00]"), a) + command);
    appendProgress(QStringLiteral(" ."));
    last_ = answer;
    return answer;
}

// The query chain of one controller; a field that holds a value is not asked
// again, so a repeated chain goes on where the last attempt stopped.
bool Identification::chain(int a, bool& complete) {
    // Both are cleared first, so a chain that asks nothing leaves last_ empty and cannot inherit
    // an earlier "?".
    complete = false;
    last_.clear();
    clsKVZ_Device* dev = nullptr;
    // Devices(a) raises a subscript failure for an address outside the table's bounds, and creates
    // an empty entry on first use inside them.
    if (!ep_.Step(10, [&] { dev = &Devices(a); }))
        return false;
    // Each piece returns false when its request came back "?".
    auto dtp = [&]() -> bool {
        // Skipped once Master is set. An answer of "0002" keeps master_, so this controller
        // becomes a slave of the current master; any other answer makes it the master itself. For
        // example, controller 3 answering "0001" becomes master 3, and controller 4 answering
        // "0002" then gets Master 3.
        if (dev->Master != 0)
            return true;
        const QString r = ask(a, QStringLiteral("?DTP="));
        if (r == QStringLiteral("?"))
            return false;
        if (r != QStringLiteral("0002"))
            master_ = a;
        dev->Master = static_cast<uint8_t>(master_);
        Bus().KVZ485_Set_Master(static_cast<uint8_t>(a), static_cast<uint8_t>(master_));
        return true;
    };
    // A request answered with a number; false when it came back "?".
    auto number = [&](const char* command, const std::function<void(int16_t)>& take) -> bool {
        // A reply of "?" leaves the field untouched; any other reply is converted by AnswerNumber.
        const QString r = ask(a, QLatin1String(command));
        if (r == QStringLiteral("?"))
            return false;
        take(Functions::AnswerNumber(r));
        return true;
    };
    // Skipped once a unit is stored. The answer is shifted by one, so 0 becomes unit 1 (°C) and 1
    // becomes unit 2 (°F) in SetTemperaturEinheit.
    auto unt = [&] {
        return dev->TemperaturEinheit() != 0 ||
               number("?UNT=", [&](int16_t v) { dev->SetTemperaturEinheit(static_cast<int16_t>(v + 1)); });
    };
    // Asks every time it runs; azIfEmpty adds the skip for a known type number.
    auto az = [&] { return number("?AZ#=", [&](int16_t v) { dev->AZ = v; }); };
    auto prv = [&] { return dev->Protokollversion != 0 || number("?PRV=", [&](int16_t v) { dev->Protokollversion = v; }); };
    auto typ = [&]() -> bool {
        // Skipped once Typ is set. The answer is trimmed of blanks and upper-cased before
        // matching, so " kvz r" gives Typ 3 with subtyp 128. A "?" reply also just leaves Typ 0.
        if (dev->Typ != 0)
            return true;
        const QString model = Functions::Trim(ask(a, QStringLiteral("?TYP=")), QStringLiteral(" ")).toUpper();
        if (model == QStringLiteral("KVZ_SIMU"))
            dev->Typ = 1;
        else if (model == QStringLiteral("KVZ"))
            dev->Typ = 2;
        else if (model == QStringLiteral("KVZ III"))
            dev->Typ = 3;
        else if (model == QStringLiteral("KVZ R")) {
            dev->Typ = 3;
            dev->subtyp = 128;
        }
        // An unknown model leaves Typ 0 and the chain goes on.
        return true;
    };
    // A master of model 3 is probed for hexadecimal frames first.
    auto masterAz = [&]() -> bool {
        // Skipped once AZ is known. The probe heads the request with "g" and the address as two
        // upper-case hex digits; for example, address 10 gives "g0A?AZ#=". Any answer but "?"
        // marks hex support in both the entry and the bus library and takes the type number.
        // Otherwise the decimal az() asks again, and its answer replaces last_.
        if (dev->AZ != 0)
            return true;
        const QString probe = Functions::Old_Ask(QStringLiteral("g") +
                                                 QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0')).toUpper() +
                                                 QStringLiteral("?AZ#="));
        appendProgress(QStringLiteral(" ."));
        last_ = probe;
        if (probe != QStringLiteral("?")) {
            dev->SetSupportsHexMode(1);
            Bus().KVZ485_SetSupportstate_HEX(static_cast<uint8_t>(a), 1);
            dev->AZ = Functions::AnswerNumber(probe);
        }
        return dev->SupportsHexMode() == 1 || az();
    };
    auto azIfEmpty = [&]() -> bool { return dev->AZ != 0 || az(); };
    // A slave of model 3 takes its master's type number, frame form and unit.
    auto slave = [&]() -> bool {
        // Master is an earlier address of this run, so its entry has already been through the
        // chain.
        clsKVZ_Device& m = Devices(dev->Master);
        dev->AZ = m.AZ;
        dev->SetSupportsHexMode(m.SupportsHexMode());
        dev->SetTemperaturEinheit(m.TemperaturEinheit());
        return true;
    };

    enum class Result { Answered, Incomplete, Left };
    using Piece = std::pair<int32_t, std::function<bool()>>;
    // Each piece runs in its own numbered Step. A failed Step gives Left; the first piece whose
    // request came back "?" gives Incomplete, and the later pieces are not run.
    auto run = [&](std::initializer_list<Piece> pieces) -> Result {
        for (const Piece& piece : pieces) {
            bool answered = true;
            if (!ep_.Step(piece.first, [&] { answered = piece.second(); }))
                return Result::Left;
            if (!answered)
                return Result::Incomplete;
        }
        return Result::Answered;
    };

    // Protocol version and model come first because the model picks the rest. A model-3 controller
    // settles its master role before its type number, and other models ask the type number first.
    // Steps 13 to 16 belong to the model-3 path and 17 to 19 to the other path.
    Result result = run({{11, prv}, {12, typ}});
    if (result == Result::Answered) {
        if (dev->Typ == 3) {
            result = run({{13, dtp}});
            if (result == Result::Answered)
                result = dev->Master == a ? run({{14, masterAz}, {15, unt}}) : run({{16, slave}});
        } else {
            result = run({{17, azIfEmpty}, {18, dtp}, {19, unt}});
        }
    }
    if (result == Result::Left)
        return false;
    // Complete also needs the latest request not to have come back "?". A repeated chain that
    // finds every field filled asks nothing, and so counts as complete.
    complete = result == Result::Answered && last_ != QStringLiteral("?");
    return true;
}

bool Identification::search(Outcome& outcome) {
    // Outcome stays Go unless the operator picks something else at an incomplete chain.
    outcome = Outcome::Go;
    QString kan;
    int a = 0;
    // Every search starts from an empty table with no zones and no unit, so a restart forgets the
    // previous run.
    if (!ep_.Step(4, [&] {
            progress(LNG_Main::GetText(1124));
            DevicesTable().Reset();
            zoneCount_ = 0;
            firstUnit_ = -1;
        }))
        return false;
    if (!ep_.Step(5, [&] {
            // The first address whose "?KAN=" answer is not "?" becomes the first controller and
            // the current master. The table then spans limit_ addresses from it, capped at 30: a
            // first address of 3 with limit 28 gives 3 to 30, and with limit 10 it gives 3 to 12.
            for (int candidate = 1; candidate <= kMaxAddress; ++candidate) {
                const QString r = Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00]?KAN="), candidate));
                if (r != QStringLiteral("?")) {
                    a = candidate;
                    kan = r;
                    break;
                }
            }
            if (a > 0) {
                master_ = a;
                DevicesTable().ReDim(a, std::min(a + limit_ - 1, kMaxAddress));
            }
        }))
        return false;
    // No controller answered, so the table stays at index 0 with no zones, and units() then asks
    // what to do.
    if (a == 0)
        return true;

    int last = a;
    for (;;) {
        if (!ep_.Step(6, [&] {
                progress(StringFunctions::Sprintf(LNG_Main::GetText(1125), a));
                // The zone count is the bus library's return for the "?KAN=" answer. The zones get
                // numbers that run on across controllers, each holding the controller address and
                // its channel, until MaxZones is reached. Hex mode starts at 0 (not asked), which
                // keeps the decimal request prefix until masterAz finds hex support.
                clsKVZ_Device& dev = Devices(a);
                dev.SetDeviceNo(static_cast<uint8_t>(a));
                dev.anz_kk = static_cast<int16_t>(
                    Bus().KVZ485_Set_AnzKan(static_cast<uint8_t>(a), Functions::ZoneCountOfAnswer(kan)));
                for (int c = 1; c <= dev.anz_kk && zoneCount_ < KvzModel::MaxZones; ++c) {
                    ++zoneCount_;
                    Zones(zoneCount_).Init(static_cast<int16_t>(zoneCount_), static_cast<int16_t>(a), static_cast<int16_t>(c));
                }
                dev.SetSupportsHexMode(0);
            }))
            return false;
        last = a;
        // An incomplete chain asks the operator what to do. Button 1 repeats the chain, which
        // resumes at the first empty field, and button 2 goes offline; any other answer ends the
        // program.
        for (;;) {
            bool complete = false;
            if (!chain(a, complete))
                return false;
            if (complete)
                break;
            int16_t answer = 0;
            if (!ep_.Step(20, [&] {
                    answer = question(StringFunctions::Sprintf(LNG_Main::GetText(1138), a), LNG_Main::GetText(1127),
                                      LNG_Main::GetText(1131), LNG_Main::GetText(1132));
                }))
                return false;
            if (answer == 1)
                continue;
            if (answer == 2) {
                outcome = Outcome::Offline;
                return true;
            }
            outcome = Outcome::End;
            return true;
        }
        // The next address: the run ends at the first gap, at the device
        // limit and before a controller whose zones would pass 270.
        bool next = false;
        if (!ep_.Step(7, [&] {
                // A gap ends the run even if higher addresses would answer. The new "?KAN=" answer
                // is carried into the next round's zone creation.
                const int b = a + 1;
                if (b > DevicesTable().UBound())
                    return;
                const QString r = Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00]?KAN="), b));
                if (r == QStringLiteral("?"))
                    return;
                if (zoneCount_ + Functions::ZoneCountOfAnswer(r) > KvzModel::MaxZones)
                    return;
                ModelHooks::display().LetInputThrough();
                kan = r;
                a = b;
                next = true;
            }))
            return false;
        if (!next)
            break;
    }
    // Shrinks the table to the last controller that joined and keeps the filled entries. For
    // example, a table of 3 to 30 whose run stopped at 7 becomes 3 to 7.
    return ep_.Step(8, [&] { DevicesTable().ReDimPreserve(last); });
}

bool Identification::units(Outcome& outcome) {
    outcome = Outcome::Go;
    // The first controller's unit becomes the program's unit text and the reference that every
    // later controller is compared with.
    if (zoneCount_ > 0) {
        DeviceTable& table = DevicesTable();
        if (!ep_.Step(21, [&] {
                clsKVZ_Device& first = table(table.LBound());
                firstUnit_ = first.TemperaturEinheit();
                TemperatureUnitText = first.TemperaturEinheitString();
            }))
            return false;
        for (int i = table.LBound() + 1; i <= table.UBound(); ++i) {
            int16_t answer = 0;
            bool differs = false;
            // A difference offers button 1 to search again and button 3 to end. The empty middle
            // button, or any other answer, goes on to the next controller.
            if (!ep_.Step(22, [&] {
                    differs = table(i).TemperaturEinheit() != firstUnit_;
                    if (differs)
                        answer = question(LNG_Main::GetText(1119), LNG_Main::GetText(1120), QString(), LNG_Main::GetText(1121));
                }))
                return false;
            if (differs && searchAgainOrEnd(answer, outcome))
                return true;
        }
        return true;
    }
    // No zones were found. Button 1 searches again, button 2 goes offline and button 3 ends; any
    // other answer carries on.
    int16_t answer = 0;
    if (!ep_.Step(23, [&] {
            answer = question(LNG_Main::GetText(1106), LNG_Main::GetText(1107), LNG_Main::GetText(1122),
                              LNG_Main::GetText(1108));
        }))
        return false;
    outcome = answer == 1 ? Outcome::Restart : answer == 2 ? Outcome::Offline : answer == 3 ? Outcome::End : Outcome::Go;
    return true;
}

bool Identification::zoneCheck(Outcome& outcome) {
    outcome = Outcome::Go;
    bool confirmed = false;
    // Without a tool there is no stored assignment, and an empty file name
    // would be the station's kvz.ini.
    const bool toolKnown = !ToolSettingsIni.isEmpty();
    if (!ep_.Step(24, [] { progress(LNG_Main::GetText(1126)); }))
        return false;
    // The new assignment of up to 270 zones: one file write.
    std::optional<IniFile::WriteBatch> batch;
    if (toolKnown)
        batch.emplace(ToolSettingsIni);
    // Runs over every zone slot, not only the found ones. Slots beyond zoneCount_ are reset to
    // address 0 and channel 0, which also happens without a tool.
    for (int n = 1; n <= KvzModel::MaxZones; ++n) {
        const QString section = QStringLiteral("ZONE_") + three(n);
        int16_t answer = 0;
        bool differs = false;
        int adr = 0, zon = 0;
        if (!ep_.Step(25, [&] {
                clsKVZ_Zone& zone = Zones(n);
                if (n > zoneCount_) {
                    zone.GerAdr = 0;
                    zone.GerZon = 0;
                    zone.Init(static_cast<int16_t>(n), 0, 0);
                }
                if (!toolKnown)
                    return;
                // The stored address and channel of the zone; a zone whose pair matches the found
                // one is left alone.
                adr = Functions::AnswerNumber(IniFile::GetIni(section, QStringLiteral("485ADR"), QString(), ToolSettingsIni));
                zon = Functions::AnswerNumber(IniFile::GetIni(section, QStringLiteral("485ZON"), QString(), ToolSettingsIni));
                differs = adr != zone.GerAdr || zon != zone.GerZon;
                if (differs && !confirmed)
                    answer = question(StringFunctions::Sprintf(LNG_Main::GetText(1144), zoneCount_),
                                      LNG_Main::GetText(1133), LNG_Main::GetText(1109), LNG_Main::GetText(1110));
            }))
            return false;
        // Only the first difference asks. Button 1 searches again, button 3 ends, and button 2
        // accepts the new assignment, so later differences are written without asking. Any other
        // answer still writes this zone, and the question comes back at the next difference.
        if (differs && !confirmed) {
            if (searchAgainOrEnd(answer, outcome))
                return true;
            if (answer == 2) {
                confirmed = true;
                progress(LNG_Main::GetText(1130));
            }
        }
        if (differs) {
            // Only the key that changed is written. For example, a zone moved to another channel
            // of the same controller rewrites 485ZON alone.
            if (!ep_.Step(26, [&] {
                    const clsKVZ_Zone& zone = Zones(n);
                    if (adr != zone.GerAdr)
                        IniFile::SetIni(section, QStringLiteral("485ADR"), QString::number(zone.GerAdr), ToolSettingsIni);
                    if (zon != zone.GerZon)
                        IniFile::SetIni(section, QStringLiteral("485ZON"), QString::number(zone.GerZon), ToolSettingsIni);
                }))
                return false;
        }
        // After every 54 zones, one progress dot and a pass for pending input.
        if (n % 54 == 0) {
            appendProgress(QStringLiteral("."));
            ModelHooks::display().LetInputThrough();
        }
    }
    return true;
}

bool Identification::handOver() {
    if (!ep_.Step(27, [] { Functions::ConfirmCHN(); }))
        return false;
    if (!ep_.Step(28, [] {
            const DeviceTable& table = DevicesTable();
            // Addresses 1 to 27 go online only inside the table's bounds. A table still at index 0
            // means no controller was found, so every address stays offline.
            for (int address = 1; address <= 27; ++address)
                Bus().KVZ485_SetOnline(static_cast<uint8_t>(address),
                                       table.LBound() > 0 && table.InBounds(address) ? 1 : 0);
        }))
        return false;
    if (!ep_.Step(29, [] { Bus().KVZ485_EnableCyclicScan(1); }))
        return false;
    if (!ep_.Step(30, [&] {
            ZoneCount = static_cast<int16_t>(zoneCount_);
            Messages().Send(MsgZoneCount, zoneCount_, kvzAZDriver::GetKVZ_DeviceCount());
        }))
        return false;
    return ep_.Step(31, [&] {
        // Only units 1 and 2 are passed on; -1 (never read) and any other value post 0.
        const int32_t unit = firstUnit_ == 1 || firstUnit_ == 2 ? firstUnit_ : 0;
        Messages().Post(MsgTempUnit, unit, 0);
    });
}

bool Identification::Run() {
    // The scan stops and addresses 1 to 27 go offline before anything else, so a start while not
    // online also leaves them this way.
    if (!ep_.Step(1, [] {
            Bus().KVZ485_EnableCyclicScan(0);
            Bus().KVZ485_SetOnlineEx(1, 27, 0);
        }))
        return false;
    if (!IsOnline)
        return true;
    // The limit is read once per identification, and every restart reuses it.
    if (!ep_.Step(2, [&] { limit_ = Functions::DeviceLimit(); }))
        return false;
    for (;;) {
        Outcome outcome = Outcome::Go;
        if (!search(outcome))
            return false;
        if (outcome == Outcome::Go && !units(outcome))
            return false;
        // The zone check runs only while still online. A Restart, End or Offline from an earlier
        // stage skips every later stage.
        if (outcome == Outcome::Go && IsOnline && !zoneCheck(outcome))
            return false;
        switch (outcome) {
        case Outcome::Restart:
            continue;
        case Outcome::End:
            // Returning false keeps Inner::IdentifyKVZ from running the driver check.
            ErrPtnr::ProgramEnd();
            return false;
        case Outcome::Offline:
            // Straight to the end: the demonstration set keeps its own unit text.
            Functions::Inner::SetOnlineBetrieb(false);
            return true;
        case Outcome::Go:
            break;
        }
        break;
    }
    if (IsOnline)
        return handOver();
    return true;
}

}  // namespace

namespace Functions {

int16_t AnswerNumber(const QString& answer) {
    // Takes the answer's value, rounds half to even and clamps it to 16 bits. For example, 12.5
    // gives 12, 13.5 gives 14, and "40000" gives 32767.
    const double v = ModelNumbers::RoundHalfEven(ModelNumbers::Val(answer));
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

uint8_t ZoneCountOfAnswer(const QString& answer) {
    // Negative counts become 0 and larger ones become 128; for example, "200" gives 128.
    return static_cast<uint8_t>(std::clamp<int>(AnswerNumber(answer), 0, 128));
}

int16_t DeviceLimit() {
    // Defaults to "28" and is held to 1 to kMaxAddress, so "0" gives 1 and "50" gives 30.
    const QString text = IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("MAXGER"), QStringLiteral("28"), QString(), true);
    return static_cast<int16_t>(std::clamp<int>(AnswerNumber(text), 1, kMaxAddress));
}

void IdentifyKVZ() {
    // Runs the identification only when the bus-mode guard could be entered; otherwise it does
    // nothing.
    BusMode::Guard guard;
    if (guard.Entered())
        Inner::IdentifyKVZ();
}

void Inner::IdentifyKVZ() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("IdentifyKVZ"));
    Identification run(ep);
    // The driver check follows any Run that returned true, which includes the offline switch and a
    // start while not online. It is skipped after a program end or a failed step.
    if (!run.Run())
        return;
    ep.Step(32, [] { kvzAZDriver::CheckDriver(); });
}

}  // namespace Functions
