/*
 * Checks whether an element reference names something the model holds and gives that element's
 * rectangle; an unknown reference yields an empty rectangle.
 */
#include "views/ViewModel.h"

bool ViewModel::Exists(const ElementRef& e) const {
    switch (e.kind) {
    case ElementKind::Value: return e.index >= 1 && e.index <= ValueCount();
    case ElementKind::Touch: return e.index >= 1 && e.index <= TouchCount();
    case ElementKind::Thumbnail: return e.index >= 1 && e.index <= int(thumbs.size());
    // Icons alone are counted from 0, as an index into the toolbar's array, so icon 0 exists while
    // value 0 does not.
    case ElementKind::Icon: return e.index >= 0 && e.index < int(icons.size());
    default: return false;
    }
}

QRectF ViewModel::Bounds(const ElementRef& e) const {
    if (!Exists(e))
        return {};
    switch (e.kind) {
    case ElementKind::Value: return Value(e.index).rect;
    case ElementKind::Touch: return Touch(e.index).rect;
    case ElementKind::Thumbnail: return thumbs[size_t(e.index - 1)].rect;
    // An existing icon also lands here and gets an empty rectangle.
    default: return {};
    }
}
