/*
 * Backs the window that imports tools from a data source. Form_Load finds volume roots with a
 * sub-folder matching "TOO*.", and selecting a source lists its tools through List1_Click.
 * cmdImport_Click imports the checked tools into the work directory's TOOLS folder: ImportTool
 * converts a tool that has a TOOL.CFG, and FileJobs copies the others whole. Listings and reads
 * run through OffThread with five single time-outs, so a hanging drive yields an empty list or a
 * reported failure. Each procedure runs its steps through ErrPtnr::Proc and ends when a Step
 * returns false.
 */
#include "tools/OldToolImport.h"

#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"
#include "platform/SafePath.h"
#include "platform/Volumes.h"
#include "tools/Drives.h"
#include "tools/FileJobs.h"
#include "tools/OldToolReader.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The module name under which every step and report of this file reaches ErrPtnr.
const QString kModule = QStringLiteral("frmImportTool");

// Longer questions (a whole source) may take a few single time-outs.
int listingTimeOut() { return Drives::TimeOut() * 5; }

QString withSlash(const QString& p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); }

// Entries of the folder whose names match the pattern, in listing order:
// its sub-folders, or its files.
QStringList matching(const QString& folder, const QString& pattern, bool folders) {
    QStringList out;
    // The folder is resolved to its on-disk spelling, and a path that is not a folder gives an
    // empty list.
    const QString dir = PathMatch::ResolveCase(folder);
    if (!QFileInfo(dir).isDir())
        return out;
    for (const QString& e : PathMatch::RawEntries(dir)) {
        if (e.startsWith(QLatin1Char('.')) || !PathMatch::WildcardMatch(pattern, e))
            continue;
        const QFileInfo info(withSlash(dir) + e);
        if (folders ? info.isDir() : info.isFile())
            out << e;
    }
    return out;
}

QStringList foldersMatching(const QString& folder, const QString& pattern) { return matching(folder, pattern, true); }
QStringList filesMatching(const QString& folder, const QString& pattern) { return matching(folder, pattern, false); }

