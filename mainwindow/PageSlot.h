#pragma once

// One installed implementation per page interface. The pages sit above the
// main window, so the main window (and every other page) reaches a page only
// through its interface in this folder; the station installs the real pages
// at start. Until then, and in tests of a single folder, a do-nothing
// stand-in answers: every interface method has a harmless default body.
template <class Api>
class PageSlot {
public:
    static Api& Get() { return installed_ ? *installed_ : standIn_; }
    static bool Installed() { return installed_ != nullptr; }
    // Not owned; nullptr puts the stand-in back.
    static void Set(Api* api) { installed_ = api; }

private:
    static inline Api* installed_ = nullptr;
    static inline Api standIn_{};
};
