/*
 * Tests for CollectionHelper's key lookup and its sorted insert of zone parameters, plus the basic
 * rules of KeyedCollection itself. The fixture uses a temporary work directory and collects every
 * ErrPtnr report, answering Continue so a failed add is recorded and the test goes on. The zone
 * parameters are shared pointers to a small struct that holds only a number and a name. The order
 * helper reads the stored numbers back in collection order.
 */
#include "frame/CollectionHelper.h"
#include "frame/ErrPtnr.h"
#include "frame/KeyedCollection.h"
#include "frame/Paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the zone parameter class: the helper only reads paramnr.
struct ZoneParameter {
    // This number is the field the insert uses to choose a position.
    uint8_t paramnr = 0;
    QString paramname;
};
using ZoneParameterRef = std::shared_ptr<ZoneParameter>;

// The name is P followed by the number, so each parameter is unique and easy to read in a failure
// message.
ZoneParameterRef param(uint8_t nr) {
    return std::make_shared<ZoneParameter>(ZoneParameter{nr, QStringLiteral("P%1").arg(nr)});
}

std::vector<int> order(const KeyedCollection<ZoneParameterRef>& c) {
    std::vector<int> nrs;
    for (const auto& p : c)
        nrs.push_back(p->paramnr);
    return nrs;
}

class CollectionHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Functions::SetWorkDir(dir.path());
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return int16_t(ErrPtnr::Continue);
        });
    }
    void TearDown() override { ErrPtnr::SetAnswerProvider(nullptr); }

    QTemporaryDir dir;
    std::vector<ErrPtnr::Report> reports;
};

TEST_F(CollectionHelperTest, KeyExistsIgnoresCaseAndNeverFails) {
    KeyedCollection<int> c;
    EXPECT_FALSE(CollectionHelper::CollectionKeyExists(c, "XRES"));
    c.Add(1, "XRES");
    // An entry without a key must not disturb lookups by key.
    c.Add(2);  // without a key
    EXPECT_TRUE(CollectionHelper::CollectionKeyExists(c, "xres"));
    EXPECT_TRUE(CollectionHelper::CollectionKeyExists(c, "XRes"));
    EXPECT_FALSE(CollectionHelper::CollectionKeyExists(c, "YRES"));
    // An empty key matches nothing, including the entry added without a key.
    EXPECT_FALSE(CollectionHelper::CollectionKeyExists(c, ""));
    EXPECT_TRUE(reports.empty());
}

TEST_F(CollectionHelperTest, ZoneParametersStayInNumberOrder) {
    KeyedCollection<ZoneParameterRef> zoneParameters;
    auto first = param(5);
    CollectionHelper::CollectionAddZoneParameter(zoneParameters, first, "5");
    EXPECT_EQ(order(zoneParameters), (std::vector<int>{5}));
    // Added out of order as 2, 9, 3 after 5, each one goes before the first entry with a larger
    // number, giving 2, 3, 5, 9.
    for (uint8_t nr : {2, 9, 3})
        CollectionHelper::CollectionAddZoneParameter(zoneParameters, param(nr), QString::number(nr));
    EXPECT_EQ(order(zoneParameters), (std::vector<int>{2, 3, 5, 9}));
    // Positions are 1-based; each key must still belong to the entry at the same position after
    // the inserts.
    for (int i = 1; i <= zoneParameters.Count(); ++i)
        EXPECT_EQ(zoneParameters.Key(i), QString::number(zoneParameters.Item(i)->paramnr));
    // The caller's reference still names the stored object.
    EXPECT_EQ(zoneParameters.Item("5").get(), first.get());
    EXPECT_TRUE(reports.empty());
}

TEST_F(CollectionHelperTest, TakenKeyIsReportedAndNotStored) {
    KeyedCollection<ZoneParameterRef> zoneParameters;
    CollectionHelper::CollectionAddZoneParameter(zoneParameters, param(2), "2");
    CollectionHelper::CollectionAddZoneParameter(zoneParameters, param(7), "7");
    // Key "7" is already taken: the add is reported and param(1) is not stored, even though its
    // number would have placed it first. The same happens below for "2".
    CollectionHelper::CollectionAddZoneParameter(zoneParameters, param(1), "7");
    CollectionHelper::CollectionAddZoneParameter(zoneParameters, param(9), "2");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].module, "CollectionHelper");
    EXPECT_EQ(reports[0].procedure, "CollectionAddZoneParameter");
    // Each refused add is reported with this fixed error number.
    EXPECT_EQ(reports[0].number, 457);
    EXPECT_EQ(order(zoneParameters), (std::vector<int>{2, 7}));
}

TEST_F(CollectionHelperTest, KeyedCollectionBasics) {
    KeyedCollection<QString> c;
    c.Add("a", "A");
    c.Add("c", "C");
    // AddBefore with a key inserts before the entry with that key; with a number it inserts before
    // that 1-based position. The result is first, a, b, c.
    c.AddBefore("b", "B", "c");
    c.AddBefore("first", "", 1);
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Item(1), "first");
    EXPECT_EQ(c.Item(3), "b");
    EXPECT_EQ(c.Item("b"), "b");
    // After removing "a", the list is first, b, c, and the key "A" can be used again.
    c.Remove("a");
    EXPECT_FALSE(c.HasKey("A"));
    c.Add("again", "a");  // the key is free again
    EXPECT_EQ(c.Item(c.Count()), "again");

    // Each failure here throws ErrPtnr::Failure instead of reporting: an unknown key, position 0,
    // one past the end, and a key already used as "C".
    EXPECT_THROW(c.Item("missing"), ErrPtnr::Failure);
    EXPECT_THROW(c.Item(0), ErrPtnr::Failure);
    EXPECT_THROW(c.Item(c.Count() + 1), ErrPtnr::Failure);
    EXPECT_THROW(c.Add("x", "C"), ErrPtnr::Failure);
    // The refused add leaves the count at four.
    EXPECT_EQ(c.Count(), 4);
}

}  // namespace
