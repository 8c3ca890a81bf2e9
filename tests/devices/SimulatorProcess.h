#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/BusLibrary.h"
#include "frame/Paths.h"

// The controller simulator as a real process of its own, in a private
// runtime folder that this test process shares through XDG_RUNTIME_DIR.
class SimulatorProcess {
public:
    SimulatorProcess() {
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    ~SimulatorProcess() {
        if (control_ >= 0) {
            ::close(control_);
            ::unlink(controlPath_.c_str());
        }
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) process_.kill();
            process_.waitForFinished(1000);
        }
    }

    static QString Program() { return Functions::AppPath() + "/VORirezov.uve"; }
    QString Folder() const { return runtime_.path() + "/KVZ_SIM/"; }

    // Starts it headless and waits for its sockets.
    bool Start(const QStringList& extraArgs = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(Program(), QStringList{"--headless"} + extraArgs);
        if (!process_.waitForStarted(5000)) return false;
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(Folder() + "SEND") && QFile::exists(Folder() + "CONTROL")) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits for the simulator to end by itself: its exit code, -1 when it
    // still runs after ms or did not end normally.
    int WaitForEnd(int ms) {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    // One line on the control channel; the reply, or empty after 2 s.
    std::string Control(const std::string& line) {
        if (control_ < 0) {
            control_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_un me{};
            me.sun_family = AF_UNIX;
            controlPath_ = (Folder() + "test-control").toStdString();
            ::unlink(controlPath_.c_str());
            std::strncpy(me.sun_path, controlPath_.c_str(), sizeof me.sun_path - 1);
            if (::bind(control_, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return {};
        }
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        const std::string target = (Folder() + "CONTROL").toStdString();
        std::strncpy(to.sun_path, target.c_str(), sizeof to.sun_path - 1);
        if (::sendto(control_, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            return {};
        pollfd p{control_, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return {};
        char buf[4096];
        const ssize_t got = ::recv(control_, buf, sizeof buf, 0);
        return got > 0 ? std::string(buf, size_t(got)) : std::string();
    }

    // The value after "key=" in a control reply.
    static std::string Field(const std::string& reply, const std::string& key) {
        const auto at = reply.find(" " + key + "=");
        if (at == std::string::npos) return {};
        const auto from = at + key.size() + 2;
        return reply.substr(from, reply.find(' ', from) - from);
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
    int control_ = -1;
    std::string controlPath_;
};

// The simulator with the real bus library beside the program talking to it
// over the simulator's sockets, as a test suite over the real bus shares them.
struct SimulatorWithBus {
    SimulatorProcess sim;
    DlBusLibrary bus;

    ::testing::AssertionResult Start(const QStringList& simArgs = {}) {
        if (!QFile::exists(SimulatorProcess::Program())) return ::testing::AssertionFailure() << "simulator not built";
        if (!sim.Start(simArgs)) return ::testing::AssertionFailure() << "simulator did not start";
        if (!bus.Load(DlBusLibrary::DefaultPath()))
            return ::testing::AssertionFailure() << bus.ErrorText().toStdString();
        const int32_t port = bus.KVZ485_SetMasterPortEx(0, 3, 9600, 200, 2);
        if (port != 1) return ::testing::AssertionFailure() << "master port: " << port;
        return ::testing::AssertionSuccess();
    }
};