std::optional<QByteArray> readWhole(const QString& path, qsizetype cap) {
    QFile f(PathMatch::ResolveCase(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file larger than cap is refused before it is read. Reading cap + 1 bytes also catches a
    // file that grew after the size check: with a cap of 4 MiB, exactly 4 MiB is accepted and one
    // byte more is refused.
    if (f.size() > cap)
        return std::nullopt;
    QByteArray data = f.read(cap + 1);
    if (data.size() > cap)
        return std::nullopt;
    return data;
}

// The tool's name of a TOOL.CFG; empty when there is none or no file.
QString configName(const QString& cfg) {
    const auto text = readWhole(cfg, OldToolImport::MaxConfigBytes);
    // A TOOL.CFG that cannot be read or is too big gives an empty name, as does one without NAME
    // in [main_form].
    return text ? OldTool::ParseConfig(*text).name : QString();
}

std::optional<QByteArray> readOffThread(const QString& path, qsizetype cap) {
    auto r = OffThread::Run<std::optional<QByteArray>>([path, cap] { return readWhole(path, cap); }, listingTimeOut());
    // Gives nothing both when the run yields no result and when readWhole refuses the file.
    return r ? *r : std::nullopt;
}

// A value for a view description: one line without control characters.
QString iniValue(const QByteArray& raw) {
    // Example: "Main\r\n" becomes "Main", and a tab inside the value becomes a space.
    QString s = Cp1252::decode(raw);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return s.trimmed();
}

// Zero-padded to at least three digits: 7 gives "007" and 270 gives "270".
QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// A failure the operator hears of; the import goes on with the next piece.
void report(const QString& procedure, int32_t statement, const QString& description) {
    ErrPtnr::OnError(kModule, procedure, statement, 321, description);
}

}  // namespace

void OldToolImport::Form_Load() {
    sources_.clear();
    tools_.clear();
    configPaths_.clear();
    selectedSource_ = selectedTool_ = -1;
    buttonsEnabled_ = true;
    // A drive that is not ready simply yields nothing.
    const auto roots = OffThread::Run<QStringList>([] {
        QStringList out;
        for (const Volume& v : Volumes::List())
            out << v.root;
        return out;
    }, listingTimeOut());
    if (roots) {
        // Passed as tools folders, the roots get their sub-folders back. A root whose drive did
        // not answer gets nothing and is left out.
        const auto names = Drives::ToolNames(*roots);
        for (qsizetype i = 0; i < roots->size(); ++i) {
            if (!names[i])
                continue;
            for (const QString& n : *names[i]) {
                // One sub-folder matching "TOO*." makes the root a source, and the break adds each
                // root only once.
                if (PathMatch::WildcardMatch(QStringLiteral("TOO*."), n)) {
                    sources_ << withSlash((*roots)[i]);
                    break;
                }
            }
        }
    }
    emit changed();
    if (!sources_.isEmpty())
        SelectSource(int(sources_.size()) - 1);
}

void OldToolImport::SelectSource(int index) {
    if (index < 0 || index >= sources_.size())
        return;
    selectedSource_ = index;
    List1_Click();
}

void OldToolImport::SelectTool(int index) {
    if (index >= -1 && index < tools_.size()) {
        selectedTool_ = index;
        emit changed();
    }
}

void OldToolImport::SetChecked(int index, bool checked) {
    if (index >= 0 && index < tools_.size()) {
        tools_[index].checked = checked;
        emit changed();
    }
}

void OldToolImport::List1_Click() {
    // Step 1 empties the tools first, so a failed or timed-out listing leaves an empty list
    // instead of the previous source's tools.
    ErrPtnr::Proc ep(kModule, QStringLiteral("List1_Click"));
    if (!ep.Step(1, [&] {
            tools_.clear();
            configPaths_.clear();
            selectedTool_ = -1;
        }))
        return;
    if (selectedSource_ < 0)
        return;
    const QString source = sources_[selectedSource_];
    struct Found {
        QString text;
        QString cfg;  // empty: a tool of the current layout
    };
    std::optional<QList<Found>> found;
    if (!ep.Step(2, [&] {
            // Lists first each TOO* folder whose TOOL.CFG names a tool, skipping the rest. Then it
            // lists each folder of TOOLS, named by its TOOL.CFG when that names a tool, else by
            // the folder's own name with no cfg.
            found = OffThread::Run<QList<Found>>([source] {
                QList<Found> out;
                for (const QString& e : foldersMatching(source, QStringLiteral("TOO*."))) {
                    const QString cfg = source + e + QStringLiteral("/TOOL.CFG");
                    const QString name = configName(cfg);
                    if (!name.isEmpty())
                        out << Found{name, cfg};
                }
                const QString tools = PathMatch::ResolveCase(source + QStringLiteral("TOOLS"));
                if (QFileInfo(tools).isDir()) {
                    for (const QString& e : foldersMatching(tools, QStringLiteral("*"))) {
                        const QString cfg = withSlash(tools) + e + QStringLiteral("/TOOL.CFG");
                        const QString name = configName(cfg);
                        out << (name.isEmpty() ? Found{e, QString()} : Found{name, cfg});
                    }
                }
                return out;
            }, listingTimeOut());
        }))
        return;
    if (found) {
        for (const Found& f : *found) {
            if (f.cfg.isEmpty()) {
                tools_ << Tool{f.text, 0, false};
            } else {
                configPaths_ << f.cfg;
                // itemData is the list's size after the append, which is the 1-based index: the
                // first TOOL.CFG gets 1, so 0 stays free for tools of the current layout.
                tools_ << Tool{f.text, int32_t(configPaths_.size()), false};
            }
        }
    }
    emit changed();
}

void OldToolImport::ListScroll(int list, int direction) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ListScroll"));
    ep.Step(1, [&] {
        const int count = list == 1 ? int(sources_.size()) : int(tools_.size());
        int selected = list == 1 ? selectedSource_ : selectedTool_;
        // Example: with three tools and the last one selected, down does nothing. With none
        // selected (-1) in a non-empty list, down selects the first.
        if (direction == 0 && selected > 0)
            --selected;
        else if (direction == 1 && selected < count - 1)
            ++selected;
        else
            return;
        if (list == 1)
            SelectSource(selected);
        else
            SelectTool(selected);
    });
}

