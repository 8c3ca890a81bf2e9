// VORirezov.uve: the controller simulator of the KVZ operator station.
// Answers the station's bus library like up to 30 controllers, over the
// simulator sockets or a serial device. See sim/README.md.
#include <QApplication>
#include <QMetaObject>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Options.h"
#include "SimConfig.h"
#include "SimServer.h"
#include "SimWindow.h"
#include "Snapshot.h"
#include "Station.h"

namespace {
kvzsim::SimServer* g_server = nullptr;

extern "C" void OnSignal(int)
{
    if (g_server) g_server->Stop();
}

void Usage()
{
    std::fprintf(stderr, "usage: VORirezov.uve [--config FILE] [--serial DEVICE [--baud N]] [--headless] [--show]\n");
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = kvzsim::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "VORirezov.uve: %s\n", error.c_str());
        Usage();
        return 2;
    }
    std::optional<kvzsim::StationConfig> config =
        options->config.empty() ? kvzsim::DefaultStation() : kvzsim::LoadStationConfig(options->config, error);
    if (!config) {
        std::fprintf(stderr, "VORirezov.uve: %s\n", error.c_str());
        return 1;
    }

    kvzsim::Station station(*config);
    std::mutex lock;
    kvzsim::SimServer server(station, lock);
    kvzsim::ServerOptions so;
    so.serialDevice = options->serial;
    so.baud = options->baud;
    if (!server.Open(so, error)) {
        std::fprintf(stderr, "VORirezov.uve: %s\n", error.c_str());
        return 1;
    }

    g_server = &server;
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The window is hidden unless asked for; where there is no display at all
    // (a service without a desktop) it is left out instead of failing.
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (options->headless || (!options->show && !display)) {
        server.Run();
        g_server = nullptr;
        return 0;
    }

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Regler-Simulation"));
    SimWindow window(
        [&] {
            std::lock_guard<std::mutex> g(lock);
            return kvzsim::TakeSnapshot(station);
        },
        [&](const std::string& cmd) { return server.Control(cmd); });
    if (options->show) window.show();
    std::thread worker([&] {
        server.Run();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    int rc = app.exec();
    server.Stop();
    worker.join();
    g_server = nullptr;
    return rc;
}
