#include "tools/FileJobs.h"

#include "frame/ProgramState.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace FileJobs {

namespace {

int32_t offThread(std::function<int32_t(const OffThread::Reporter&)> work, bool showProgress) {
    ProgressPanel& panel = ProgramState::pnlWait();
    std::function<void(int64_t, int64_t)> onProgress;
    if (showProgress) {
        panel.SetFloodShowPct(true);
        onProgress = [&panel](int64_t done, int64_t total) {
            const int64_t pct = total > 0 ? std::min<int64_t>(100, done * 100 / total) : 0;
            panel.SetFloodPercent(int16_t(pct));
        };
    }
    const auto result = OffThread::RunWithProgress<int32_t>(std::move(work), std::move(onProgress));
    if (showProgress) {
        panel.SetFloodPercent(0);
        panel.SetFloodShowPct(false);
    }
    return result.value_or(int32_t(FileOperations::Failed));
}

}  // namespace

int32_t Copy(const QString& source, const QString& target) {
    const int32_t r = offThread(
        [source, target](const OffThread::Reporter& report) {
            return FileOperations::Copy(source, target, [report](int64_t done, int64_t total) { report(done, total); });
        },
        true);
    if (r == FileOperations::SameFile)
        return FileOperations::Ok;
    if (r == FileOperations::NotFound) {
        QString folder, name;
        PathMatch::SplitPattern(PathMatch::NativeSeparators(source), folder, name);
        if (PathMatch::HasWildcards(name) && !folder.isEmpty() && QFileInfo(PathMatch::ResolveCase(folder)).isDir())
            return FileOperations::Ok;
    }
    return r;
}

int32_t Delete(const QString& path) {
    return offThread([path](const OffThread::Reporter&) { return FileOperations::Delete(path); }, false);
}

int32_t Rename(const QString& from, const QString& to) {
    return offThread([from, to](const OffThread::Reporter&) { return FileOperations::Rename(from, to); }, false);
}

}  // namespace FileJobs
