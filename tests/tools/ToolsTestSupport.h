#pragma once

// Temporary folders as the station's drives: a fixed drive that holds the
// work directory, a memory stick and a network drive, each with a tools
// folder; the tools page's model on them, with the keyboard and every
// message box answered by script.

#include "support/StationSupport.h"

#include "frame/ToolPaths.h"
#include "platform/Dateisystem.h"
#include "platform/Volumes.h"
#include "tools/Drives.h"
#include "tools/ToolsModel.h"

#include <QDir>
#include <QFile>

#include <deque>
#include <functional>
#include <vector>

namespace toolstest {

using kvztest::ReadAll;
using kvztest::WriteAll;

class DrivesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kvztest::App();
        ASSERT_TRUE(tmp.isValid());
        const QString base = tmp.path() + QLatin1Char('/');
        fixed = base + "fixed/";
        stick = base + "stick/";
        net = base + "net/";
        for (const QString& d : {fixed, stick, net})
            QDir().mkpath(d);
        work = fixed + "Tolvex 2";
        QDir().mkpath(work);
        Functions::SetWorkDir(work);
        IniFile::ClearCache();
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        Volumes::SetTable(QList<Volume>{{fixed, "/dev/sda1", "ext4", VolumeKind::Fixed},
                                        {stick, "/dev/sdb1", "vfat", VolumeKind::Removable},
                                        {net, "server:/share", "nfs", VolumeKind::Network}});
        Drives::SetTimeOut(3000);
        Drives::SetSpaceSource([](const QString&) { return Drives::Space{200'000'000'000LL, 5'000'000'000LL}; });
        Functions::ResetActiveTool();
        ActiveToolPath = work + "/TOOLS/";
        ActiveToolName = "STANDARD";
        ActiveToolDir = ActiveToolPath + "STANDARD/";
        ParameterDir = ActiveToolDir + "parameter/";
        LogFilesDir = ActiveToolDir + "LOGFILES/";
        ToolSettingsIni = ActiveToolDir + "SETTINGS.INI";
        model.SetKeyboard([this](const QString& prompt, const QString& preset, QString& entered) {
            prompts.push_back(prompt);
            presets.push_back(preset);
            if (typed.empty()) {
                ADD_FAILURE() << "unexpected keyboard: " << prompt.toStdString();
                return false;
            }
            const QString next = typed.front();
            typed.pop_front();
            if (next == kEsc)
                return false;
            entered = next;
            return true;
        });
        model.PrepareLists();
    }
    void TearDown() override {
        Volumes::SetTable(std::nullopt);
        Drives::SetSpaceSource({});
        Drives::SetTimeOut(2000);
        Functions::ResetActiveTool();
        IniFile::ClearCache();
    }

    // A tool folder below a tools folder, with files (relative path, content).
    static QString MakeTool(const QString& toolsFolder, const QString& name, const QStringList& files = {}) {
        const QString folder = toolsFolder + name;
        QDir().mkpath(folder);
        for (const QString& f : files)
            WriteAll(folder + "/" + f, f.toUtf8());
        return folder;
    }
    QString WorkTools() const { return work + "/TOOLS/"; }
    QString StickTools() const { return stick + "Tolvex 2/Tools/"; }
    QString NetTools() const { return net + "Tolvex 2/Tools/"; }

    // The key of the first entry of a list with this text.
    static QString KeyOf(const TileList& list, const QString& text) {
        for (const TileEntry& e : list.Entries())
            if (e.text == text)
                return e.key;
        return {};
    }
    static QStringList Texts(const TileList& list) {
        QStringList out;
        for (const TileEntry& e : list.Entries())
            out << e.text;
        return out;
    }
    // The key of the drive entry whose drive is the folder.
    QString DriveKey(const QString& root) const {
        QString r = root;
        r.chop(1);
        return KeyOf(model.lvwDrives, r);
    }
    static inline const QString kEsc = QStringLiteral("<ESC>");

    QTemporaryDir tmp;
    QString fixed, stick, net, work;
    ToolsModel model;
    std::deque<QString> typed;
    std::vector<QString> prompts, presets;
    kvztest::Answers answers;
};

}  // namespace toolstest
