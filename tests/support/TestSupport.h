#pragma once

// What every test of the program needs: one offscreen application, whole
// files read and written, waiting on the event loop, modal windows answered
// the way an operator would, and a fresh work directory with every report and
// message kept. The real station (bus library and simulator) is in
// StationSupport.h.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"

namespace kvztest {

// The one application of the test process, offscreen unless the caller
// chose a platform.
QApplication& App();

QByteArray ReadAll(const QString& path);
// Creates the folder; replaces the file.
bool WriteAll(const QString& path, const QByteArray& data);

// Waits for the condition, serving events meanwhile; false after the time-out.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// Calls act with the next modal window of type W that appears (polling from
// the event loop the modal window runs). Gives up after 10 s.
template <class W>
void OnNextModal(std::function<void(W*)> act, QWidget* notThis = nullptr)
{
    auto* poll = new QTimer(&App());
    auto* clock = new QElapsedTimer;
    clock->start();
    QPointer<QWidget> skip(notThis);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act, skip] {
        QWidget* w = QApplication::activeModalWidget();
        W* win = qobject_cast<W*>(w);
        if (win && win->isVisible() && win != skip.data()) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            act(win);
        } else if (clock->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            delete clock;
        }
    });
    poll->start(5);
}

// A fresh work directory, German texts, and every report and message kept.
class WorkDirFixture : public ::testing::Test {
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

}  // namespace kvztest
