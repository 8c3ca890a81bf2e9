#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "DbTestSupport.h"
#include "devices/ProgramFlags.h"
#include "support/ScriptedBus.h"
#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/modHinweis.h"

using ModelNumbers::NoValue;

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}
namespace ErrPtnr {
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << r.module.toStdString() << '.' << r.procedure.toStdString() << " #" << r.statement << " err "
              << r.number << ": " << r.description.toStdString() << '\n';
}
}  // namespace ErrPtnr

// An answer frame as the library hands it back: body, checksum, ETX.
inline QByteArray Frame(const QByteArray& body) {
    unsigned sum = 0;
    for (char c : body) sum += static_cast<unsigned char>(c);
    return body + QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0') + '\x03';
}

// A decimal "KAL" answer of controller address with the values in width 4.
inline QByteArray KalAnswer(int address, const std::vector<int>& values) {
    QByteArray body = QByteArray("G") + QByteArray::number(address).rightJustified(2, '0') + "=";
    for (int v : values) {
        QByteArray f = QByteArray::number(std::abs(v)).rightJustified(v < 0 ? 3 : 4, '0');
        if (v < 0) f.prepend('-');
        body += f;
    }
    return Frame(body);
}

// A scripted bus whose cache and status words the test sets as well; it
// records every request and every write.
class ModelBus final : public ScriptedBus {
public:
    struct Write {
        int device, zone, code, value;
        bool operator==(const Write&) const = default;
    };

    std::map<std::pair<int, int>, ZoneValueRecord> cache;
    std::map<int, uint16_t> status;
    std::vector<Write> writes;
    int32_t writeResult = 0;
    int getValExCalls = 0;

    static ZoneValueRecord EmptyRecord() {
        ZoneValueRecord r{};
        r.Actual = NoValue;
        r.P[0] = NoValue;
        return r;
    }
    ZoneValueRecord& Record(int device, int zone) {
        auto it = cache.find({device, zone});
        if (it == cache.end()) it = cache.emplace(std::make_pair(device, zone), EmptyRecord()).first;
        return it->second;
    }

    uint16_t KVZ485_GetDeviceStatus(uint8_t d) override { return status.count(d) ? status[d] : 0; }
    void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t d, uint8_t z) override { *record = Record(d, z); }
    int32_t KVZ485_GetValEx(uint8_t d, uint8_t z, int16_t p) override {
        ++getValExCalls;
        return p >= 0 && p <= 35 ? Record(d, z).P[p] : NoValue;
    }
    int32_t KVZ485_SetValEx(uint8_t d, uint8_t z, int16_t code, int32_t value) override {
        writes.push_back({d, z, code, value});
        if (value < -10023) return 5;
        // The library keeps an acknowledged value in its cache.
        if (writeResult == 0 && code >= 0 && code <= 35) Record(d, z).P[code] = int16_t(value);
        return writeResult;
    }
};

// Records what the model shows instead of showing it.
class RecordingDisplay final : public ModelHooks::Display {
public:
    bool splash = false;
    QString splashAction;
    QStringList splashActions;
    QString waitText;
    QStringList waitTexts;
    std::vector<std::pair<int, int>> waitProgress;  // value, mode
    QStringList statusTexts;
    std::vector<float> bars;
    int letThrough = 0;
    std::function<void()> onLetThrough;

    bool SplashVisible() override { return splash; }
    QString SplashAction() override { return splashAction; }
    void SetSplashAction(const QString& t) override {
        splashAction = t;
        splashActions << t;
    }
    void SetWaitText(const QString& t) override {
        waitText = t;
        waitTexts << t;
    }
    void SetWaitProgress(int16_t v, uint8_t m) override { waitProgress.emplace_back(v, m); }
    void SetStatusText(const QString& t) override { statusTexts << t; }
    void SetProgressBar(float p) override { bars.push_back(p); }
    void LetInputThrough() override {
        ++letThrough;
        if (onLetThrough) onLetThrough();
    }
    // The percentages of the bar while it ran (mode 0).
    std::vector<int> Percentages() const {
        std::vector<int> out;
        for (auto [v, m] : waitProgress)
            if (m == 0) out.push_back(v);
        return out;
    }
};

// An empty model with German texts and the built-in alarm table, working in
// the folder and showing on the display.
inline void FreshModel(const QString& workDir, ModelHooks::Display* display) {
    Functions::SetWorkDir(workDir);
    IniFile::ClearCache();
    LNG_Main::SetLngId(1);
    kvzAlarms::DefaultAlarmLUT();
    KvzModel::Reset();
    ModelHooks::Reset();
    ModelHooks::SetDisplay(display);
}

// A fresh model on a scripted bus, German texts, the built-in alarm table,
// a temporary work and program folder, and every error report answered
// "leave" and recorded.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(work.isValid());
        FreshModel(work.path(), &display);
        ModelHooks::SetClock([this] { return clock; });
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return int16_t(answer);
        });
        modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& m) {
            messages.push_back(m);
            return msgAnswer;
        });
        SetBus(&bus);
        IsOnline = 255;
    }
    void TearDown() override {
        SetBus(nullptr);
        IsOnline = 0;
        kvzDatabase::Reset();
        ModelHooks::Reset();
        ErrPtnr::SetAnswerProvider({});
        modHinweis::SetAnswerProvider({});
        KvzModel::Reset();
        IniFile::ClearCache();
    }

    // Controllers at the addresses with their zone counts; each its own
    // master unless masters says otherwise. Zones are numbered over them.
    void Controllers(int lower, const std::vector<int>& zoneCounts, const std::vector<int>& masters = {}) {
        DevicesTable().ReDim(lower, lower + int(zoneCounts.size()) - 1);
        int zone = 0;
        for (size_t i = 0; i < zoneCounts.size(); ++i) {
            const int a = lower + int(i);
            clsKVZ_Device& d = Devices(a);
            d.SetDeviceNo(uint8_t(a));
            d.anz_kk = int16_t(zoneCounts[i]);
            d.Master = uint8_t(masters.empty() ? a : masters[i]);
            for (int c = 1; c <= zoneCounts[i]; ++c) {
                ++zone;
                Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
            }
        }
    }

    // A zone parameter in ZoneParameters, supported in zones 1..supportedZones.
    std::shared_ptr<clsKVZ_ZoneParameter> AddZoneParameter(int nr, int lo, int hi, int supportedZones) {
        auto p = std::make_shared<clsKVZ_ZoneParameter>();
        p->paramname = QStringLiteral("P%1").arg(nr);
        p->paramnr = uint8_t(nr);
        p->min = int16_t(lo);
        p->Max = int16_t(hi);
        p->writable = hi != lo;
        p->DivFktr = 1;
        for (int z = 1; z <= supportedZones; ++z) p->SetIsSupported(z, true);
        ZoneParameters().Add(p, QString::number(nr));
        return p;
    }

    // Writes a file in the Windows code page with CR LF line ends.
    static void WriteFile(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        f.write(Cp1252::encode(crlf));
    }

    ::testing::AssertionResult NoReports() const {
        if (reports.empty()) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        for (const auto& r : reports) failure << r;
        return failure;
    }

    bool Reported(const QString& module, const QString& procedure) const {
        for (const auto& r : reports)
            if (r.module == module && r.procedure == procedure) return true;
        return false;
    }

    QTemporaryDir work;
    ModelBus bus;
    RecordingDisplay display;
    double clock = 100.0;
    int answer = ErrPtnr::Leave;
    std::vector<ErrPtnr::Report> reports;
    int16_t msgAnswer = 2;
    std::vector<modHinweis::MsgRequest> messages;
};
