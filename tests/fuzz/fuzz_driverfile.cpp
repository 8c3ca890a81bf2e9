// fuzz-library: kvz_devices
// The description-file reader on any file: a tool's DRIVER folder comes from
// a removable drive. Two controllers of the file's AZ number read it into a
// fresh model; failures are answered "leave" or "continue" (ChooseAnswer).
#include "FuzzSupport.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAZDriver.h"

namespace {

constexpr int16_t kAz = 101;
QString g_file;

// Shows nothing and lets nothing through: there are no windows here.
class QuietDisplay final : public ModelHooks::Display {
public:
    bool SplashVisible() override { return false; }
    QString SplashAction() override { return QString(); }
    void SetSplashAction(const QString&) override {}
    void SetWaitText(const QString&) override {}
    void SetWaitProgress(int16_t, uint8_t) override {}
    void SetStatusText(const QString&) override {}
    void SetProgressBar(float) override {}
    void LetInputThrough() override {}
};

QuietDisplay g_display;

// Controller 1 of an unknown type (the file gives it), controller 2 a known
// one; four and two zones.
void FreshModel()
{
    KvzModel::Reset();
    DevicesTable().ReDim(1, 2);
    const int zoneCounts[] = {4, 2};
    int zone = 0;
    for (int a = 1; a <= 2; ++a) {
        clsKVZ_Device& d = Devices(a);
        d.SetDeviceNo(uint8_t(a));
        d.anz_kk = int16_t(zoneCounts[a - 1]);
        d.Master = uint8_t(a);
        d.AZ = kAz;
        d.Typ = a == 1 ? 0 : 2;
        for (int c = 1; c <= zoneCounts[a - 1]; ++c) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
        }
    }
    DeviceFeatures().Add(QStringLiteral("BOOST/STDBY"), QStringLiteral("BOOST/STDBY"));
    DeviceFeatures().Add(QStringLiteral("TUNING"), QStringLiteral("TUNING"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const kvzfuzz::Folders& f = kvzfuzz::Setup(argc, argv);
    QDir().mkpath(f.app + QStringLiteral("/DRIVER"));
    g_file = f.app + QStringLiteral("/DRIVER/AZ101_d.DRV");
    ModelHooks::SetDisplay(&g_display);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvzfuzz::ChooseAnswer(data, size);
    kvzfuzz::WriteFile(g_file, kvzfuzz::Bytes(data, size));
    // The levels of new commands go to cmd.ini: a fresh one each time, or it
    // would grow with every run.
    QFile::remove(kvzAZDriver::CmdIniFile());
    IniFile::ClearCache();
    FreshModel();
    kvzAZDriver::LoadDriverFile(g_file, kAz);
    kvzfuzz::ForgetErrorLog();
    return 0;
}
