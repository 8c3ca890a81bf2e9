#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class ViewEditor;

// The picture import (frmProcess_ImportBild) without its window: the
// removable drives and CDs whose root folder holds bitmaps, the bitmaps of
// the chosen one with their check marks, and the import itself, which makes
// each checked bitmap a new view under the next free number or, when the
// operator agrees, the new picture of the view of the same name.
class PictureImport {
public:
    struct Entry {
        QString file;  // name in the root folder
        bool checked = false;
    };

    explicit PictureImport(ViewEditor& editor);

    // Removable and optical volumes (platform/Volumes) whose root holds a
    // file "*.BMP" in any letter case, in the order of the volume list.
    static QStringList DrivesWithPictures();
    // The bitmaps of a root folder, in the order the folder lists them.
    static QStringList PicturesIn(const QString& root);
    // The view name of a bitmap: its file name up to the first ".".
    static QString ViewNameOf(const QString& file);
    // The next free view number after running (prefix + nnn + ".INI" does
    // not exist). False, with nothing changed, when the numbers end at 999.
    static bool GetFreeINI(QString& file, int& running, const QString& prefix);

    // ---- the window's lists -------------------------------------------------------
    // Fills the drive list; false when no drive offers bitmaps (the window
    // then hides itself and says so).
    bool ShowDrives();
    void Refresh_RootList();
    void MoveDrive(int direction);  // cmdListDrive: 0 up, 1 down
    void MoveRoot(int direction);   // cmdListRoot
    void ChooseDrive(int index);
    QString CurrentFile() const;    // root + current entry, empty when none

    // cmdImport_Click. False when nothing was to do (the window stays open).
    bool Import();

    QStringList drives;
    int drive = -1;
    std::vector<Entry> entries;
    int current = -1;
    // The import stopped because no view number was left.
    bool numbersExhausted = false;

private:
    bool copyPicture(const QString& source, const QString& target);
    void replacePicture(const QString& source, const QString& name);

    ViewEditor& editor_;
};
