/*
 * Carries a caught failure from a procedure's Proc to the operator and back. Classify turns the
 * exception into a number and description, and OnError appends the protocol to the log under
 * g_logMutex. It then asks the answer provider or the shared ErrorDialog and returns the answer.
 * The file-scope state (waiting reports, call stack, program info, clock, cached system info) is
 * read and written by these functions. Reports from a worker thread skip the waiting list and the
 * dialog; they only append to the log and answer Leave.
 */
#include "frame/ErrPtnr.h"

#include "frame/ErrorDialog.h"
#include "frame/ErrorLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace ErrPtnr {

namespace {

// CallStack drops the oldest entries beyond this, so the 21st entry pushes out the first.
constexpr int kCallStackMax = 20;

// Empty by default, and OnError then asks through AskByDialog; an empty function passed to
// SetAnswerProvider restores that.
AnswerProvider g_provider;
std::function<void()> g_programEnd;
// Empty means the real current time, as Now() shows.
std::function<QDateTime()> g_clock;
// Set once g_systemInfo holds either the uname result or a value from SetSystemInfo; after that
// uname is not called again.
bool g_hasSystemInfo = false;
ErrorLog::SystemInfo g_systemInfo;
// Empty until ProgInfo builds it from the application version or SetProgInfo sets it.
QString g_progInfo;
// Newest first; each entry carries its time of day in front.
QStringList g_callStack;
// Reports that wait for their answer, oldest first.
std::vector<Report> g_waiting;
// The dialog is one window for the whole program, kept between reports.
QPointer<ErrorDialog> g_dialog;
// True while g_dialog is inside exec(). A report arriving in that time, through the dialog's event
// loop, gets a temporary dialog of its own instead of re-entering g_dialog.
bool g_dialogBusy = false;

// Reports from worker threads only write the log; it is appended under this.
std::mutex g_logMutex;

// Without a QCoreApplication there is no main thread to compare with, so every caller counts as
// the UI thread.
bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Place and number decide; the description is not compared, so a text that differs between two
// occurrences still counts as the same failure.
bool SameFailure(const Report& a, const Report& b)
{
    return a.module == b.module && a.procedure == b.procedure && a.statement == b.statement &&
           a.number == b.number;
}

QDateTime Now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

// uname is queried on first use only; a SetSystemInfo call before that prevents the query
// altogether.
const ErrorLog::SystemInfo& System()
{
    if (!g_hasSystemInfo) {
        g_systemInfo = ErrorLog::SystemInfo::FromUname();
        g_hasSystemInfo = true;
    }
    return g_systemInfo;
}

int16_t AskByDialog(const Report& report)
{
    // A QCoreApplication, or a QGuiApplication without widgets, has no dialog to show: the report
    // goes to stderr instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window system to ask through: the procedure leaves.
        std::fprintf(stderr, "KVZ3: %s.%s statement %d: %d (%s)\n", qPrintable(report.module),
                     qPrintable(report.procedure), report.statement, report.number,
                     qPrintable(report.description));
        return Leave;
    }
    // A different failure while the dialog waits gets a window of its own.
    ErrorDialog* dialog = nullptr;
    // The nested dialog lives only for this call; the unique_ptr deletes it after Ask returns.
    std::unique_ptr<ErrorDialog> extra;
    if (!g_dialogBusy) {
        if (!g_dialog) g_dialog = new ErrorDialog();
        dialog = g_dialog;
    } else {
        extra = std::make_unique<ErrorDialog>();
        dialog = extra.get();
    }
    // Only the call that set the flag clears it again, so a nested call returning leaves the outer
    // dialog still marked busy.
    const bool own = !g_dialogBusy;
    g_dialogBusy = true;
    dialog->SetReport(report, ProgInfo());
    const int16_t answer = dialog->Ask();
    if (own) g_dialogBusy = false;
    return answer;
}

}  // namespace

// description_ is declared before what_, so it is initialised first; what_ holds its UTF-8 bytes
// so that what() stays valid as long as the object lives.
Failure::Failure(int32_t number, QString description)
    : number_(number), description_(std::move(description)), what_(description_.toUtf8())
{
}

void Raise(int32_t number, const QString& description) { throw Failure(number, description); }

void Classify(const std::exception_ptr& e, int32_t& number, QString& description)
{
    // Failure comes first because it derives from std::exception and would otherwise fall into the
    // generic branch. For example, a std::out_of_range from vector::at becomes number 9 with its
    // what() text.
    try {
        std::rethrow_exception(e);
    } catch (const Failure& f) {
        number = f.number();
        description = f.description();
    } catch (const std::bad_alloc&) {
        number = ErrOutOfMemory;
        description = QStringLiteral("Out of memory");
    } catch (const std::out_of_range& x) {
        number = ErrSubscript;
        description = QString::fromLocal8Bit(x.what());
    } catch (const std::overflow_error& x) {
        number = ErrOverflow;
        description = QString::fromLocal8Bit(x.what());
    } catch (const std::invalid_argument& x) {
        number = ErrTypeMismatch;
        description = QString::fromLocal8Bit(x.what());
    } catch (const std::filesystem::filesystem_error& x) {
        number = ErrPathAccess;
        description = QString::fromLocal8Bit(x.what());
    } catch (const std::ios_base::failure& x) {
        number = ErrDeviceIO;
        description = QString::fromLocal8Bit(x.what());
    } catch (const std::exception& x) {
        number = ErrInvalidCall;
        description = QString::fromLocal8Bit(x.what());
    } catch (...) {
        number = ErrInvalidCall;
        description = QStringLiteral("Unknown failure");
    }
}