void OldToolImport::cmdImport_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdImport_Click"));
    QString source;
    if (!ep.Step(1, [&] {
            buttonsEnabled_ = false;
            emit changed();
            source = selectedSource_ >= 0 ? sources_[selectedSource_] : QString();
        }))
        return;
    // The loop walks copies taken here, so a change to the lists during the import does not change
    // which tools are walked.
    const QList<Tool> tools = tools_;
    const QStringList configs = configPaths_;
    for (const Tool& tool : tools) {
        if (!tool.checked)
            continue;
        if (tool.itemData != 0) {
            if (!ep.Step(2, [&] {
                    // The range check skips an itemData that has no TOOL.CFG path behind it.
                    if (tool.itemData >= 1 && tool.itemData <= configs.size())
                        ImportTool(configs[tool.itemData - 1]);
                }))
                return;
            continue;
        }
        if (!ep.Step(3, [&] {
                // Source and target are the tool's folder under the root's TOOLS and under the
                // work directory's TOOLS. When either path is empty, hint 3 is shown and only this
                // tool is skipped.
                const QString from = safeChildPath(source + QStringLiteral("TOOLS"), tool.text);
                const QString to = safeChildPath(Dateisystem::CreateSavePath(Functions::WorkDir() + QStringLiteral("/TOOLS")),
                                                 tool.text);
                if (from.isEmpty() || to.isEmpty()) {
                    modHinweis::ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 3);
                    return;
                }
                // A tool whose target already exists is copied into it only when the question
                // (text 913) is answered 1; any other answer skips that tool.
                if (Dateisystem::DirExists(to) && modHinweis::ShowMsgEx(1, LNG_Main::GetText(913), TextYes, TextNo) != 1)
                    return;
                // A copy that fails is told; the next checked tool follows.
                if (FileJobs::Copy(PathMatch::ResolveCase(from) + QStringLiteral("/*.*"), to + QLatin1Char('/')) !=
                    FileOperations::Ok)
                    modHinweis::ShowMsg(LNG_Main::GetText(610) + QStringLiteral("\r\n") + tool.text, QString(),
                                        QStringLiteral("OK"), QString(), 3);
            }))
            return;
    }
    // The close request follows the loop even when some tools were skipped or their copy failed.
    ep.Step(4, [&] { emit closeRequested(); });
}

void OldToolImport::cmdCancel_Click() { emit closeRequested(); }

