#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the code page of every text file the station shares with its
// users. Our own table, independent of the locale: the five bytes that 1252
// leaves undefined map to the C1 controls of the same value, so any byte
// sequence survives a decode/encode round trip unchanged.
namespace Cp1252 {

QString decode(const QByteArray& bytes);

// Characters that 1252 cannot hold become "?" (one per character, also for
// characters outside the basic plane).
QByteArray encode(const QString& text);

}  // namespace Cp1252
