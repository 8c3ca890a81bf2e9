// The failure pattern: how the four answers are carried out by a procedure.

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The provider records each report and hands out answers_ in order, answering Leave once the queue
// is empty; the program end only counts.
class PatternTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Functions::SetWorkDir(dir_.path());
        LNG_Main::SetLngId(1);
        ErrPtnr::SetProgramEnd([this] { ++ended_; });
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports_.push_back(r);
            const int16_t a = answers_.empty() ? int16_t(ErrPtnr::Leave) : answers_.front();
            if (!answers_.empty()) answers_.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        ErrPtnr::SetAnswerProvider({});
        ErrPtnr::SetProgramEnd({});
    }

    // A procedure of three numbered statements; statement 2 fails while
    // failures_ is positive. Returns its result so far (the neutral 0 before
    // statement 3 sets it).
    int Procedure()
    {
        // Step(n, statement) runs the statement and, when it fails, reports it as statement n.
        // Repeat runs the statement again, and Continue returns true without the rest of the
        // statement. Leave, End and unknown answers return false, so the caller returns the result
        // it has so far.
        ErrPtnr::Proc ep("Demo", "Procedure");
        int result = 0;
        if (!ep.Step(1, [&] { trace_.push_back(1); })) return result;
        if (!ep.Step(2, [&] {
                trace_.push_back(2);
                if (failures_ > 0) {
                    --failures_;
                    // Raise does not return into the statement, so 22 is traced only by a pass
                    // without failure.
                    ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, "File not found");
                }
                trace_.push_back(22);  // the rest of the failing statement
            }))
            return result;
        if (!ep.Step(3, [&] {
                trace_.push_back(3);
                result = 42;
            }))
            return result;
        return result;
    }

    QTemporaryDir dir_;
    std::deque<int16_t> answers_;
    std::vector<ErrPtnr::Report> reports_;
    std::vector<int> trace_;
    int failures_ = 0;
    int ended_ = 0;
};

TEST_F(PatternTest, AnswersAreCarriedOut)
{
    struct Case {
        const char* name;
        std::vector<int16_t> answers;
        int failures;
        std::vector<int> trace;
        int result;
        int ended;
    };
    // For example, "repeat twice" makes statement 2 fail twice and get Repeat twice, so it runs
    // three times and traces {1, 2, 2, 2, 22, 3}. The answers 7 and -1 act like Leave, and End
    // also runs the program end once.
    const Case cases[] = {
        {"no failure", {}, 0, {1, 2, 22, 3}, 42, 0},
        {"repeat runs the statement again", {ErrPtnr::Repeat}, 1, {1, 2, 2, 22, 3}, 42, 0},
        {"repeat twice", {ErrPtnr::Repeat, ErrPtnr::Repeat}, 2, {1, 2, 2, 2, 22, 3}, 42, 0},
        {"continue goes on with the next statement", {ErrPtnr::Continue}, 1, {1, 2, 3}, 42, 0},
        {"leave returns the neutral result", {ErrPtnr::Leave}, 1, {1, 2}, 0, 0},
        {"end runs the orderly end", {ErrPtnr::End}, 1, {1, 2}, 0, 1},
        {"an unknown answer leaves", {int16_t(7)}, 1, {1, 2}, 0, 0},
        {"a negative answer leaves", {int16_t(-1)}, 1, {1, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers_.assign(c.answers.begin(), c.answers.end());
        failures_ = c.failures;
        trace_.clear();
        reports_.clear();
        ended_ = 0;
        EXPECT_EQ(Procedure(), c.result);
        EXPECT_EQ(trace_, c.trace);
        EXPECT_EQ(ended_, c.ended);
        // One report per answer consumed; without failures there is none.
        EXPECT_EQ(int(reports_.size()), c.failures > 0 ? int(c.answers.size()) : 0);
        for (const ErrPtnr::Report& r : reports_) {
            EXPECT_EQ(r.module, "Demo");
            EXPECT_EQ(r.procedure, "Procedure");
            EXPECT_EQ(r.statement, 2);
            EXPECT_EQ(r.number, ErrPtnr::ErrFileNotFound);
            EXPECT_EQ(r.description, "File not found");
        }
    }
}

// An out_of_range from vector::at in a callee without its own Proc is reported against the
// caller's statement 4 as ErrSubscript. Continue makes Step return true and leaves got untouched.
TEST_F(PatternTest, FailureOfACalleeWithoutHandlerReachesTheCallersStatement)
{
    auto accessor = [](const std::vector<int>& v, size_t i) { return v.at(i); };
    ErrPtnr::Proc ep("Demo", "Caller");
    const std::vector<int> values{1, 2};
    int got = -1;
    answers_ = {ErrPtnr::Continue};
    EXPECT_TRUE(ep.Step(4, [&] { got = accessor(values, 5); }));
    EXPECT_EQ(got, -1);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].statement, 4);
    EXPECT_EQ(reports_[0].number, ErrPtnr::ErrSubscript);
    EXPECT_EQ(reports_[0].procedure, "Caller");
}

