#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QMimeData;

// One list of the tools page as the pages use it, without its window: tiles
// with a key (unique in the list), a text, an icon number, a tag (the path
// the entry stands for), a group key and sub-items numbered from 1, each
// with a text and a display flag; groups with a key and a caption, in order.
struct TileSubItem {
    QString text;
    bool shown = false;
};

struct TileEntry {
    QString key;
    QString text;
    int icon = 0;
    QString tag;
    QString group;
    std::map<int, TileSubItem> sub;

    QString SubText(int n) const;
    bool SubShown(int n) const;
    void SetSub(int n, const QString& text, bool shown);
};

struct TileGroup {
    QString key;
    QString caption;
};

struct TileColumn {
    QString key;
    QString caption;
    QString description;
};

class TileList : public QObject {
    Q_OBJECT
public:
    // name: what a drag from this list carries, so that a drop finds its
    // dragged entry only in this list.
    explicit TileList(QString name, QObject* parent = nullptr);

    const QString& Name() const { return name_; }

    // ---- entries ------------------------------------------------------------
    int Count() const { return int(entries_.size()); }
    TileEntry& At(int index) { return entries_[size_t(index)]; }
    const TileEntry& At(int index) const { return entries_[size_t(index)]; }
    const std::vector<TileEntry>& Entries() const { return entries_; }
    // Appends an entry; returns it. A key that exists already is a failure.
    TileEntry& Add(const QString& key, const QString& text, int icon);
    // -1 when no entry has the key.
    int IndexOf(const QString& key) const;
    TileEntry* Find(const QString& key);
    void Remove(const QString& key);
    void Clear();

    // ---- groups and columns ---------------------------------------------------
    const std::vector<TileGroup>& Groups() const { return groups_; }
    // position 1 is the first; a position beyond the end appends.
    void AddGroup(const QString& key, const QString& caption, int position = -1);
    void ClearGroups();
    const std::vector<TileColumn>& Columns() const { return columns_; }
    void AddColumn(const QString& key, const QString& caption, const QString& description);
    // Text lines of a tile below its title (the sub-items shown).
    int TileLines() const { return tileLines_; }
    void SetTileLines(int lines) { tileLines_ = lines; }

    // ---- selection --------------------------------------------------------------
    // The selected entry's key; empty when none.
    QString SelectedKey() const { return selected_; }
    TileEntry* Selected() { return Find(selected_); }
    void Select(const QString& key);

    // ---- drawing ------------------------------------------------------------------
    // While suspended, changes are not shown; the window repaints once when
    // the last suspension ends.
    void SuspendDrawing();
    void ResumeDrawing();
    // Tell the window that entries changed in place.
    void Touch();

    // ---- drag data ----------------------------------------------------------------
    // The drag data of a drag of the entry from this list.
    QMimeData* DragData(const QString& key) const;
    // The key a drag from this list carries; empty when the data holds none
    // of this list's entries.
    QString KeyFromDragData(const QMimeData* data) const;
    static QString MimeType();

signals:
    void changed();

private:
    void notify();

    QString name_;
    std::vector<TileEntry> entries_;
    std::vector<TileGroup> groups_;
    std::vector<TileColumn> columns_;
    QString selected_;
    int tileLines_ = 1;
    int suspended_ = 0;
    bool dirty_ = false;
};

// Suspends a list's drawing for a scope.
class DrawingSuspension {
public:
    explicit DrawingSuspension(TileList& list) : list_(list) { list_.SuspendDrawing(); }
    ~DrawingSuspension() { list_.ResumeDrawing(); }
    DrawingSuspension(const DrawingSuspension&) = delete;
    DrawingSuspension& operator=(const DrawingSuspension&) = delete;

private:
    TileList& list_;
};
