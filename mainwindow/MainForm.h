#pragma once

#include <QString>

#include "frame/MainFormApi.h"

// Creates the main window, shows it and runs its load (the last step of the
// start sequence).
void ShowMainForm();

// Pages of the web view: 1 service page, 2 tool page, 3 device page.
QString& HtmlPages(int page);
