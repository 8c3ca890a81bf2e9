#include "views/ViewFiles.h"

#include "frame/AtomicFile.h"
#include "frame/LNG_Main.h"
#include "platform/Dateisystem.h"
#include "views/ViewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ViewFiles {

QStringList ListViews(const QString& folder) {
    if (folder.isEmpty())
        return {};
    QStringList views;
    for (const QString& path : Dateisystem::AllFiles(folder + QStringLiteral("*.ini"), nullptr, true)) {
        if (ViewFile::IsViewDescriptionName(path, Qt::CaseSensitive))
            views << path;
    }
    // The order of the original file system: by name.
    std::sort(views.begin(), views.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return views;
}

namespace {

struct Grid {
    int n = 0;
    int w = 0, h = 0, gapX = 0, gapY = 0;
};

Grid gridOf(int count, QSize overview) {
    Grid g;
    g.n = int(std::sqrt(double(count)));
    const int cellW = overview.width() / (g.n + 1);
    const int cellH = overview.height() / (g.n + 1);
    g.gapX = int(std::nearbyint(cellW * 0.1));
    g.gapY = int(std::nearbyint(cellH * 0.1));
    g.w = cellW - g.gapX;
    g.h = cellH - g.gapY;
    return g;
}

}  // namespace

std::vector<QRect> Arrange(int count, QSize overview) {
    std::vector<QRect> cells;
    if (count <= 0)
        return cells;
    const Grid g = gridOf(count, overview);
    for (int row = 0; row <= g.n && int(cells.size()) < count; ++row) {
        for (int col = 0; col <= g.n && int(cells.size()) < count; ++col)
            cells.emplace_back(g.gapX / 2 + (g.w + g.gapX) * col, g.gapY / 2 + (g.h + g.gapY) * row, g.w, g.h);
    }
    return cells;
}

QSize ThumbnailSize(int count, QSize overview) {
    if (count <= 0)
        return {};
    const Grid g = gridOf(count, overview);
    return QSize(std::max(g.w, 1), std::max(g.h, 1));
}

QImage DecodeScaled(const QString& path, QSize size) {
    QImageReader reader(path);
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    return reader.read();
}

QString Existing(const QString& folder, const QString& name) {
    const QString exact = folder + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + e;
    return {};
}

bool DeleteView(const QString& folder, const QString& number, QString& failure) {
    if (!ViewFile::IsViewNumber(number)) {
        failure = QStringLiteral("BILD%1: no view number").arg(number.left(20));
        return false;
    }
    bool any = false;
    for (const char* ext : {".INI", ".BMP"}) {
        const QString file = Existing(folder, QStringLiteral("BILD") + number + QLatin1String(ext));
        if (file.isEmpty())
            continue;
        any = true;
        QFile f(file);
        if (!f.remove()) {
            failure = QStringLiteral("%1: %2").arg(file, f.errorString());
            return false;
        }
    }
    if (!any)
        failure = QStringLiteral("File not found: %1BILD%2.INI, %1BILD%2.BMP").arg(folder, number);
    return any;
}

bool RenameNoReplace(const QString& from, const QString& to, QString* error) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a hard link never replaces either.
        rc = ::link(f.constData(), t.constData());
        if (rc == 0) {
            rc = ::unlink(f.constData());
            if (rc != 0) {
                const int e = errno;
                ::unlink(t.constData());
                errno = e;
            }
        } else if (errno == EPERM || errno == EOPNOTSUPP) {
            // No hard links either (FAT): look first, then rename.
            if (QFileInfo::exists(to)) {
                errno = EEXIST;
                rc = -1;
            } else {
                rc = ::rename(f.constData(), t.constData());
            }
        }
    }
    if (rc != 0 && error)
        *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return rc == 0;
}

