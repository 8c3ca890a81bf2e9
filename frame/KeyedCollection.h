#pragma once

#include "frame/ErrPtnr.h"

#include <QList>
#include <QSet>
#include <QString>

// The program's object lists: items in insertion order, counted from 1, each
// with an optional key that is unique within the list and compares without
// regard to letter case. Asking for a missing key or index is a failure
// (ErrPtnr::Failure); CollectionHelper::CollectionKeyExists tests first.
template <typename T>
class KeyedCollection {
    struct Slot {
        T item;
        QString key;
    };

public:
    int Count() const { return static_cast<int>(slots_.size()); }
    bool IsEmpty() const { return slots_.isEmpty(); }

    // Adds at the end; an empty key adds the item without one.
    void Add(const T& item, const QString& key = QString()) { insertAt(slots_.size(), item, key); }

    // Adds before the item stored under beforeKey.
    void AddBefore(const T& item, const QString& key, const QString& beforeKey) {
        insertAt(indexOf(beforeKey), item, key);
    }

    // Adds before the item at position before (1..Count).
    void AddBefore(const T& item, const QString& key, int before) {
        checkIndex(before);
        insertAt(before - 1, item, key);
    }

    T& Item(int index) { checkIndex(index); return slots_[index - 1].item; }
    const T& Item(int index) const { checkIndex(index); return slots_[index - 1].item; }
    T& Item(const QString& key) { return slots_[indexOf(key)].item; }
    const T& Item(const QString& key) const { return slots_[indexOf(key)].item; }

    // The key of the item at the position; empty for an item without one.
    QString Key(int index) const { checkIndex(index); return slots_[index - 1].key; }

    bool HasKey(const QString& key) const { return !key.isEmpty() && keys_.contains(fold(key)); }

    void Remove(int index) {
        checkIndex(index);
        keys_.remove(fold(slots_[index - 1].key));
        slots_.removeAt(index - 1);
    }
    void Remove(const QString& key) { Remove(static_cast<int>(indexOf(key)) + 1); }

    void Clear() { slots_.clear(); keys_.clear(); }

    // Range-for over the items in order.
    class const_iterator {
    public:
        using Inner = typename QList<Slot>::const_iterator;
        explicit const_iterator(Inner it) : it_(it) {}
        const T& operator*() const { return it_->item; }
        const T* operator->() const { return &it_->item; }
        const_iterator& operator++() { ++it_; return *this; }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }
    private:
        Inner it_;
    };
    const_iterator begin() const { return const_iterator(slots_.cbegin()); }
    const_iterator end() const { return const_iterator(slots_.cend()); }

private:
    static QString fold(const QString& key) { return key.toCaseFolded(); }

    void checkIndex(int index) const {
        if (index < 1 || index > Count())
            ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
    }

    qsizetype indexOf(const QString& key) const {
        if (HasKey(key)) {
            const QString f = fold(key);
            for (qsizetype i = 0; i < slots_.size(); ++i)
                if (!slots_[i].key.isEmpty() && fold(slots_[i].key) == f)
                    return i;
        }
        ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
    }

    void insertAt(qsizetype at, const T& item, const QString& key) {
        if (!key.isEmpty()) {
            if (keys_.contains(fold(key)))
                ErrPtnr::Raise(ErrKeyTaken, QStringLiteral("This key is already associated with an element of this collection"));
            keys_.insert(fold(key));
        }
        slots_.insert(at, Slot{item, key});
    }

    static constexpr int32_t ErrKeyTaken = 457;

    QList<Slot> slots_;
    QSet<QString> keys_;
};
