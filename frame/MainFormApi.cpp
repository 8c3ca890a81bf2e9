/*
 * Stores the main-window pointer only; nothing here deletes it.
 */
#include "frame/MainFormApi.h"

namespace {
MainFormApi* g_form = nullptr;
}  // namespace

MainFormApi* main_form() { return g_form; }
void SetMainForm(MainFormApi* form) { g_form = form; }
