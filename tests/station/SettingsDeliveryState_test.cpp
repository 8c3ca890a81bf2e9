// The delivery state through the service page, with the station's own reset
// and a real event database in the active tool's LOGFILES.

#include "../settings/SettingsTestSupport.h"

#include "devices/kvzDatabase.h"
#include "frame/StationHooks.h"
#include "frame/ToolPaths.h"
#include "settings/Maintenance.h"
#include "station/ActiveTool.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace settingstest;

namespace {

int rowsWith(const QString& file, const QString& text) {
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "delivery-check");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT COUNT(*) FROM LOG WHERE Meldung = ?");
            q.addBindValue(text);
            if (q.exec() && q.next())
                n = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("delivery-check");
    return n;
}

class DeliveryState : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        Station::InstallHooks();
    }
    void TearDown() override {
        StationHooks::Reset();
        kvzDatabase::Reset();
        DialogFixture::TearDown();
    }
};

TEST_F(DeliveryState, TheEventDatabaseLetsGoOfItsFolderAndComesBack) {
    Functions::SetActiveToolDirectorys();
    ASSERT_EQ(ActiveToolName, "STANDARD");
    const QString db = LogFilesDir + "STOER.MDB";
    ASSERT_EQ(kvzDatabase::DB_Path(), db);
    ASSERT_TRUE(WriteAll(LogFilesDir + "20240101.CDB", "day"));
    ASSERT_TRUE(WriteAll(ToolSettingsIni, "[GROUP_001]\r\nNAME=Alt\r\n"));
    ASSERT_TRUE(WriteAll(ParameterDir + "R1.RZP", "[x]"));
    kvzDatabase::ErrLog(kvzDatabase::LogEvent, "TEST", 0, "before");

    Maintenance service;
    answers.messageAnswer = 1;
    service.cmdAuslieferungsstand_Click();
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();

    // Only "Zonen & Gruppeneinstellungen" was ticked: settings, day log and
    // event database go, the recipes stay.
    EXPECT_FALSE(QFile::exists(LogFilesDir + "20240101.CDB"));
    EXPECT_TRUE(QFile::exists(ParameterDir + "R1.RZP"));
    IniFile::ClearCache();
    EXPECT_NE(IniFile::GetIni("GROUP_001", "NAME", "", ToolSettingsIni), "Alt");

    // The database is the file on disk again, not the deleted one.
    EXPECT_EQ(kvzDatabase::DB_Path(), db);
    ASSERT_TRUE(QFile::exists(db));
    kvzDatabase::ErrLog(kvzDatabase::LogEvent, "TEST", 0, "after");
    EXPECT_EQ(rowsWith(db, "after"), 1);
    EXPECT_EQ(rowsWith(db, "before"), 0);
}

}  // namespace
