/*
 * Tests for the sorting, rounding, drawing and timing helpers: QuickSort on zone/value records,
 * the case-blind QuickSortStrings, Runden, the contrast text colour, rectangle overlap and
 * Zeitmessung::Wait. The ErrorRecorder fixture collects every ErrPtnr report in a list and answers
 * each with Leave. Tests can therefore assert that a bad call was reported exactly once, or that a
 * good one was never reported. The records, zonesOf and valuesOf helpers number the records from
 * zone 1 and split them back into two lists. That lets the order of equal values be checked by
 * zone.
 */
#include "frame/Algorithmen.h"
#include "frame/ErrPtnr.h"
#include "frame/Paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Algorithmen::ZoneTimeRecord;

class ErrorRecorder : public ::testing::Test {
protected:
    // Each test gets a fresh temporary work directory, so anything written while reporting lands
    // there and not in a real one.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Functions::SetWorkDir(dir.path());
        // The provider answers every report at once instead of asking a user, so a test never
        // blocks; each report is kept for the assertions.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return int16_t(ErrPtnr::Leave);
        });
    }
    // The provider is removed so that later tests in the same process do not write into this
    // fixture's destroyed list.
    void TearDown() override { ErrPtnr::SetAnswerProvider(nullptr); }

    QTemporaryDir dir;
    std::vector<ErrPtnr::Report> reports;
};

// Zones count up from 1 in the order given: records({5, 3, 5, 1}) gives (1,5), (2,3), (3,5),
// (4,1).
std::vector<ZoneTimeRecord> records(std::initializer_list<int32_t> values) {
    std::vector<ZoneTimeRecord> r;
    int16_t zone = 1;
    for (int32_t v : values)
        r.push_back({zone++, v});
    return r;
}

std::vector<int> zonesOf(const std::vector<ZoneTimeRecord>& r) {
    std::vector<int> z;
    for (const auto& x : r)
        z.push_back(x.zone);
    return z;
}

std::vector<int> valuesOf(const std::vector<ZoneTimeRecord>& r) {
    std::vector<int> v;
    for (const auto& x : r)
        v.push_back(x.value);
    return v;
}

using QuickSortTest = ErrorRecorder;

// The order of equal values is the one the top ten shows; these were traced
// by hand through the partitioning.
TEST_F(QuickSortTest, OrderIncludingTies) {
    // first and last are inclusive indexes into in; zones and values give the whole list
    // afterwards, including the part outside the range.
    struct Case {
        std::vector<ZoneTimeRecord> in;
        int first, last;
        std::vector<int> zones;
        std::vector<int> values;
    };
    const Case cases[] = {
        // The middle of 0..3 rounds to index 2 (half to even), not 1.
        {records({5, 3, 5, 1}), 0, 3, {4, 2, 3, 1}, {1, 3, 5, 5}},
        {records({7, 7}), 0, 1, {2, 1}, {7, 7}},
        {records({2, 9, 9}), 1, 2, {1, 3, 2}, {2, 9, 9}},
        {records({4, 3, 2, 1}), 2, 2, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {records({-1, 100000, -70000, 0}), 0, 3, {3, 1, 4, 2}, {-70000, -1, 0, 100000}},
        {records({3, 1, 2, 0}), 1, 3, {1, 4, 2, 3}, {3, 0, 1, 2}},
    };
    // Each case sorts its own copy, so the const table stays intact for the assertions.
    for (const Case& c : cases) {
        auto r = c.in;
        Algorithmen::QuickSort(r, c.first, c.last);
        EXPECT_EQ(zonesOf(r), c.zones) << c.first << ".." << c.last;
        EXPECT_EQ(valuesOf(r), c.values);
    }
    EXPECT_TRUE(reports.empty());
}

// Index 3 lies one past the end of a three-element list: the call is reported once under
// Algorithmen/QuickSort and leaves the list as it was.
TEST_F(QuickSortTest, RangeOutsideTheListIsReported) {
    auto r = records({3, 2, 1});
    Algorithmen::QuickSort(r, 0, 3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "Algorithmen");
    EXPECT_EQ(reports[0].procedure, "QuickSort");
    EXPECT_EQ(valuesOf(r), (std::vector<int>{3, 2, 1}));
}

// Only the first and second elements are compared in lower case, since "A" and "a" are equal when
// case is ignored and their order is open.
TEST(QuickSortStrings, IgnoresCase) {
    QStringList t{"b", "A", "a", "C"};
    Algorithmen::QuickSortStrings(t);
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(QStringList({t[0].toLower(), t[1].toLower()}), QStringList({"a", "a"}));
    EXPECT_EQ(t[2], "b");
    EXPECT_EQ(t[3], "C");

    // Only indexes 0 to 2 are sorted; "x" at index 3 must stay where it is.
    QStringList files{"20240103.CDB", "20231231.cdb", "20240101.CDB", "x"};
    Algorithmen::QuickSortStrings(files, 0, 2);
    EXPECT_EQ(files, QStringList({"20231231.cdb", "20240101.CDB", "20240103.CDB", "x"}));
    // An empty list must pass through without an error.
    QStringList empty;
    Algorithmen::QuickSortStrings(empty);
    EXPECT_TRUE(empty.isEmpty());
}

using RundenTest = ErrorRecorder;

// Halves go away from zero, both ways: 2.5 gives 3 and -2.5 gives -3. 0.49999997f lies just below
// one half and gives 0. -2147483648.0f is exactly INT32_MIN and still fits.
TEST_F(RundenTest, HalvesAwayFromZero) {
    const std::pair<float, int32_t> cases[] = {
        {2.5f, 3}, {2.4f, 2}, {-2.5f, -3}, {-2.4f, -2}, {0.5f, 1}, {-0.5f, -1},
        {0.49999997f, 0}, {-0.49999997f, 0}, {0.0f, 0}, {1e9f, 1000000000}, {-2147483648.0f, INT32_MIN},
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ(Algorithmen::Runden(x), expected) << x;
    EXPECT_TRUE(reports.empty());
}

// 1e10 is beyond the int32 range and NaN has no integer value. Each of the two gives 0 and one
// report, and the first report carries ErrOverflow.
TEST_F(RundenTest, OutOfRangeIsReportedAndGivesZero) {
    EXPECT_EQ(Algorithmen::Runden(1e10f), 0);
    EXPECT_EQ(Algorithmen::Runden(std::numeric_limits<float>::quiet_NaN()), 0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].module, "Algorithmen");
    EXPECT_EQ(reports[0].procedure, "Runden");
    EXPECT_EQ(reports[0].number, ErrPtnr::ErrOverflow);
}

TEST(Zeichnen, ContrastTextColor) {
    // Red is packed in the low byte, green in the next and blue in bits 16 to 23.
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); };
    // At red 100, green 49 still gets the light colour 0xF0D0C0 and green 50 gets black. Full blue
    // changes neither result. A value with the top bit set gets the light colour.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {rgb(0, 0, 0), 0xF0D0C0},       {rgb(255, 255, 255), 0},
        {rgb(0, 0, 255), 0xF0D0C0},     {rgb(100, 49, 0), 0xF0D0C0},
        {rgb(100, 50, 0), 0},           {rgb(100, 50, 255), 0},
        {0x80000005u, 0xF0D0C0},
    };
    for (auto [colour, expected] : cases)
        EXPECT_EQ(Zeichnen::GetContrastTextColor(colour), expected) << std::hex << colour;
}