void OldToolImport::ImportTool(const QString& path) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ImportTool"));
    if (path.isEmpty())
        return;
    QString head, tool;
    OldTool::Config config;
    if (!ep.Step(1, [&] {
            // head is the TOOL.CFG's folder with its "/": ".../TOO1/TOOL.CFG" gives ".../TOO1/",
            // where the .CPF files and pictures are looked for.
            head = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
            // A TOOL.CFG that cannot be read in time or is too large is raised as file not found.
            const auto text = readOffThread(path, MaxConfigBytes);
            if (!text)
                ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, QStringLiteral("File not found: ") + path);
            config = OldTool::ParseConfig(*text);
            // Only the tool's own name is written in capitals; the work
            // directory keeps its spelling.
            tool = safeChildPath(Dateisystem::CreateSavePath(Functions::WorkDir() + QStringLiteral("/TOOLS")),
                                 config.name.toUpper());
        }))
        return;
    // When the upper-cased name gives no path under TOOLS, hint 3 is shown and nothing is written.
    if (tool.isEmpty()) {
        ep.Step(2, [] {
            modHinweis::ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 3);
        });
        return;
    }
    bool skip = false;
    if (!ep.Step(3, [&] {
            // Converts into an existing tool folder again unless the question (text 914) is
            // answered 3.
            if (Dateisystem::DirExists(tool))
                skip = modHinweis::ShowMsg(LNG_Main::GetText(914), TextYes, QString(), TextNo, 1) == 3;
        }) || skip)
        return;
    QString pics;
    if (!ep.Step(4, [&] {
            tool = Dateisystem::CreateSavePath(tool);  // the one path of every write below
            pics = Dateisystem::CreateSavePath(tool + QStringLiteral("PICS"));
            Dateisystem::CreateSavePath(tool + QStringLiteral("LOGFILES"));
        }))
        return;
    if (!ep.Step(5, [&] {
            const QString settings = tool + QStringLiteral("SETTINGS.INI");
            IniFile::WriteBatch batch(settings);
            // Zone n's name goes to section ZONE_nnn, key NAME: zone 5 named "Heater" gives
            // [ZONE_005] NAME=Heater. Unnamed zones get no key.
            for (int n = 1; n <= 270; ++n) {
                const QString& name = config.zoneNames[n - 1];
                if (!name.isEmpty())
                    IniFile::SetIni(QStringLiteral("ZONE_") + three(n), QStringLiteral("NAME"), name, settings);
            }
            if (!batch.Commit())
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + settings);
        }))
        return;
    std::optional<QStringList> views;
    if (!ep.Step(6, [&] {
            // Only the tool folder's own *.CPF files become views. A listing that yields nothing
            // in time raises a path access error, and no view is imported.
            views = OffThread::Run<QStringList>([head] { return filesMatching(head, QStringLiteral("*.CPF")); },
                                                listingTimeOut());
            if (!views)
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + head);
        }))
        return;
    // The main view becomes BILD000 and the others BILD001 on, in listing order. For example,
    // A.CPF, MAIN.CPF and B.CPF with MAINVIEW=MAIN give 001, 000 and 002. Without a matching
    // MAINVIEW, no view gets 000.
    int counter = 0;
    for (const QString& file : *views) {
        int number = 0;
        if (file.compare(config.mainView + QStringLiteral(".CPF"), Qt::CaseInsensitive) != 0)
            number = ++counter;
        // A .CPF that is unreadable, over MaxViewFileBytes or not parsable is reported and
        // skipped, and the number it took stays used.
        const auto data = readOffThread(head + file, OldTool::MaxViewFileBytes);
        const auto view = data ? OldTool::ParseView(*data) : std::nullopt;
        if (!view) {
            report(QStringLiteral("ImportTool"), 7, QStringLiteral("Invalid file format: ") + head + file);
            continue;
        }
        // The picture's name is upper-cased and must lie inside the tool folder.
        const QString picture = safeChildPath(head, Cp1252::decode(view->picture).toUpper());
        if (picture.isEmpty()) {
            report(QStringLiteral("ImportTool"), 8, QStringLiteral("Bad file name or number: ") + head + file);
            continue;
        }
        const QString base = pics + QStringLiteral("BILD") + three(number);
        if (FileJobs::Copy(PathMatch::ResolveCase(picture), base + QStringLiteral(".BMP")) != FileOperations::Ok) {
            report(QStringLiteral("ImportTool"), 9, QStringLiteral("File not found: ") + picture);
            continue;
        }
        ep.Step(10, [&] {
            const QString ini = base + QStringLiteral(".INI");
            IniFile::WriteBatch batch(ini);
            // ANSICHT is the file name without ".CPF", so MAIN.CPF gives MAIN.
            IniFile::SetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), file.left(file.size() - 4), ini);
            // The view reader knows zones up to 270 only.
            for (qsizetype k = 0; k < view->values.size() && k < 270; ++k) {
                const OldTool::Rect& r = view->values[k];
                const QString section = QStringLiteral("VALUE_") + three(int(k + 1));
                IniFile::SetIni(section, QStringLiteral("ZONE"), QString::number(k + 1), ini);
                IniFile::SetIni(section, QStringLiteral("X"), QString::number(r.left), ini);
                IniFile::SetIni(section, QStringLiteral("Y"), QString::number(r.top), ini);
                // Width and height are computed in 64 bits, so right - left cannot overflow for
                // any pair of 32-bit values; left 10 and right 110 give W=100.
                IniFile::SetIni(section, QStringLiteral("W"), QString::number(int64_t(r.right) - r.left), ini);
                IniFile::SetIni(section, QStringLiteral("H"), QString::number(int64_t(r.bottom) - r.top), ini);
            }
            // Every area keeps its place and size; "?" marks one without a
            // target, which gets no BILD key.
            for (qsizetype k = 0; k < view->touchAreas.size() && k < 999; ++k) {
                // value gives an empty target for an index without one, and iniValue makes each
                // target a single line.
                const QString target = iniValue(view->targets.value(k));
                const OldTool::Rect& r = view->touchAreas[k];
                const QString section = QStringLiteral("TOUCH_") + three(int(k + 1));
                IniFile::SetIni(section, QStringLiteral("X"), QString::number(r.left), ini);
                IniFile::SetIni(section, QStringLiteral("Y"), QString::number(r.top), ini);
                IniFile::SetIni(section, QStringLiteral("W"), QString::number(int64_t(r.right) - r.left), ini);
                IniFile::SetIni(section, QStringLiteral("H"), QString::number(int64_t(r.bottom) - r.top), ini);
                if (target != QLatin1String("?"))
                    IniFile::SetIni(section, QStringLiteral("BILD"), target, ini);
            }
            if (!batch.Commit())
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + ini);
        });
    }
}
