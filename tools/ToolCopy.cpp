// Copying by drag and drop: a tool onto a drive (export and import alike),
// a recipe or a folder of a tool onto another tool.

#include "tools/ToolsModel.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"
#include "platform/SafePath.h"
#include "tools/Drives.h"
#include "tools/FileJobs.h"

#include <QFileInfo>

namespace {

const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

void okMessage(const QString& text, int kind) { modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), kind); }


// The drop questions: Yes needs user level 3.
bool askWithLevel3(const QString& text) {
    return modHinweis::ShowMsgEx(2, text, TextYes + QStringLiteral("3"), TextNo) == 1;
}

int leadingNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype n = 0;
    while (n < s.size() && s[n].isDigit())
        ++n;
    return s.left(n).toInt();
}

// The sub-folders of a tool folder that a tool copy takes along: real
// folders (a plain file is never copied as one) without a dot in their
// name, in the order the system delivers them.
QStringList copiedFolders(const QString& source) {
    QStringList out;
    const QString dir = PathMatch::ResolveCase(source);
    for (const QString& e : PathMatch::RawEntries(dir)) {
        if (e.startsWith(QLatin1Char('.')) || e.compare(QLatin1String("LOGFILES"), Qt::CaseInsensitive) == 0)
            continue;
        if (!PathMatch::WildcardMatch(QStringLiteral("*."), e))
            continue;
        if (QFileInfo(dir + QLatin1Char('/') + e).isDir())
            out << e;
    }
    return out;
}

}  // namespace

void ToolsModel::lvwDrives_ItemClick(const QString& key) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    lvwDrives.Select(key);
    ShowTools(key);
}

void ToolsModel::lvwDetailDrives_ItemClick(const QString& key) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    lvwDetailDrives.Select(key);
    if (const TileEntry* e = lvwDetailDrives.Find(key))
        GetToolData(*e);
}

void ToolsModel::lvwTools_MouseDown(const QString& key) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwTools_MouseDown"));
    ep.Step(1, [&] {
        if (const TileEntry* e = lvwTools.Find(key)) {
            const QString tag = e->tag;
            ItemPreview(tag);
        }
    });
}

int ToolsModel::AllowedEffects(const TileList& list) {
    if (list.Name() == QLatin1String("lvwTools"))
        return EffectCopyOrMove;
    return EffectNone;  // drives and the tools of the detail list stay where they are
}

int ToolsModel::DragOverEffect(const TileList& list) {
    if (list.Name() == QLatin1String("lvwDrives"))
        return EffectCopy;
    if (list.Name() == QLatin1String("lvwDetailDrives"))
        return EffectCopy;
    return EffectMove;
}

void ToolsModel::lvwDrives_OLEDragDrop(const QMimeData* data, const QString& dropKey) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwDrives_OLEDragDrop"));
    QString key;
    TileEntry drive;
    bool found = false;
    if (!ep.Step(1, [&] {
            key = lvwTools.KeyFromDragData(data);
            if (const TileEntry* d = lvwDrives.Find(dropKey)) {
                drive = *d;
                found = true;
            }
        }))
        return;
    if (!found || key.isEmpty())
        return;
    TileEntry tool;
    if (!ep.Step(3, [&] {
            const TileEntry* e = lvwTools.Find(key);
            if (!e)
                ErrPtnr::Raise(35601, QStringLiteral("Element not found: ") + key);
            tool = *e;
        }))
        return;
    bool go = false;
    if (!ep.Step(4, [&] { go = askWithLevel3(StringFunctions::Sprintf(t(719), tool.text, drive.SubText(1))); }) || !go)
        return;
    if (!ep.Step(5, [&] { go = DoCopyTool(tool.tag, drive.tag, tool.text); }) || !go)
        return;
    ep.Step(6, [&] { Fill_lvwDetailDrives(); });
}

bool ToolsModel::DoCopyTool(const QString& source, const QString& target, QString name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoCopyTool"));
    bool result = false;
    if (!freeName(ep, target, name, QString(), true, 563, 583, 593))
        return result;
    const QString folder = safeChildPath(target, name);
    QString destination;
    if (!ep.Step(2, [&] { destination = Dateisystem::CreateSavePath(folder); }))
        return result;
    QString src = source;
    if (!src.endsWith(QLatin1Char('/')))
        src += QLatin1Char('/');
    std::optional<QStringList> entries;
    if (!ep.Step(3, [&] {
            entries = OffThread::Run<QStringList>([src] { return copiedFolders(src); }, Drives::TimeOut());
            if (!entries)
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + source);
        }))
        return result;
    for (const QString& e : *entries) {
        bool failed = false;
        if (!ep.Step(4, [&] {
                if (FileJobs::Copy(src + e + QStringLiteral("/*.*"), destination + e + QLatin1Char('/')) != FileOperations::Ok) {
                    okMessage(t(610), 3);
                    failed = true;
                }
            }) || failed)
            return result;
    }
    bool failed = false;
    if (!ep.Step(5, [&] {
            if (FileJobs::Copy(src + QStringLiteral("*.INI"), destination) != FileOperations::Ok) {
                okMessage(t(609), 3);
                failed = true;
            }
        }) || failed)
        return result;
    ep.Step(6, [&] {
        okMessage(t(584), 4);
        result = true;
    });
    return result;
}