// Rect is read as left, top, right, bottom with both edges inclusive. That is why touching at x =
// 10 counts as overlap and a gap to 11 does not.
TEST(Zeichnen, RectOverlap) {
    using R = Zeichnen::Rect;
    struct Case {
        R a, b;
        bool overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true},   // a shared corner counts
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},    // a shared edge counts
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},       // one inside the other
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
        {{5, 5, 6, 6}, {-10, -10, 4, 20}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zeichnen::RectOverlap(c.a, c.b), c.overlap);
        // Overlap must be symmetric, so each pair is also checked the other way round.
        EXPECT_EQ(Zeichnen::RectOverlap(c.b, c.a), c.overlap);
    }
}

// This is CPU time the process has used, not wall-clock time, so time spent sleeping does not
// count.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

TEST(Zeitmessung, WaitHandlesEventsAndDoesNotSpin) {
    // QCoreApplication keeps argc by reference, so the arguments are static and outlive it. It is
    // made only if none exists and is never deleted, so later tests find the same one.
    static int argc = 1;
    static char arg0[] = "frame_Algorithmen_test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    bool handled = false;
    double handledAt = 0;
    // The 50 ms timer can only fire if Wait runs the Qt event loop while it waits.
    QTimer::singleShot(50, [&] {
        handled = true;
        handledAt = Zeitmessung::Seconds();
    });
    const double start = Zeitmessung::Seconds();
    const double cpuStart = cpuSeconds();
    Zeitmessung::Wait(0.4);
    const double end = Zeitmessung::Seconds();
    EXPECT_TRUE(handled);
    EXPECT_LT(handledAt, end);
    // Wait must last at least its full 0.4 s even though an event arrived after 50 ms.
    EXPECT_GE(end - start, 0.4);
    // An event loop sleeps between events; a spinning wait would burn the
    // whole 0.4 s of processor time.
    EXPECT_LT(cpuSeconds() - cpuStart, 0.2);

    // Zero and negative times must return at once, well under 0.1 s for the two calls together.
    const double t0 = Zeitmessung::Seconds();
    Zeitmessung::Wait(0);
    Zeitmessung::Wait(-1);
    EXPECT_LT(Zeitmessung::Seconds() - t0, 0.1);
}

}  // namespace
