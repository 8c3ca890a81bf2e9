#pragma once

#include "mainwindow/PageSlot.h"

class QImage;
class QWidget;

// Tool data management: the tools page of the settings dialog (page 3) and
// the import window of old-format tools. Installed by the tools folder.
class ToolsApi {
public:
    virtual ~ToolsApi() = default;

    virtual QWidget* ToolsPage() { return nullptr; }  // settings dialog, page 3
    // Rebuilds the drive list (a volume appeared or went).
    virtual void SearchLogicalDrives() {}
    // The active tool marked and its drive's tools listed (MsgToolChanged).
    virtual void ShowActiveTool() {}
    virtual void OnLanguage() {}
    // The preview of the tools page shows the picture (the view on show when
    // the settings dialog loads).
    virtual void SetPreview(const QImage& /*picture*/) {}
    // The import window of old-format tools, modal over the owner.
    virtual void ShowImportWindow(QWidget* /*owner*/) {}
};

inline ToolsApi& Tools() { return PageSlot<ToolsApi>::Get(); }
inline void SetTools(ToolsApi* api) { PageSlot<ToolsApi>::Set(api); }
