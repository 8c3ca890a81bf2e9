/*
 * Checks the two builders that turn a line's values into drawing points: GetLineKoords for step
 * lines and GetPolyLineKoords for smoothed lines of anchors with two control points between
 * neighbours. Values run over columns 0 to N, and NoValue marks a gap. Each call builds one piece
 * starting at index, fills DrawPoints from 1, returns the point count and moves index to where the
 * next call continues. Smoothed y values are scaled by 1000.
 */
#include <gtest/gtest.h>

#include "trend/LineBuilders.h"
#include "trend/TrendTypes.h"

using trend::DrawPoint;
using trend::DrawPoints;
using trend::NoValue;

namespace {

// Collects points 1 to c as (x, y) pairs, since the builders fill DrawPoints from 1.
std::vector<std::pair<int, int>> Pieces(DrawPoints& p, int c)
{
    std::vector<std::pair<int, int>> out;
    for (int j = 1; j <= c; ++j) out.emplace_back(p[j].x, p[j].y);
    return out;
}

using Pts = std::vector<std::pair<int, int>>;

TEST(StepLine, PiecesEndAtGapsAndTheNewestPointJoinsSlanted)
{
    const int16_t N = 10;
    // v[0] is NoValue, so the first piece starts at column 1.
    const std::vector<int16_t> v = {NoValue, 5, 5, 7, 7, NoValue, NoValue, 3, 3, 3, 4};
    DrawPoints p;
    p.Resize(N);
    int16_t index = 0;
    // Value 5 holds to column 2 and 7 starts at 3: flat to (3, 5), a vertical step to (3, 7), then
    // flat to column 5, the first NoValue, where the call stops.
    int c = trend::GetLineKoords(index, v, N, p);
    EXPECT_EQ(Pieces(p, c), (Pts{{1, 5}, {3, 5}, {3, 7}, {5, 7}})) << "flat to the first column of the gap";
    EXPECT_EQ(index, 5);
    // The call skips columns 5 and 6. From (7, 3) the only change is at N, so the piece is just
    // (7, 3) and (10, 4).
    c = trend::GetLineKoords(index, v, N, p);
    EXPECT_EQ(Pieces(p, c), (Pts{{7, 3}, {10, 4}})) << "a change at N is a slanted segment";
    EXPECT_EQ(index, N);

    // One column later the change is an ordinary step.
    const std::vector<int16_t> w = {3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4};
    index = 0;
    c = trend::GetLineKoords(index, w, N, p);
    // v[0] is valid here, so the piece starts at column 0.
    EXPECT_EQ(Pieces(p, c), (Pts{{0, 3}, {9, 3}, {9, 4}, {10, 4}}));

    const std::vector<int16_t> none(N + 1, NoValue);
    index = 0;
    // A line of gaps gives no points and moves index to N.
    EXPECT_EQ(trend::GetLineKoords(index, none, N, p), 0);
    EXPECT_EQ(index, N);
}

TEST(SmoothedLine, APieceThatChangesAtEveryPointFitsTheList)
{
    const int16_t N = 704;
    std::vector<int16_t> v(N + 1);
    for (int i = 0; i <= N; ++i) v[size_t(i)] = int16_t(100 + i);
    DrawPoints p;
    p.Resize(N);
    int16_t index = 0;
    int32_t c = 0;
    // With a change at every column there are N + 1 anchors and two control points per segment, 3N
    // + 1 points, and they must fit a DrawPoints resized to N.
    EXPECT_NO_THROW(c = trend::GetPolyLineKoords(index, v, N, p, 5, 300.0f / N));
    EXPECT_EQ(c, 3 * N + 1) << "an anchor at every column";
    EXPECT_EQ(p[c].x, N);
    // The last anchor holds the value 804 scaled by 1000.
    EXPECT_EQ(p[c].y, (100 + N) * 1000);
}

TEST(SmoothedLine, AnchorsAtStartChangeHoldAndEnd)
{
    const int16_t N = 704;
    const float T = 300.0f / N;  // 5 minutes
    // One change at column 20 (8.5 s after the start), then flat for 290 s.
    std::vector<int16_t> v(N + 1, 210);
    for (int i = 0; i < 20; ++i) v[size_t(i)] = 200;
    DrawPoints p;
    p.Resize(N);
    int16_t index = 0;
    // 20 columns x 300 / 704 s is 8.5 s. Anchors sit at 0, 20, halfway through the 684-column hold
    // (362) and N, joined by two control points each: 4 + 3 x 2 = 10 points.
    const int32_t c = trend::GetPolyLineKoords(index, v, N, p, 5, T);
    ASSERT_EQ(c, 10);
    EXPECT_EQ((std::vector<int>{p[1].x, p[4].x, p[7].x, p[10].x}), (std::vector<int>{0, 20, (N + 20) / 2, N}));
    EXPECT_EQ((std::vector<int>{p[1].y, p[4].y, p[7].y, p[10].y}), (std::vector<int>{200000, 210000, 210000, 210000}));
}

TEST(SmoothedLine, ALongFirstRunEndsFlatBeforeTheChange)
{
    const int16_t N = 704;
    const float T = 300.0f / N;
    std::vector<int16_t> v(N + 1, 210);
    for (int i = 0; i < 50; ++i) v[size_t(i)] = 200;  // 21 s
    DrawPoints p;
    p.Resize(N);
    int16_t index = 0;
    // Because the first run lasts 21 s, the piece ends in an anchor 6 s before the change. 6 / T
    // is 14.08 columns, so the anchor is at CLng(35.92). Anchor, two control points and anchor
    // make 4 points, all at 200000.
    int32_t c = trend::GetPolyLineKoords(index, v, N, p, 5, T);
    ASSERT_EQ(c, 4);
    EXPECT_EQ(p[4].x, trend::CLng(50 - 6.0 / T)) << "6 seconds before the change";
    EXPECT_EQ(p[4].y, 200000);
    // index stops at the change, so the next call starts there.
    EXPECT_EQ(index, 50);
    c = trend::GetPolyLineKoords(index, v, N, p, 5, T);
    EXPECT_EQ(Pieces(p, 1), (Pts{{50, 210000}})) << "a new piece at the new value";
    EXPECT_EQ(p[c].x, N);
}

TEST(SmoothedLine, FirstRunEndingInAGapDrawsNothing)
{
    const int16_t N = 20;
    std::vector<int16_t> v(N + 1, 300);
    v[5] = NoValue;
    DrawPoints p;
    p.Resize(N);
    int16_t index = 0;
    // The run ends at the gap in column 5 after 2.5 s; only the start anchor is built, one point
    // and no segment.
    EXPECT_EQ(trend::GetPolyLineKoords(index, v, N, p, 5, 0.5f), 1);
    EXPECT_EQ(index, 5);
}

TEST(SmoothedLine, TheLineFactorScalesTheControlPoints)
{
    const int16_t N = 40;
    const float T = 0.5f;
    // Anchors at 0 (200), 4 (208), 8 (216): the tangent at 4 is 16000 / f.
    std::vector<int16_t> v(N + 1, 216);
    for (int i = 0; i < 4; ++i) v[size_t(i)] = 200;
    for (int i = 4; i < 8; ++i) v[size_t(i)] = 208;
    int32_t offsets[2] = {};
    const int32_t factors[2] = {2, 8};
    for (int k = 0; k < 2; ++k) {
        DrawPoints p;
        p.Resize(N);
        int16_t index = 0;
        trend::GetPolyLineKoords(index, v, N, p, factors[k], T);
        ASSERT_EQ(p[4].x, 4);
        // p[1] is the anchor at 0, and p[2] and p[3] are the control points before the anchor
        // p[4].
        offsets[k] = p[4].y - p[3].y;  // the control point before the anchor at 4
    }
    // 16000 / 2 = 8000 and 16000 / 8 = 2000: a larger factor pulls the control point closer to its
    // anchor.
    EXPECT_EQ(offsets[0], 8000);
    EXPECT_EQ(offsets[1], 2000);
    EXPECT_EQ(offsets[0], 4 * offsets[1]);
}

TEST(SmoothedLine, ANonPositiveFactorBuildsNothing)
{
    std::vector<int16_t> v(11, 5);
    DrawPoints p;
    p.Resize(10);
    int16_t index = 3;
    // Factor 0 returns no points and leaves index as it was.
    EXPECT_EQ(trend::GetPolyLineKoords(index, v, 10, p, 0, 1.0f), 0);
    EXPECT_EQ(index, 3);
}

}  // namespace