// The inner Proc takes its own failure; Leave returns its neutral 0, so the outer Step sees no
// failure, and the only report names Inner.
TEST_F(PatternTest, InnerProcedureHandlesItsOwnFailure)
{
    auto inner = [&] {
        ErrPtnr::Proc ep("Demo", "Inner");
        int r = 0;
        if (!ep.Step(1, [&] { ErrPtnr::Raise(5, "inner"); })) return r;
        r = 1;
        return r;
    };
    ErrPtnr::Proc outer("Demo", "Outer");
    int got = -1;
    answers_ = {ErrPtnr::Leave};
    EXPECT_TRUE(outer.Step(1, [&] { got = inner(); }));
    EXPECT_EQ(got, 0);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].procedure, "Inner");
}

// ErrPtnr::Failure keeps its own number and the standard exceptions map to fixed numbers; any
// other exception, even a thrown int, becomes ErrInvalidCall. Every case gets a non-empty
// description.
TEST(Classify, StandardExceptionsGetTheirNumbers)
{
    struct Case {
        std::exception_ptr e;
        int32_t number;
    };
    const Case cases[] = {
        {std::make_exception_ptr(ErrPtnr::Failure(457, "key")), 457},
        {std::make_exception_ptr(std::out_of_range("range")), ErrPtnr::ErrSubscript},
        {std::make_exception_ptr(std::overflow_error("big")), ErrPtnr::ErrOverflow},
        {std::make_exception_ptr(std::invalid_argument("abc")), ErrPtnr::ErrTypeMismatch},
        {std::make_exception_ptr(std::bad_alloc()), ErrPtnr::ErrOutOfMemory},
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "fs", std::make_error_code(std::errc::permission_denied))),
         ErrPtnr::ErrPathAccess},
        {std::make_exception_ptr(std::runtime_error("other")), ErrPtnr::ErrInvalidCall},
        {std::make_exception_ptr(17), ErrPtnr::ErrInvalidCall},
    };
    for (const Case& c : cases) {
        int32_t number = 0;
        QString description;
        ErrPtnr::Classify(c.e, number, description);
        EXPECT_EQ(number, c.number);
        EXPECT_FALSE(description.isEmpty());
    }
}

// While a report waits, the same module and procedure get Leave without being asked, but a
// different procedure is asked and answers Repeat.
TEST_F(PatternTest, SameFailureWhileWaitingAnswersLeaveWithoutSecondReport)
{
    int nestedSame = -1;
    int nestedOther = -1;
    ErrPtnr::SetAnswerProvider([&](const ErrPtnr::Report& r) {
        reports_.push_back(r);
        if (r.procedure == "Tick") {
            // A timer fails again and another one fails differently while
            // the first report waits.
            nestedSame = ErrPtnr::OnError("Main", "Tick", 3, 11, "Division by zero");
            nestedOther = ErrPtnr::OnError("Main", "Other", 3, 11, "Division by zero");
            return int16_t(ErrPtnr::Continue);
        }
        return int16_t(ErrPtnr::Repeat);
    });
    EXPECT_TRUE(ErrPtnr::IsShowing() == false);
    EXPECT_EQ(ErrPtnr::OnError("Main", "Tick", 3, 11, "Division by zero"), ErrPtnr::Continue);
    EXPECT_EQ(nestedSame, ErrPtnr::Leave);
    EXPECT_EQ(nestedOther, ErrPtnr::Repeat);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1].procedure, "Other");
    EXPECT_FALSE(ErrPtnr::IsShowing());

    QFile log(dir_.filePath("KVZ3.ERR"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Two protocols, Tick and Other; the nested repeat of Tick wrote none.
    EXPECT_EQ(log.readAll().count("F E H L E R P R O T O K O L L"), 2);

    // Once answered, the same failure is reported again.
    reports_.clear();
    ErrPtnr::SetAnswerProvider([&](const ErrPtnr::Report& r) {
        reports_.push_back(r);
        return int16_t(ErrPtnr::Leave);
    });
    ErrPtnr::OnError("Main", "Tick", 3, 11, "Division by zero");
    EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(PatternTest, WorkerThreadReportIsLoggedAndLeavesWithoutAsking)
{
    static int argc = 1;
    static char arg0[] = "frame_errptnr_test";
    static char* argv[] = {arg0, nullptr};
    // Static, so the application object is made once and kept for the whole process.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    int answer = -1;
    std::thread worker([&] {
        ErrPtnr::Proc ep("Dateisystem", "CopyWorker");
        int copied = 0;
        // On the worker thread the failure is logged but not asked; Step returns false, as for
        // Leave.
        if (!ep.Step(3, [&] { ErrPtnr::Raise(ErrPtnr::ErrPathAccess, "Permission denied"); })) {
            answer = copied;
            return;
        }
        answer = 1;
    });
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(reports_.empty());
    QFile log(dir_.filePath("KVZ3.ERR"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("CopyWorker"));
}

TEST(ProgramEnd, DefaultEndsTheProcess)
{
    ErrPtnr::SetProgramEnd({});
    // EXPECT_EXIT runs the call in a child process, where the default end must exit with code 0.
    EXPECT_EXIT(ErrPtnr::ProgramEnd(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
