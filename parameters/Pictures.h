#pragma once

#include <QImage>
#include <QPixmap>

// The small pictures of the parameter page, drawn rather than loaded.
namespace Pictures {

// imgLittleLock: a padlock, 14 x 16 pixels (210 x 240 twips).
QPixmap LittleLock();
// The chooser's recipe icons (32 x 32): fitting and not fitting the
// controllers.
QPixmap RecipeIcon(bool fits);
// The chooser's OK pictures: loading and storing.
QPixmap LoadPicture();
QPixmap SavePicture();
// The station's emblem of the printout footers (32 x 32).
QImage FooterEmblem();

}  // namespace Pictures
