#pragma once

#include "frame/ErrPtnr.h"
#include "frame/KeyedCollection.h"

#include <QString>

#include <type_traits>

namespace CollectionHelper {

// True when an item is stored under the key (letter case ignored); never fails.
template <typename T>
bool CollectionKeyExists(const KeyedCollection<T>& collection, const QString& key) {
    return collection.HasKey(key);
}

namespace detail {
template <typename P>
auto paramnrOf(const P& p) {
    if constexpr (std::is_pointer_v<P> || requires { p.operator->(); })
        return p->paramnr;
    else
        return p.paramnr;
}
}  // namespace detail

// Inserts a zone parameter under the key before the first stored one with a
// larger paramnr (found by that one's key, the decimal text of its paramnr),
// or at the end; keeps the list in ascending paramnr order. A taken key is
// reported through the error dialog and the parameter is not stored.
template <typename P>
void CollectionAddZoneParameter(KeyedCollection<P>& zoneParameters, const P& parameter, const QString& key) {
    ErrPtnr::Proc ep(QStringLiteral("CollectionHelper"), QStringLiteral("CollectionAddZoneParameter"));
    const auto nr = detail::paramnrOf(parameter);
    for (int i = 1; i <= zoneParameters.Count(); ++i) {
        const auto other = detail::paramnrOf(zoneParameters.Item(i));
        if (other > nr) {
            ep.Step(1, [&] { zoneParameters.AddBefore(parameter, key, QString::number(other)); });
            return;
        }
    }
    ep.Step(2, [&] { zoneParameters.Add(parameter, key); });
}

}  // namespace CollectionHelper
