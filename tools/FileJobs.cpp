/*
 * Runs the platform's copies, deletions and renames through OffThread and turns a run that yields
 * no result into FileOperations::Failed. Only copies feed the wait panel's percentage. For each
 * step of a copy, answer may turn two of the platform's refusals into success.
 */
#include "tools/FileJobs.h"

#include "frame/ProgramState.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>

namespace FileJobs {

namespace {

// The percentage shows on the wait panel only when asked for. After the run it is reset to 0 and
// hidden again, whatever the outcome.
template <class T>
std::optional<T> offThread(std::function<T(const OffThread::Reporter&)> work, bool showProgress) {
    ProgressPanel& panel = ProgramState::pnlWait();
    std::function<void(int64_t, int64_t)> onProgress;
    if (showProgress) {
        panel.SetFloodShowPct(true);
        onProgress = [&panel](int64_t done, int64_t total) {
            // Example: done 50 of total 200 gives 25; a total of 0 gives 0, and more done than
            // total stays at 100.
            const int64_t pct = total > 0 ? std::min<int64_t>(100, done * 100 / total) : 0;
            panel.SetFloodPercent(int16_t(pct));
        };
    }
    auto result = OffThread::RunWithProgress<T>(std::move(work), std::move(onProgress));
    if (showProgress) {
        panel.SetFloodPercent(0);
        panel.SetFloodShowPct(false);
    }
    return result;
}

int32_t offThread(std::function<int32_t(const OffThread::Reporter&)> work) {
    // No progress is shown, and a run without a result reads as Failed.
    return offThread<int32_t>(std::move(work), false).value_or(int32_t(FileOperations::Failed));
}

// Our answers to a step the platform would refuse (runs on the copy's thread).
int32_t answer(const FileOperations::CopyStep& step, int32_t result) {
    if (result == FileOperations::SameFile)
        return FileOperations::Ok;
    if (result == FileOperations::NotFound) {
        QString folder, name;
        PathMatch::SplitPattern(PathMatch::NativeSeparators(step.source), folder, name);
        if (PathMatch::HasWildcards(name) && !folder.isEmpty() && QFileInfo(PathMatch::ResolveCase(folder)).isDir())
            return FileOperations::Ok;
    }
    return result;
}

}  // namespace

FileOperations::CopyOutcome CopyAll(const QList<FileOperations::CopyStep>& steps) {
    const auto outcome = offThread<FileOperations::CopyOutcome>(
        [steps](const OffThread::Reporter& report) {
            return FileOperations::CopyAll(
                steps, [report](int64_t done, int64_t total) { report(done, total); },
                [&steps](int step, int32_t result) { return answer(steps[step], result); });
        },
        true);
    if (outcome)
        return *outcome;
    // Without a result, the outcome carries Failed and leaves its other fields at their defaults.
    FileOperations::CopyOutcome failed;
    failed.result = FileOperations::Failed;
    return failed;
}

int32_t Copy(const QString& source, const QString& target) { return CopyAll({{source, target}}).result; }

int32_t Delete(const QString& path) {
    return offThread([path](const OffThread::Reporter&) { return FileOperations::Delete(path); });
}

int32_t Rename(const QString& from, const QString& to) {
    return offThread([from, to](const OffThread::Reporter&) { return FileOperations::Rename(from, to); });
}

}  // namespace FileJobs
