// The protocol preview on canvases that keep what is drawn: the header, the
// result line, comments, state icons, page breaks and footers.

#include <gtest/gtest.h>

#include <cmath>

#include "alarms/diagnosis/ProtocolPreview.h"
#include "frame/LNG_Main.h"
#include "platform/Drucker.h"
#include "support/TestSupport.h"

using namespace kvztest;

namespace {

// Every character 2 mm wide, every line 4 mm high.
class RecordingCanvas final : public PreviewCanvas {
public:
    // One record per drawing call, holding the font and colour that were set when it was made.
    struct Op {
        QString kind;  // "text", "line", "picture"
        double x = 0, y = 0;
        QString text;
        int32_t colour = 0;
        double size = 0;
        bool bold = false, italic = false;
        QRectF target;
    };
    std::vector<Op> ops;
    // Counts Clear calls, so a page that was cleared but never drawn on shows up.
    int cleared = 0;

    void Clear() override {
        ++cleared;
        ops.clear();
    }
    void SetFont(double points, bool bold, bool italic) override {
        size_ = points;
        bold_ = bold;
        italic_ = italic;
    }
    void SetForeColor(int32_t bgr) override { colour_ = bgr; }
    // Fixed metrics make every position computable: a text of n characters is 2n mm wide.
    double TextWidth(const QString& text) const override { return 2.0 * text.size(); }
    double TextHeight(const QString&) const override { return 4.0; }
    void Text(double x, double y, const QString& text) override {
        ops.push_back({"text", x, y, text, colour_, size_, bold_, italic_, {}});
    }
    // Only the start point of a line is kept.
    void Line(double x1, double y1, double, double) override { ops.push_back({"line", x1, y1, {}, colour_, 0, false, false, {}}); }
    void Picture(const QImage& picture, const QRectF& target) override {
        // "null" or "image" in text tells a missing picture from a real one.
        ops.push_back({"picture", target.x(), target.y(), picture.isNull() ? "null" : "image", 0, 0, false, false, target});
    }

    std::vector<Op> Texts() const {
        std::vector<Op> t;
        for (const Op& o : ops)
            if (o.kind == "text")
                t.push_back(o);
        return t;
    }
    // Returns the first matching text, or nullptr when none matches.
    const Op* Find(const QString& text) const {
        for (const Op& o : ops)
            if (o.kind == "text" && o.text == text)
                return &o;
        return nullptr;
    }

private:
    double size_ = 0;
    bool bold_ = false, italic_ = false;
    int32_t colour_ = 0;
};

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        Functions::SetWorkDir(work.path());
        LNG_Main::SetLngId(1);
        // A fresh layout, so settings from an earlier test cannot move anything.
        PrintLayout = PrintLayoutRecord{};
        input.selected = true;
        input.toolName = "Werkzeug A";
        input.date = "5.3.2010";
        input.createdText = "5.3.2010 9:05:07";
        input.footerPath = "/tools/Werkzeug A/LOGFILES/Lauf.log";
        input.comment = LNG_Main::GetText(1194);
    }
    int Render() {
        canvases.clear();
        // Renders onto a page of 180.6 x 255.4 mm. Canvases are made on demand up to the index
        // asked for, and unique_ptr keeps the references valid while the vector grows; the return
        // value is the number of pages.
        return preview.Render(input, 180.6, 255.4, [this](int k) -> PreviewCanvas& {
            while (int(canvases.size()) <= k)
                canvases.push_back(std::make_unique<RecordingCanvas>());
            return *canvases[size_t(k)];
        });
    }
    RecordingCanvas& Page(int k) { return *canvases[size_t(k)]; }

    // The work folder is unset before the temporary folder is removed.
    void TearDown() override { Functions::SetWorkDir(QString()); }

    QTemporaryDir work;
    PreviewInput input;
    ProtocolPreview preview;
    std::vector<std::unique_ptr<RecordingCanvas>> canvases;
};

TEST_F(PreviewTest, NothingChosenIsOneClearedPage) {
    input.selected = false;
    EXPECT_EQ(Render(), 1);
    EXPECT_EQ(Page(0).cleared, 1);
    EXPECT_TRUE(Page(0).ops.empty());
}

