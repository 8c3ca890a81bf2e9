#include "mainwindow/MainWindowApi.h"

namespace {
MainWindowApi* g_host = nullptr;
MainWindowApi g_standIn;
}  // namespace

MainWindowApi& Host() { return g_host ? *g_host : g_standIn; }

void SetHost(MainWindowApi* host) {
    g_host = host;
    SetMainForm(host);
}
