/*
 * Wraps one ToolsModel behind the ToolsApi interface: the model's lists are prepared once at
 * construction, the page widget is built on the first request, and the drive, active-tool and
 * preview calls pass straight to the model.
 */
#include "tools/Install.h"

#include "mainwindow/ToolsApi.h"
#include "tools/ToolsModel.h"
#include "tools/ToolsPage.h"
#include "tools/frmImportTool.h"

#include <QPointer>

namespace {

class ToolsModule final : public ToolsApi {
public:
    ToolsModule() { model_.PrepareLists(); }

    QWidget* ToolsPage() override {
        if (!page_)
            page_ = new ::ToolsPage(model_);
        return page_;
    }
    void SearchLogicalDrives() override { model_.SearchLogicalDrives(); }
    void ShowActiveTool() override { model_.ShowActiveTool(); }
    void OnLanguage() override {
        if (page_)
            page_->SetCaptions();
    }
    void SetPreview(const QImage& picture) override { model_.SetPreview(picture); }
    void ShowImportWindow(QWidget* owner) override {
        frmImportTool window(owner);
        window.exec();
    }

private:
    ToolsModel model_;
    // QPointer turns null once the page is deleted, so ToolsPage() then builds a new page on the
    // same model and OnLanguage skips the captions.
    QPointer<::ToolsPage> page_;
};

}  // namespace

void InstallToolsPage() {
    // The module is created on the first call and kept for the rest of the process; each later
    // call hands the same instance to SetTools again.
    static ToolsModule* module = nullptr;
    if (!module)
        module = new ToolsModule;
    SetTools(module);
}
