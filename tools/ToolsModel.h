#pragma once

#include "frame/ErrPtnr.h"
#include "tools/TileList.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

class QMimeData;

// The tools page of the settings dialog without its window: the drive list,
// the tools of one drive, all tools grouped by drive, the contents of one
// tool, and what the page's buttons and drags do with them.
class ToolsModel : public QObject {
    Q_OBJECT
public:
    // Icon numbers of the image lists.
    enum Icon : int { IconFixed = 0, IconRemovable = 1, IconNetwork = 2, IconTool = 5, IconActiveTool = 6 };
    // Icons of the contents list.
    enum DataIcon : int { IconView = 0, IconManual = 1, IconRecipe = 2, IconProtocol = 3, IconDayFile = 4 };
    // Drag effects.
    enum Effect : int { EffectNone = 0, EffectCopy = 1, EffectMove = 2, EffectCopyOrMove = 3 };
    // A fixed drive must be larger than this to hold tools (bytes, not GiB).
    static constexpr double MinFixedDriveBytes = 1e10;
    // Free bytes a new tool needs (700 MiB).
    static constexpr double NewToolBytes = 734003200.0;

    ToolsModel();

    TileList lvwDrives{QStringLiteral("lvwDrives")};
    TileList lvwTools{QStringLiteral("lvwTools")};
    TileList lvwDetailDrives{QStringLiteral("lvwDetailDrives")};
    TileList lvwToolData{QStringLiteral("lvwToolData")};

    // ---- drive and tool lists ---------------------------------------------------
    // Columns and groups of the lists (once, when the settings dialog loads).
    void PrepareLists();
    // Rebuilds the drive list from the volumes, then the detail list. While
    // a gesture of the page waits on files the rebuild waits for its end.
    void SearchLogicalDrives();
    // The active tool marked and its drive's tools shown (the active tool
    // changed); after the running gesture when one runs.
    void ShowActiveTool();
    void AddDriveListItem(const QString& description, const QString& drive, const QString& toolsFolder, int icon,
                          const QString& groupKey, int64_t freeBytes);
    void Fill_lvwDetailDrives();
    // Marks the active tool in the detail list; the key of the drive entry
    // that holds it, empty when none does.
    QString HighlightActiveTool();
    void ShowTools(const QString& driveKey);

    // ---- life cycle -----------------------------------------------------------------
    void cmdChange_Click();
    void cmdNewTool_Click();
    void cmdRenameTool_Click();
    void cmdDelete_Click();

    // ---- contents ---------------------------------------------------------------------
    bool DetailShown() const { return detailShown_; }
    QString ToolNameCaption() const { return toolName_; }
    bool RenameDetailEnabled() const { return renameEnabled_; }
    bool CopyDetailEnabled() const { return copyEnabled_; }
    bool DeleteDetailEnabled() const { return deleteEnabled_; }
    void lvwTools_ItemDblClick(const QString& key);
    // item: an entry of lvwTools or lvwDetailDrives.
    void GetToolData(const TileEntry& item);
    void lvwToolData_ItemClick(const QString& key);
    // The allowed effects of a drag of the selected contents entry.
    int lvwToolData_OLEStartDrag();
    void cmdDeleteDetail_Click();
    void cmdRenameDetail_Click();
    void cmdCopyDetail_Click();
    void cmdCopyTool_Click();
    void cmdIportExportTool_Click();
    void cmdToolOverview_Click();
    // The preview of the tool (its folder, no trailing "/").
    void ItemPreview(const QString& toolPath);
    // What the preview box shows (empty: nothing).
    const QImage& Preview() const { return preview_; }
    void SetPreview(const QImage& picture);

    // ---- copying by drag and drop -------------------------------------------------------
    void lvwDrives_ItemClick(const QString& key);
    void lvwDetailDrives_ItemClick(const QString& key);
    void lvwTools_MouseDown(const QString& key);
    static int AllowedEffects(const TileList& list);
    static int DragOverEffect(const TileList& list);
    // Drops: the drag data and the key of the entry under the drop point
    // (empty: none).
    void lvwDrives_OLEDragDrop(const QMimeData* data, const QString& dropKey);
    void lvwDetailDrives_OLEDragDrop(const QMimeData* data, const QString& dropKey);
    bool DoCopyTool(const QString& source, const QString& target, QString name);
    bool DoCopyRecipe(const QString& source, const QString& target, QString name);
    bool DoCopyDir(const QString& source, const QString& target, const QString& name);

    // ---- entry ------------------------------------------------------------------
    // The on-screen keyboard (tests script it).
    using Keyboard = std::function<bool(const QString& prompt, const QString& preset, QString& entered)>;
    void SetKeyboard(Keyboard keyboard) { keyb_ = std::move(keyboard); }

signals:
    // The frames, captions, buttons or preview changed.
    void changed();

private:
    // One gesture at a time: the waits on files let timers and posted
    // messages run, and those must not rebuild the lists under it.
    class BusyScope {
    public:
        explicit BusyScope(ToolsModel& model);
        ~BusyScope();
        bool Entered() const { return entered_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        ToolsModel& model_;
        bool entered_;
    };

    void searchLogicalDrives();
    // The first steps of a gesture on an entry: the user level, an entry
    // chosen in the list (else the message noneText of the kind), and, with
    // activeText, none of the active tool (else that short information).
    bool pickEntry(ErrPtnr::Proc& ep, int level, TileList& list, int noneText, int noneKind, int activeText,
                   TileEntry& entry);
    // Asks for another name while the target exists or the name cannot be
    // one (suffix: what follows the name in the file's name). False when the
    // operator declines or ends the keyboard; name is then as it was.
    bool freeName(ErrPtnr::Proc& ep, const QString& target, QString& name, const QString& suffix, bool folder,
                  int clashText, int promptText, int presetText);
    bool keyb(const QString& prompt, const QString& preset, QString& entered);
    QString driveOfTool(const QString& toolTag);
    void setButtons(const QString& group);
    void addDataEntry(const QString& text, const QString& tag, const QString& group, int icon);

    Keyboard keyb_;
    QSet<QString> silentFolders_;  // volumes that did not answer the last probe
    bool detailShown_ = false;
    QString toolName_;
    bool renameEnabled_ = false;
    bool copyEnabled_ = false;
    bool deleteEnabled_ = false;
    QImage preview_;
    bool busy_ = false;  // a gesture that waits on files runs
    bool rescanPending_ = false;
    bool activePending_ = false;
};