namespace {

// The exchange of the main view is six renames through BILD---. Before the
// first one a marker names the other view; it goes when the last one is
// done. A marker found later (the station was killed or lost power between
// two renames) tells which renames were made, and they are undone.
const QString kMarker = QStringLiteral("BILD---.XCH");

struct Step {
    QString from, to;
};

std::array<Step, 6> swapSteps(const QString& number) {
    const QString bmp = QStringLiteral("BILD") + number + QStringLiteral(".BMP");
    const QString ini = QStringLiteral("BILD") + number + QStringLiteral(".INI");
    return {{{QStringLiteral("BILD000.BMP"), QStringLiteral("BILD---.BMP")},
             {QStringLiteral("BILD000.INI"), QStringLiteral("BILD---.INI")},
             {bmp, QStringLiteral("BILD000.BMP")},
             {ini, QStringLiteral("BILD000.INI")},
             {QStringLiteral("BILD---.BMP"), bmp},
             {QStringLiteral("BILD---.INI"), ini}}};
}

std::function<void(int)> g_stepHook;

// The names an exchange moves, as the folder holds them now.
QStringList presentNames(const QString& folder, const std::array<Step, 6>& steps) {
    QStringList present;
    for (const Step& s : steps)
        if (!Existing(folder, s.from).isEmpty() && !present.contains(s.from))
            present << s.from;
    present.sort();
    return present;
}

// Which of the six renames are done, from the names on the disk; -1 when the
// folder fits no step (files removed by hand). All four names and no
// BILD--- is "none done": after the sixth rename the marker may still be
// there, and then the exchange is complete anyway.
int stepsDone(const QString& folder, const std::array<Step, 6>& steps) {
    const QStringList present = presentNames(folder, steps);
    QStringList expected = {steps[0].from, steps[1].from, steps[2].from, steps[3].from};
    for (int done = 0; done < 6; ++done) {
        QStringList sorted = expected;
        sorted.sort();
        if (sorted == present)
            return done;
        expected.removeOne(steps[size_t(done)].from);
        expected << steps[size_t(done)].to;
    }
    return -1;
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

bool removeMarker(const QString& folder, QString& failure) {
    const QString marker = Existing(folder, kMarker);
    if (marker.isEmpty())
        return true;
    if (::unlink(QFile::encodeName(marker).constData()) != 0) {
        failure = QStringLiteral("%1: %2").arg(marker, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    syncFolder(folder);
    return true;
}

struct Rename {
    QString from;  // path
    QString to;    // name in the folder
};

// Undoes renames, the last first, then removes the marker. False with the
// reason when one cannot be undone; the marker then stays for the next
// attempt.
bool undo(const QString& folder, const std::vector<Rename>& done, QString& failure) {
    for (auto r = done.rbegin(); r != done.rend(); ++r) {
        QString error;
        const QString source = Existing(folder, r->to);
        if (source.isEmpty() || !RenameNoReplace(source, r->from, &error)) {
            failure += (failure.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                       (source.isEmpty() ? QStringLiteral("File not found: %1%2").arg(folder, r->to) : error);
            return false;
        }
    }
    return removeMarker(folder, failure);
}

}  // namespace

void SetSwapStepHook(std::function<void(int)> hook) { g_stepHook = std::move(hook); }

bool RecoverSwap(const QString& folder, QString& failure) {
    if (folder.isEmpty())
        return true;
    const QString marker = Existing(folder, kMarker);
    if (marker.isEmpty())
        return true;
    QFile f(marker);
    const QString number = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.read(16)).trimmed() : QString();
    if (!ViewFile::IsViewNumber(number) || number == QStringLiteral("000")) {
        failure = QStringLiteral("%1: no view number").arg(marker);
        return false;
    }
    const std::array<Step, 6> steps = swapSteps(number);
    const int done = stepsDone(folder, steps);
    if (done < 0) {
        failure = QStringLiteral("%1: the files of an interrupted exchange with view %2 are not all there (%3)")
                      .arg(marker, number, presentNames(folder, steps).join(QStringLiteral(", ")));
        return false;
    }
    // Undone in the names the steps give; the spellings a file had before
    // are not known after a kill.
    std::vector<Rename> renames;
    for (int j = 0; j < done; ++j)
        renames.push_back({folder + steps[size_t(j)].from, steps[size_t(j)].to});
    return undo(folder, renames, failure);
}

bool SwapMainView(const QString& folder, const QString& number, QString& failure) {
    if (!ViewFile::IsViewNumber(number) || number == QStringLiteral("000")) {
        failure = QStringLiteral("BILD%1: no other view").arg(number.left(20));
        return false;
    }
    if (!RecoverSwap(folder, failure))
        return false;
    const std::array<Step, 6> steps = swapSteps(number);
    for (int i = 0; i < 4; ++i) {
        if (Existing(folder, steps[size_t(i)].from).isEmpty()) {
            failure = QStringLiteral("File not found: %1%2").arg(folder, steps[size_t(i)].from);
            return false;
        }
    }
    for (const char* ext : {".BMP", ".INI"}) {
        const QString left = Existing(folder, QStringLiteral("BILD---") + QLatin1String(ext));
        if (!left.isEmpty()) {
            failure = QStringLiteral("%1 is left from an earlier exchange").arg(left);
            return false;
        }
    }
    if (!AtomicFile::Write(folder + kMarker, number.toLatin1() + "\r\n", &failure))
        return false;
    std::vector<Rename> done;
    for (int i = 0; i < 6; ++i) {
        QString error;
        const QString from = Existing(folder, steps[size_t(i)].from);
        const QString to = folder + steps[size_t(i)].to;
        if (from.isEmpty() || !RenameNoReplace(from, to, &error)) {
            failure = from.isEmpty() ? QStringLiteral("File not found: %1%2").arg(folder, steps[size_t(i)].from) : error;
            undo(folder, done, failure);
            return false;
        }
        done.push_back({from, steps[size_t(i)].to});
        if (g_stepHook)
            g_stepHook(i + 1);
    }
    // The exchange is complete. A marker that cannot go finds all four
    // files in their places next time, and only goes then.
    syncFolder(folder);
    QString ignored;
    removeMarker(folder, ignored);
    return true;
}

QString SwapFailedText(const QString& failure) {
    const QString head = LNG_Main::LngId() == 2 ? QStringLiteral("The main view was not changed.")
                                                : QStringLiteral("Die Hauptansicht wurde nicht gewechselt.");
    return head + QStringLiteral("\r\n") + failure;
}

QString RecoverFailedText(const QString& failure) {
    const QString head = LNG_Main::LngId() == 2 ? QStringLiteral("An interrupted change of the main view could not be undone.")
                                                : QStringLiteral("Ein unterbrochener Wechsel der Hauptansicht konnte nicht rückgängig gemacht werden.");
    return head + QStringLiteral("\r\n") + failure;
}

}  // namespace ViewFiles
