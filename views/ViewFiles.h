#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The views of a tool as files in its picture folder: listing them,
// decoding their bitmaps small, laying thumbnails out, and the file
// operations of the overview (delete a view, make a view the main view).
// Folders end in "/".
namespace ViewFiles {

// The description files of the folder whose path matches "*BILD###.INI"
// exactly (letter case as written), with the folder in front, in name
// order.
QStringList ListViews(const QString& folder);

// The grid of the overview for count thumbnails: n = whole part of the
// square root, n + 1 columns and rows, a tenth of each cell as the gap.
std::vector<QRect> Arrange(int count, QSize overview);
// The size each of count thumbnails takes (empty for none).
QSize ThumbnailSize(int count, QSize overview);

// The bitmap decoded at the given size (a null image when it cannot be
// read). Only the small picture is kept.
QImage DecodeScaled(const QString& path, QSize size);

// Deletes BILDnnn.INI and BILDnnn.BMP of the folder (nothing else, in any
// letter case). False, with the reason, when neither was there to delete or
// one could not be deleted.
bool DeleteView(const QString& folder, const QString& number, QString& failure);

// Gives view nnn the files of view 000 and the main view the files of nnn,
// through the temporary name BILD---: all four files must be there and no
// BILD--- left from before; no rename replaces a file; a failed step undoes
// the steps before it. A marker file in the folder names view nnn while the
// renames run, so that an exchange cut off by a kill or a power loss is
// undone by RecoverSwap. False, with the reason, when nothing was changed.
bool SwapMainView(const QString& folder, const QString& number, QString& failure);
QString SwapFailedText(const QString& failure);

// Undoes what an interrupted exchange left (the renames it made, then its
// marker), so the main view is the old one again; an exchange that got
// through all six renames stays. True when nothing was left or it is
// undone; false, with the reason, when the folder's files do not fit (the
// marker then stays). SwapMainView does this first; so does showing the
// main view when a tool is loaded.
bool RecoverSwap(const QString& folder, QString& failure);
QString RecoverFailedText(const QString& failure);

// For tests: called after each of the six renames with its number (1..6),
// to cut the exchange off there.
void SetSwapStepHook(std::function<void(int)> hook);

// Renames without ever replacing an existing file. False with errno's text.
bool RenameNoReplace(const QString& from, const QString& to, QString* error = nullptr);

// The existing spelling of a file of the folder, found without regard to
// letter case; empty when there is none.
QString Existing(const QString& folder, const QString& name);

}  // namespace ViewFiles
