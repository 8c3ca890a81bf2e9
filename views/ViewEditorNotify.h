#pragma once

#include "views/ViewEditor.h"

// Collects the changes of one operation (and of the operations it calls)
// into one notice to the widgets.
class ViewEditorNotify {
public:
    explicit ViewEditorNotify(ViewEditor* e) : e_(e) { ++e_->notifyDepth_; }
    ~ViewEditorNotify() {
        if (--e_->notifyDepth_ == 0)
            e_->notify();
    }
    ViewEditorNotify(const ViewEditorNotify&) = delete;
    ViewEditorNotify& operator=(const ViewEditorNotify&) = delete;

private:
    ViewEditor* e_;
};

