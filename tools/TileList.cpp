/*
 * Keeps the tool page's list data with no window. Entries sit in a vector in insertion order and
 * are found by a linear key scan. Groups are kept in display order, columns in insertion order,
 * and a single selected key marks the selection. A suspend counter folds changes into one changed
 * signal. Add, Remove, Clear, AddGroup, ClearGroups, Select and Touch all go through notify, which
 * emits changed at once or, while drawing is suspended, only marks the list dirty. Drag data pairs
 * a key with the list's name, so only a list of the same name reads the key back.
 */
#include "tools/TileList.h"

#include "frame/ErrPtnr.h"

#include <QMimeData>

// Uses find, not operator[], so asking for a missing sub-item inserts nothing; a missing one reads
// as empty text.
QString TileEntry::SubText(int n) const {
    const auto it = sub.find(n);
    return it == sub.end() ? QString() : it->second.text;
}

// A sub-item that does not exist counts as not shown.
bool TileEntry::SubShown(int n) const {
    const auto it = sub.find(n);
    return it != sub.end() && it->second.shown;
}

// Replaces any earlier sub-item of that number and does not notify, so callers follow it with
// Touch.
void TileEntry::SetSub(int n, const QString& text, bool shown) { sub[n] = TileSubItem{text, shown}; }

TileList::TileList(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

// An empty key is refused the same way as a duplicate one.
TileEntry& TileList::Add(const QString& key, const QString& text, int icon) {
    if (key.isEmpty() || IndexOf(key) >= 0)
        ErrPtnr::Raise(35602, QStringLiteral("Key is not unique in collection: ") + key);
    entries_.push_back(TileEntry{key, text, icon, {}, {}, {}});
    notify();
    // The reference points into the vector, so the next Add, Remove or Clear can invalidate it.
    return entries_.back();
}

// Linear scan over all entries; the first entry with the key wins.
int TileList::IndexOf(const QString& key) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key)
            return int(i);
    return -1;
}

TileEntry* TileList::Find(const QString& key) {
    const int i = IndexOf(key);
    // The pointer stays valid only until the entry vector next changes.
    return i < 0 ? nullptr : &entries_[size_t(i)];
}

void TileList::Remove(const QString& key) {
    const int i = IndexOf(key);
    if (i < 0)
        return;
    entries_.erase(entries_.begin() + i);
    // Removing the selected entry drops the selection, so SelectedKey does not name a removed
    // entry.
    if (selected_ == key)
        selected_.clear();
    notify();
}

void TileList::Clear() {
    entries_.clear();
    selected_.clear();
    notify();
}

void TileList::AddGroup(const QString& key, const QString& caption, int position) {
    TileGroup g{key, caption};
    // Example with 3 groups: position 1 inserts at index 0 and position 3 at index 2, before the
    // last; positions 0, -1 and 4 append.
    if (position < 1 || size_t(position) > groups_.size())
        groups_.push_back(g);
    else
        groups_.insert(groups_.begin() + (position - 1), g);
    notify();
}

void TileList::ClearGroups() {
    groups_.clear();
    notify();
}

void TileList::AddColumn(const QString& key, const QString& caption, const QString& description) {
    // Adding a column emits no changed signal.
    columns_.push_back(TileColumn{key, caption, description});
}

void TileList::Select(const QString& key) {
    // An unknown key clears the selection; selecting the key that is already selected emits
    // nothing.
    const QString k = IndexOf(key) >= 0 ? key : QString();
    if (k == selected_)
        return;
    selected_ = k;
    notify();
}

void TileList::SuspendDrawing() { ++suspended_; }

void TileList::ResumeDrawing() {
    // A call with no suspension pending does nothing; when the last suspension ends, changed fires
    // once, and only if something changed meanwhile.
    if (suspended_ > 0 && --suspended_ == 0 && dirty_) {
        dirty_ = false;
        emit changed();
    }
}

void TileList::Touch() { notify(); }

void TileList::notify() {
    if (suspended_ > 0) {
        dirty_ = true;
        return;
    }
    emit changed();
}

QString TileList::MimeType() { return QStringLiteral("application/x-kvz-tile"); }

QMimeData* TileList::DragData(const QString& key) const {
    auto* data = new QMimeData;
    // The payload is the list name, a newline and then the key, encoded as UTF-8.
    data->setData(MimeType(), (name_ + QLatin1Char('\n') + key).toUtf8());
    return data;
}

QString TileList::KeyFromDragData(const QMimeData* data) const {
    if (!data || !data->hasFormat(MimeType()))
        return {};
    const QString text = QString::fromUtf8(data->data(MimeType()));
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    // The text is cut at its first newline; data with no newline, or from a list of another name,
    // yields an empty key.
    if (cut < 0 || text.left(cut) != name_)
        return {};
    return text.mid(cut + 1);
}
