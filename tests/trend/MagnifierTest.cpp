#include <gtest/gtest.h>

#include "trend/Magnifier.h"

#include <QString>

using namespace trend;

namespace {

TEST(Magnifier, GeometryOfATouchAt300x200)
{
    const int32_t left = LensLeftFor(300), top = LensTopFor(200);
    EXPECT_EQ(left, 254);
    EXPECT_EQ(top, 130);
    ValueAxis temp;
    temp.Rescale(100, 300, 26);
    ValueAxis output;
    const LensGeometry g = LensFor(left, top, 2, 704, temp, output, 572);
    EXPECT_EQ(g.Lens(), QRect(316, 150, 48, 48));
    EXPECT_EQ(g.source, QRect(328, 162, 24, 24));
    EXPECT_EQ(g.first, 328);
    EXPECT_EQ(g.last, 353);
    EXPECT_DOUBLE_EQ(g.tHi, double(float(572 - 150) / temp.Scale) + 100);
    EXPECT_DOUBLE_EQ(g.tLo, double(float(572 - 175) / temp.Scale) + 100);
    EXPECT_EQ(g.oLo, NoValue) << "no output scale yet";
    EXPECT_EQ(LensFor(left, top, 4, 704, temp, output, 572).side, 12);
    EXPECT_EQ(LensFor(680, top, 1, 704, temp, output, 572).last, 704) << "clamped to the chart";
}

TEST(Magnifier, ExtendedIdentificationSeesCrossingsTheSimpleOneMisses)
{
    // A line that jumps from above the band (220..230) to below it.
    std::vector<int16_t> v = {NoValue, 250, 250, 200, 200};
    EXPECT_TRUE(InLupeRect(v, 0, 4, 220, 230));
    EXPECT_FALSE(InBandSimple(v, 0, 4, 220, 230));
    // Starting below and rising into the band; NoValue never counts.
    EXPECT_TRUE(InLupeRect({200, NoValue, 225, 226}, 0, 3, 220, 230));
    EXPECT_FALSE(InLupeRect({200, NoValue, 210, NoValue}, 0, 3, 220, 230));
    // The only value at the last index of the window gives nothing.
    EXPECT_FALSE(InLupeRect({NoValue, NoValue, NoValue, 225}, 0, 3, 220, 230));
    EXPECT_TRUE(InBandSimple({NoValue, NoValue, NoValue, 225}, 0, 3, 220, 230));
    // Without a scale the band limits are NoValue: extended finds nothing,
    // simple counts a gap.
    EXPECT_FALSE(InLupeRect({225, 225, NoValue}, 0, 2, NoValue, NoValue));
    EXPECT_TRUE(InBandSimple({225, 225, NoValue}, 0, 2, NoValue, NoValue));
}

TEST(Magnifier, ListColumnsAndPlace)
{
    QStringList texts;
    for (int i = 0; i < 100; ++i) texts << QStringLiteral("Z%1  Ist").arg(i);
    auto width = [](const QString& t) { return int(t.size()) * 6; };
    auto wide = [](const QString& t) { return int(t.size()) * 20; };
    LensTextLayout l = LayoutLensTexts(texts, 268, 300, 706, wide);
    ASSERT_EQ(l.columns.size(), 3u);
    EXPECT_EQ(l.columns[0].texts.size(), 34);
    EXPECT_EQ(l.columns[1].texts.size(), 34);
    EXPECT_EQ(l.columns[2].texts.size(), 32);
    EXPECT_EQ(l.rows, 34);
    EXPECT_EQ(l.y, 5) << "not above the chart";
    // In the left half the list stands right of the magnifier, pushed back
    // so that it ends 5 pixels before the chart's edge.
    int total = 0;
    for (const auto& c : l.columns) total += c.width;
    EXPECT_EQ(l.columns[0].x, 706 - total - 5);

    l = LayoutLensTexts({QStringLiteral("Z1  Ist")}, 100, 300, 706, width);
    EXPECT_EQ(l.columns[0].x, 100 + 85 + 30);
    EXPECT_EQ(l.y, 300 - 14);
    l = LayoutLensTexts({QStringLiteral("Z1  Ist")}, 500, 300, 706, width);
    EXPECT_EQ(l.columns[0].x, 500 + 85 - (7 * 6 + 13) - 30) << "right half: left of the magnifier";
    EXPECT_TRUE(LayoutLensTexts({}, 0, 0, 706, width).columns.empty());
}

}  // namespace
