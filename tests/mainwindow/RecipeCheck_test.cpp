// The standard recipe check of a tool load.

#include "RecordingPages.h"
#include "support/ScriptedBus.h"
#include "support/TestSupport.h"

#include "devices/Model.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/RecipeCheck.h"

using namespace kvztest;

namespace {

// The settings file and the recipe folder live in the work directory. The fixture adds one zone
// parameter, number 5, writable, with recipe value 33 for channel 1, and one global parameter XYZ
// with recipe value 7.
class RecipeCheckTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        KvzModel::Reset();
        while (HintQueue().Count() > 0)
            HintQueue().Remove(1);
        ToolSettingsIni = root + "SETTINGS.INI";
        ParameterDir = root + "parameter/";
        IsOnline = 0;
        // Any read the check sends shows up in bus.requests, which is how the tests below see that
        // nothing was read.
        SetBus(&bus);
        auto zp = std::make_shared<clsKVZ_ZoneParameter>();
        zp->paramnr = 5;
        zp->writable = true;
        zp->SetIsSupported(1, true);
        zp->SetRzpVal(1, 33);
        KvzModel::Get().ZoneParameters.Add(zp, "5");
        auto gp = std::make_shared<clsKVZ_GlobParameter>();
        gp->Cmd = "XYZ";
        gp->RzpVal = 7;
        KvzModel::Get().GlobParameters.Add(gp, "XYZ");
    }
    void TearDown() override {
        SetBus(nullptr);
        IsOnline = 0;
        // Clears the active tool so that no tool state carries over into the next test.
        Functions::ResetActiveTool();
        while (HintQueue().Count() > 0)
            HintQueue().Remove(1);
        WorkDirFixture::TearDown();
    }

    RecordingPages pages;
    ScriptedBus bus;
};

TEST_F(RecipeCheckTest, TheStandardRecipeIsLoadedAndComparedAlsoOffline) {
    ASSERT_TRUE(WriteAll(ToolSettingsIni, "[STANDARD]\r\nREZEPT=Form A\r\n"));
    // Makes CompareRecipes report a difference, which is expected to queue hint 123.
    pages.parameters.differs = true;
    RecipeCheck::CheckActiveToolRecipe();
    EXPECT_EQ(pages.log.calls, (QStringList{"Parameters.SetLatestRecipeName(Form A)",
                                            "Parameters.doLoadRecipe(Form A," + ParameterDir + "Form A.RZP)",
                                            "Parameters.CompareRecipes"}));
    ASSERT_EQ(HintQueue().Count(), 1);
    EXPECT_EQ(HintQueue().Item(1), 123);
    EXPECT_TRUE(bus.requests.isEmpty());

    // A recipe that matches: no hint.
    pages.parameters.differs = false;
    RecipeCheck::CheckActiveToolRecipe();
    // The count stays at 1, so a matching recipe adds no further hint.
    EXPECT_EQ(HintQueue().Count(), 1);

    // Online with both parts read already: nothing is read again.
    IsOnline = 255;
    KvzModel::Get().GlobParamsReceived = true;
    KvzModel::Get().ZoneParamsReceived = true;
    // Online, with both received flags already set, the check still sends no bus request.
    RecipeCheck::CheckActiveToolRecipe();
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_TRUE(reports.empty());
}

// No settings file is written here, so there is no standard recipe.
TEST_F(RecipeCheckTest, WithoutAStandardRecipeEveryRecipeValueIsMissing) {
    KvzModel::Get().GlobParamsReceived = true;
    KvzModel::Get().ZoneParamsReceived = true;
    RecipeCheck::CheckActiveToolRecipe();
    EXPECT_EQ(pages.log.calls, QStringList{"Parameters.SetLatestRecipeName()"});
    // Each recipe value, zone and global alike, is expected to be set to -10024, and both received
    // flags are expected to be cleared.
    EXPECT_EQ(KvzModel::Get().ZoneParameters.Item(1)->RzpVal(1), -10024);
    EXPECT_EQ(KvzModel::Get().GlobParameters.Item(1)->RzpVal, -10024);
    EXPECT_FALSE(KvzModel::Get().GlobParamsReceived);
    EXPECT_FALSE(KvzModel::Get().ZoneParamsReceived);
    // Nothing written back for the missing key.
    EXPECT_FALSE(ReadAll(ToolSettingsIni).contains("REZEPT"));
    EXPECT_EQ(HintQueue().Count(), 0);
}

TEST_F(RecipeCheckTest, ANameThatLeavesTheRecipeFolderIsRefused) {
    // A name that climbs out of the folder and one that goes into a subfolder must each give
    // exactly one report and no recipe load.
    for (const char* name : {"../../etc/passwd", "sub/Form"}) {
        pages.log.Clear();
        reports.clear();
        ASSERT_TRUE(WriteAll(ToolSettingsIni, QByteArray("[STANDARD]\r\nREZEPT=") + name + "\r\n"));
        // The file is rewritten in every round, so the cache is cleared to make the check read the
        // new name.
        IniFile::ClearCache();
        RecipeCheck::CheckActiveToolRecipe();
        EXPECT_EQ(reports.size(), 1u) << name;
        EXPECT_TRUE(pages.log.Only({"Parameters.doLoadRecipe"}).isEmpty()) << name;
    }
}

}  // namespace
