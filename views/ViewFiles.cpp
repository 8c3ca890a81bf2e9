#include "views/ViewFiles.h"

#include "frame/LNG_Main.h"
#include "platform/Dateisystem.h"
#include "views/ViewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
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

bool SwapMainView(const QString& folder, const QString& number, QString& failure) {
    if (!ViewFile::IsViewNumber(number) || number == QStringLiteral("000")) {
        failure = QStringLiteral("BILD%1: no other view").arg(number.left(20));
        return false;
    }
    const QString bmp000 = Existing(folder, QStringLiteral("BILD000.BMP"));
    const QString ini000 = Existing(folder, QStringLiteral("BILD000.INI"));
    const QString bmpN = Existing(folder, QStringLiteral("BILD") + number + QStringLiteral(".BMP"));
    const QString iniN = Existing(folder, QStringLiteral("BILD") + number + QStringLiteral(".INI"));
    const struct {
        const QString& path;
        const char* name;
    } sources[] = {{bmp000, "BILD000.BMP"}, {ini000, "BILD000.INI"}, {bmpN, "BMP"}, {iniN, "INI"}};
    for (const auto& s : sources) {
        if (s.path.isEmpty()) {
            const QString name = QLatin1String(s.name).startsWith(QLatin1String("BILD"))
                                     ? QLatin1String(s.name)
                                     : QStringLiteral("BILD") + number + QLatin1Char('.') + QLatin1String(s.name);
            failure = QStringLiteral("File not found: %1%2").arg(folder, name);
            return false;
        }
    }
    const QString tmpBmp = folder + QStringLiteral("BILD---.BMP"), tmpIni = folder + QStringLiteral("BILD---.INI");
    for (const char* ext : {".BMP", ".INI"}) {
        const QString left = Existing(folder, QStringLiteral("BILD---") + QLatin1String(ext));
        if (!left.isEmpty()) {
            failure = QStringLiteral("%1 is left from an earlier exchange").arg(left);
            return false;
        }
    }
    const struct {
        QString from, to;
    } steps[] = {
        {bmp000, tmpBmp},
        {ini000, tmpIni},
        {bmpN, folder + QStringLiteral("BILD000.BMP")},
        {iniN, folder + QStringLiteral("BILD000.INI")},
        {tmpBmp, folder + QStringLiteral("BILD") + number + QStringLiteral(".BMP")},
        {tmpIni, folder + QStringLiteral("BILD") + number + QStringLiteral(".INI")},
    };
    for (int i = 0; i < 6; ++i) {
        QString error;
        if (RenameNoReplace(steps[i].from, steps[i].to, &error))
            continue;
        failure = error;
        for (int j = i - 1; j >= 0; --j) {
            QString undo;
            if (!RenameNoReplace(steps[j].to, steps[j].from, &undo))
                failure += QStringLiteral("\r\n") + undo;
        }
        return false;
    }
    return true;
}

QString SwapFailedText(const QString& failure) {
    const QString head = LNG_Main::LngId() == 2 ? QStringLiteral("The main view was not changed.")
                                                : QStringLiteral("Die Hauptansicht wurde nicht gewechselt.");
    return head + QStringLiteral("\r\n") + failure;
}

}  // namespace ViewFiles
