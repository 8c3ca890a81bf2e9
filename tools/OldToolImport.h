#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

// The import window of tools from a data source, without its window: the
// sources (volumes with tool folders at their root), the tools found on the
// chosen one, and the import of the checked ones into the work directory's
// tools folder. Tools of the older format (TOOL.CFG and ".CPF" view files)
// are converted; tools of the current layout in a "TOOLS" folder are copied.
class OldToolImport : public QObject {
    Q_OBJECT
public:
    struct Tool {
        QString text;
        int32_t itemData = 0;  // 0 current layout, else 1-based index into ConfigPaths()
        bool checked = false;
    };

    // The largest TOOL.CFG that is read.
    static constexpr qsizetype MaxConfigBytes = 4 * 1024 * 1024;

    // Form_Load: the sources, the last one chosen (which lists its tools).
    void Form_Load();
    void List1_Click();
    // direction 0 up, 1 down, any other value nothing.
    void ListScroll(int list, int direction);
    // Imports every checked tool, then the window closes.
    void cmdImport_Click();
    void cmdCancel_Click();
    // Converts the old-format tool whose TOOL.CFG has this path.
    void ImportTool(const QString& path);

    const QStringList& Sources() const { return sources_; }
    int SelectedSource() const { return selectedSource_; }
    void SelectSource(int index);
    const QList<Tool>& Tools() const { return tools_; }
    int SelectedTool() const { return selectedTool_; }
    void SelectTool(int index);
    void SetChecked(int index, bool checked);
    const QStringList& ConfigPaths() const { return configPaths_; }
    bool ButtonsEnabled() const { return buttonsEnabled_; }

signals:
    void changed();
    void closeRequested();

private:
    QStringList sources_;  // roots, each ending in "/"
    int selectedSource_ = -1;
    QList<Tool> tools_;
    int selectedTool_ = -1;
    QStringList configPaths_;
    bool buttonsEnabled_ = true;
};
