#pragma once

#include "frame/ErrorLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

// The one path of unexpected failures (see docs/ARCHITECTURE.md): a failing
// statement throws, the procedure's ErrPtnr::Proc reports it through OnError,
// which logs it to KVZ3.ERR, asks the operator and returns how to go on.
namespace ErrPtnr {

enum Answer : int16_t { Repeat = 0, Continue = 1, Leave = 2, End = 3 };

// Failure numbers used for the program's own failures and for the standard
// exceptions that reach a handler.
enum ErrNumber : int32_t {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrSubscript = 9,
    ErrDivisionByZero = 11,
    ErrTypeMismatch = 13,
    ErrFileNotFound = 53,
    ErrDeviceIO = 57,
    ErrPathAccess = 75,
};

class Failure : public std::exception {
public:
    Failure(int32_t number, QString description);
    int32_t number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    int32_t number_;
    QString description_;
    QByteArray what_;
};

[[noreturn]] void Raise(int32_t number, const QString& description);

// Number and description of a caught exception.
void Classify(const std::exception_ptr& e, int32_t& number, QString& description);

struct Report {
    QString module;
    QString procedure;
    int32_t statement = 0;
    int32_t number = 0;
    QString description;
};

// Appends the protocol to KVZ3.ERR, then asks (dialog or answer provider).
// Answer 3 runs ProgramEnd() before returning. While a report waits for its
// answer, the same failure reported again answers 2 at once, unlogged.
int16_t OnError(const QString& module, const QString& procedure, int32_t statement,
                int32_t number, const QString& description);

// The failure handler of one procedure.
class Proc {
public:
    Proc(QString module, QString procedure)
        : module_(std::move(module)), procedure_(std::move(procedure)) {}

    // Runs one numbered statement. True: go on with the next statement.
    // False: leave the procedure with its result so far.
    template <class F>
    bool Step(int32_t statement, F&& body)
    {
        for (;;) {
            statement_ = statement;
            std::exception_ptr failure;
            try {
                body();
                return true;
            } catch (...) {
                failure = std::current_exception();
            }
            // Asked outside the catch block: the dialog runs an event loop.
            switch (Handle(failure)) {
            case Repeat: continue;
            case Continue: return true;
            default: return false;
            }
        }
    }

    // The last statement that started; 0 before the first.
    int32_t statement() const { return statement_; }
    const QString& module() const { return module_; }
    const QString& procedure() const { return procedure_; }

private:
    int16_t Handle(const std::exception_ptr& failure);

    QString module_;
    QString procedure_;
    int32_t statement_ = 0;
};

// ---- hooks -----------------------------------------------------------------

// Answers in place of the dialog (headless tests); an empty function puts the
// dialog back.
using AnswerProvider = std::function<int16_t(const Report&)>;
void SetAnswerProvider(AnswerProvider provider);

// The orderly end. The installed function is expected never to return; the
// default closes every window and ends the process.
void SetProgramEnd(std::function<void()> end);
void ProgramEnd();

void SetClock(std::function<QDateTime()> clock);
void SetSystemInfo(const ErrorLog::SystemInfo& info);

// The program-info line; by default built from the application version.
void SetProgInfo(const QString& line);
QString ProgInfo();

// Adds "hh:mm:ss entry" at the top of the call stack (at most 20, newest
// first); ignored while a report waits. The entry comes back with the time.
void CallStack(QString& entry);
QStringList CallStackEntries();
void ClearCallStack();

// True while a report waits for its answer.
bool IsShowing();

}  // namespace ErrPtnr