TEST_F(PreviewTest, AProtocolWithoutLinesIsOnePageWithHeaderCommentAndFooter) {
    EXPECT_EQ(Render(), 1);
    const RecordingCanvas& p = Page(0);
    const auto* title = p.Find(LNG_Main::GetText(1195));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->y, 10);  // the top margin
    EXPECT_EQ(title->size, 13);
    EXPECT_TRUE(title->bold && title->italic);
    // Centred: 20 + round(180.6 - 20 - 15 - 2 * 21) \ 2.
    EXPECT_EQ(title->x, 20 + int(std::nearbyint(180.6 - 35 - 2.0 * title->text.size())) / 2);
    // The header lines stand right of the view picture, at the header column
    // moved by its tab: round(1.15 * (38 + 20)) = 67 mm.
    const auto* tool = p.Find(LNG_Main::GetText(1196) + "Werkzeug A");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->x, 67);
    EXPECT_EQ(tool->size, 11);
    const auto* date = p.Find(LNG_Main::GetText(1197) + "5.3.2010");
    ASSERT_NE(date, nullptr);
    const auto* result = p.Find(LNG_Main::GetText(1192));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->colour, ProtocolLayout::ColourGreen);
    const auto* comment = p.Find(LNG_Main::GetText(1194));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->colour, ProtocolLayout::ColourComment);
    const auto* footer = p.Find(input.footerPath);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->colour, ProtocolLayout::ColourFooter);
    EXPECT_EQ(footer->x, 20);
    // Bottom margin 10 and one line of 4 mm: 255.4 - 14 = 241.4, which rounds to 241.
    EXPECT_EQ(footer->y, std::nearbyint(255.4 - 10 - 4));
    ASSERT_NE(p.Find(LNG_Main::GetText(1198) + "1"), nullptr);
    // The view picture in the header, 2133 x 1600 twips.
    const auto pic = std::find_if(p.ops.begin(), p.ops.end(), [](const auto& o) { return o.kind == "picture"; });
    ASSERT_NE(pic, p.ops.end());
    // 2133 twips / 1440 × 25.4 ≈ 37.6 mm and 1600 twips ≈ 28.2 mm.
    EXPECT_NEAR(pic->target.width(), 37.6, 0.05);
    EXPECT_NEAR(pic->target.height(), 28.2, 0.05);
}

TEST_F(PreviewTest, TheResultLineCountsFaultsThenLooksForAnAbortedRun) {
    struct Case {
        std::vector<int16_t> states;
        QString text;
        int32_t colour;
    };
    // Faults (state 2) decide first, even with an abort present: two of them give the count in
    // red. An abort without faults gives text 1193 in red, and anything else, an empty run
    // included, gives 1192 in green.
    const Case cases[] = {
        {{0, 2, 1, 3, 2}, "\t2 Fehler gefunden!", ProtocolLayout::ColourRed},
        {{0, 1, 3}, "\t" + LNG_Main::GetText(1193), ProtocolLayout::ColourRed},
        {{0, 1}, "\t" + LNG_Main::GetText(1192), ProtocolLayout::ColourGreen},
        {{}, "\t" + LNG_Main::GetText(1192), ProtocolLayout::ColourGreen},
    };
    for (const Case& c : cases) {
        std::vector<RunList::Line> lines;
        for (int16_t s : c.states)
            lines.push_back({"x", s});
        const ProtocolLayout::Result r = ProtocolLayout::GetState(lines);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.colour, c.colour);
    }
}