int16_t OnError(const QString& module, const QString& procedure, int32_t statement,
                int32_t number, const QString& description)
{
    // This path neither checks nor adds to g_waiting, and its protocol has an empty call stack.
    if (!OnUiThread()) {
        // No window can be shown from a worker thread: the protocol is kept
        // and the worker's procedure leaves.
        ErrorLog::Entry entry{number, description, module, procedure, statement, Now()};
        std::lock_guard<std::mutex> lock(g_logMutex);
        ErrorLog::Append(ErrorLog::LogPath(),
                         ErrorLog::GetProtocol(ErrorLog::Texts::FromLanguage(), ProgInfo(), entry,
                                               {}, System()));
        return Leave;
    }

    // The hourglass of the failed action must not stay over the dialog.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    const Report report{module, procedure, statement, number, description};
    // A timer that fails again while its first report waits must neither stack
    // up dialogs nor fill the log.
    for (const Report& waiting : g_waiting) {
        // Returns before logging, so the repeated failure leaves no second protocol in the file.
        if (SameFailure(waiting, report)) return Leave;
    }
    // Listed before asking: a timer that fails the same way during the dialog's event loop finds
    // it here.
    g_waiting.push_back(report);

    ErrorLog::Entry entry;
    entry.number = number;
    entry.description = description;
    entry.module = module;
    entry.procedure = procedure;
    entry.statement = statement;
    entry.time = Now();
    // A log that cannot be written must not keep the operator from being asked.
    bool logged = false;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        logged = ErrorLog::Append(ErrorLog::LogPath(),
                                  ErrorLog::GetProtocol(ErrorLog::Texts::FromLanguage(), ProgInfo(),
                                                        entry, g_callStack, System()));
    }
    // A failed append only goes to stderr; the operator is still asked below.
    if (!logged) {
        std::fprintf(stderr, "KVZ3: cannot append to %s\n", qPrintable(ErrorLog::LogPath()));
    }

    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();

    int16_t answer = Leave;
    if (g_provider) {
        answer = g_provider(report);
    } else {
        answer = AskByDialog(report);
    }

    // Removes this report's entry. The check above keeps equal reports from being listed twice, so
    // the first match from the end is this one.
    for (auto it = g_waiting.end(); it != g_waiting.begin();) {
        --it;
        if (SameFailure(*it, report)) {
            g_waiting.erase(it);
            break;
        }
    }

    // ProgramEnd is expected not to return; if an installed hook does return, the caller still
    // gets End.
    if (answer == End) ProgramEnd();
    return answer;
}

// Classification runs on the stored exception_ptr, after Step has left its catch block.
int16_t Proc::Handle(const std::exception_ptr& failure)
{
    int32_t number = 0;
    QString description;
    Classify(failure, number, description);
    return OnError(module_, procedure_, statement_, number, description);
}

void SetAnswerProvider(AnswerProvider provider) { g_provider = std::move(provider); }

void SetProgramEnd(std::function<void()> end) { g_programEnd = std::move(end); }

// An installed hook takes over entirely. Otherwise all windows are closed, every C stream is
// flushed and the process exits with success.
void ProgramEnd()
{
    if (g_programEnd) {
        g_programEnd();
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::closeAllWindows();
    std::fflush(nullptr);
    std::exit(EXIT_SUCCESS);
}

void SetClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

void SetSystemInfo(const ErrorLog::SystemInfo& info)
{
    g_systemInfo = info;
    g_hasSystemInfo = true;
}

void SetProgInfo(const QString& line) { g_progInfo = line; }

// For example, version "3.4" gives the parts 3 and 4 and a missing revision of 0; a part that is
// not a number also becomes 0 through toInt.
QString ProgInfo()
{
    if (g_progInfo.isEmpty()) {
        const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
        auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
        g_progInfo = ErrorLog::ProgInfoLine(part(0), part(1), part(2));
    }
    return g_progInfo;
}

// Also rewrites the caller's string with its time prefix. While a report waits, the entry is left
// unchanged and not recorded.
void CallStack(QString& entry)
{
    if (IsShowing()) return;
    entry = Now().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + entry;
    g_callStack.prepend(entry);
    while (g_callStack.size() > kCallStackMax) g_callStack.removeLast();
}

QStringList CallStackEntries() { return g_callStack; }

void ClearCallStack() { g_callStack.clear(); }

// True from the moment OnError lists a report until its answer comes back, nested reports
// included.
bool IsShowing() { return !g_waiting.empty(); }

}  // namespace ErrPtnr