void ToolsModel::lvwDetailDrives_OLEDragDrop(const QMimeData* data, const QString& dropKey) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwDetailDrives_OLEDragDrop"));
    QString key;
    TileEntry target;
    bool found = false;
    if (!ep.Step(1, [&] {
            key = lvwToolData.KeyFromDragData(data);
            if (const TileEntry* d = lvwDetailDrives.Find(dropKey)) {
                target = *d;
                found = true;
            }
        }))
        return;
    if (!found || key.isEmpty())
        return;
    TileEntry dragged;
    if (!ep.Step(3, [&] {
            const TileEntry* e = lvwToolData.Find(key);
            if (!e)
                ErrPtnr::Raise(35601, QStringLiteral("Element not found: ") + key);
            dragged = *e;
        }))
        return;
    bool go = false;
    if (dragged.group == QLatin1String("RZPFILES")) {
        if (!ep.Step(4, [&] { go = askWithLevel3(StringFunctions::Sprintf(t(715), dragged.text, target.text)); }) || !go)
            return;
        if (!ep.Step(5, [&] { go = DoCopyRecipe(dragged.tag, target.tag + QStringLiteral("/parameter/"), dragged.text); }) || !go)
            return;
        ep.Step(6, [&] {
            if (TileEntry* tool = lvwTools.Find(target.key)) {
                tool->SetSub(1, Functions::SingularPlural(leadingNumber(tool->SubText(1)) + 1, t(650), t(651)), true);
                lvwTools.Touch();
            }
        });
    } else if (dragged.group == QLatin1String("OTHERFILES")) {
        if (!ep.Step(7, [&] { go = askWithLevel3(StringFunctions::Sprintf(t(716), dragged.text, target.text)); }) || !go)
            return;
        if (!ep.Step(8, [&] { go = DoCopyDir(dragged.tag, target.tag, dragged.text); }) || !go)
            return;
        ep.Step(9, [&] {
            if (!dragged.tag.contains(QLatin1String("/Wartung")))
                return;
            if (TileEntry* tool = lvwTools.Find(target.key)) {
                tool->SetSub(2, t(652), true);
                lvwTools.Touch();
            }
        });
    }
}

bool ToolsModel::DoCopyRecipe(const QString& source, const QString& target, QString name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoCopyRecipe"));
    bool result = false;
    if (!freeName(ep, target, name, QStringLiteral(".rzp"), false, 656, 657, 658))
        return result;
    QString folder;
    if (!ep.Step(2, [&] { folder = Dateisystem::CreateSavePath(target); }))
        return result;
    bool failed = false;
    if (!ep.Step(3, [&] {
            const QString copy = safeChildPath(folder, name + QStringLiteral(".rzp"));
            if (copy.isEmpty() || FileJobs::Copy(source, copy) != FileOperations::Ok) {
                okMessage(t(659), 3);
                failed = true;
            }
        }) || failed)
        return result;
    ep.Step(4, [&] {
        okMessage(t(660), 4);
        result = true;
    });
    return result;
}

bool ToolsModel::DoCopyDir(const QString& source, const QString& target, const QString& name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoCopyDir"));
    bool result = false;
    QString own;
    if (!ep.Step(1, [&] { own = source.mid(source.lastIndexOf(QLatin1Char('/'))); }))
        return result;
    bool stop = false;
    if (!ep.Step(2, [&] {
            if (Dateisystem::DirExists(target + own))
                stop = modHinweis::ShowMsg(StringFunctions::Sprintf(t(655), name), TextYes, QString(), TextNo, 1) == 3;
        }) || stop)
        return result;
    bool failed = false;
    if (!ep.Step(3, [&] {
            if (FileJobs::Copy(source, target) != FileOperations::Ok) {
                okMessage(StringFunctions::Sprintf(t(717), name), 3);
                failed = true;
            }
        }) || failed)
        return result;
    ep.Step(4, [&] {
        okMessage(StringFunctions::Sprintf(t(718), name), 4);
        result = true;
    });
    return result;
}