TEST_F(PreviewTest, LinesGetTheirIconsAndTheirMessageBeyondTheTime) {
    input.lines = {{"10:15:02\tDiagnosestart.", 0}, {"10:15:03\tgut", 1}, {"10:15:04\tFehler", 2}, {"10:15:05\tEnde", 3}};
    input.comment = "erste Zeile\r\nzweite Zeile";
    Render();
    const RecordingCanvas& p = Page(0);
    const auto* time = p.Find("10:15:02");
    const auto* message = p.Find("Diagnosestart.");
    ASSERT_TRUE(time && message);
    EXPECT_EQ(time->x, 20);
    // The time is 8 characters, 16 mm, so (20 + 16) × 1.15 = 41.4, which rounds to 41.
    EXPECT_EQ(message->x, std::nearbyint((20 + 16) * 1.15));  // 15 % beyond the end of the time
    EXPECT_EQ(message->y, time->y);
    const auto* first = p.Find("erste Zeile");
    const auto* second = p.Find("zweite Zeile");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->y - first->y, std::nearbyint(4 + Drucker::ScaleYToMM(30, 1)));
    int icons = 0;
    for (const auto& o : p.ops)
        if (o.kind == "picture" && o.text == "image" && o.target.width() < 5) {
            ++icons;
            EXPECT_NEAR(o.target.right(), 180.6 - 15, 1e-6);
        }
    EXPECT_EQ(icons, 3);  // states 1, 2 and 3; none for 0
}

TEST_F(PreviewTest, LongProtocolsBreakIntoPagesWithAShortHeader) {
    for (int i = 0; i < 120; ++i)
        input.lines.push_back({QStringLiteral("10:00:%1\tZeile %2").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i), 0});
    const int pages = Render();
    ASSERT_GE(pages, 3);
    for (int k = 0; k < pages; ++k) {
        const RecordingCanvas& p = Page(k);
        ASSERT_NE(p.Find(LNG_Main::GetText(1198) + QString::number(k + 1)), nullptr) << k;
        ASSERT_NE(p.Find(input.footerPath), nullptr) << k;
        double lowest = 0;
        for (const auto& o : p.Texts())
            if (o.text.startsWith("Zeile"))
                lowest = std::max(lowest, o.y);
        // The lowest line lies at most three lines above the bottom margin: 255.4 - 10 - 12 =
        // 233.4.
        EXPECT_LE(lowest, 255.4 - 10 - 3 * 4) << "page " << k;  // the break comes after the line that reached the limit
        if (k == 0)
            continue;
        const auto* tool = p.Find("Werkzeug A");
        const auto* date = p.Find("5.3.2010 9");
        ASSERT_TRUE(tool && date) << k;
        EXPECT_EQ(tool->x, 20);
        EXPECT_EQ(tool->y, 10);
        EXPECT_EQ(date->y, 10);
        // The later header's date is right-aligned on the right margin: 180.6 - 15 - 20 = 145.6,
        // which rounds to 146.
        EXPECT_EQ(date->x, std::nearbyint(180.6 - 15 - 2 * 10));
        EXPECT_EQ(p.Find(LNG_Main::GetText(1195)), nullptr);
    }
    // Every line drawn once.
    int drawn = 0;
    for (int k = 0; k < pages; ++k)
        for (const auto& o : Page(k).Texts())
            drawn += o.text.startsWith("Zeile") ? 1 : 0;
    // Nothing is lost or repeated at a page break.
    EXPECT_EQ(drawn, 120);
}

TEST_F(PreviewTest, AnUnreadableProtocolShowsItIsIncomplete) {
    // With an unreadable protocol the result says incomplete in red, though no line has state 3.
    input.readable = false;
    Render();
    const auto* result = Page(0).Find(LNG_Main::GetText(1193));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->colour, ProtocolLayout::ColourRed);
}

TEST_F(PreviewTest, PagesArePicturesOfPointEightySixTimesThePaper) {
    App();
    double w = 0, h = 0;
    // 0.86 × 210 = 180.6 and 0.86 × 297 ≈ 255.4, the page size the other tests render onto.
    ProtocolPreview::PageSizeMm(w, h);
    EXPECT_NEAR(w, 0.86 * 210, 0.5);
    EXPECT_NEAR(h, 0.86 * 297, 0.5);
    ImageCanvas page(w, h);
    // Millimetres become twips (×1440/25.4) and 15 twips make one pixel, so about 180.6 mm gives
    // about 683 pixels.
    EXPECT_EQ(page.Image().width(), int(std::lround(w * 1440 / 15 / 25.4)));
}

}  // namespace
