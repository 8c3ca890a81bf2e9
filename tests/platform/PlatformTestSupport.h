#pragma once

// Shared set-up of the platform tests: an offscreen application, a work
// directory of their own, and the error dialog and message box answered
// without windows while their requests are recorded.

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace ptest {

inline QApplication& App() {
    static int argc = 1;
    static char arg0[] = "platform_test";
    static char* argv[] = {arg0, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A fresh work directory, German texts, and every report and message kept.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QLatin1Char('/');
        Functions::SetWorkDir(tmp.path());
        IniFile::ClearCache();
        LNG_Main::SetLngId(1);
        reports.clear();
        messages.clear();
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return int16_t(ErrPtnr::Leave);
        });
        modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& m) {
            messages.push_back(m);
            return answer;
        });
    }
    void TearDown() override {
        ErrPtnr::SetAnswerProvider({});
        modHinweis::SetAnswerProvider({});
        IniFile::ClearCache();
    }

    QTemporaryDir tmp;
    QString root;  // the temporary folder, ending in "/"
    std::vector<ErrPtnr::Report> reports;
    std::vector<modHinweis::MsgRequest> messages;
    int16_t answer = 2;
};

}  // namespace ptest
