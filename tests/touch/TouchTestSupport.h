#pragma once

#include "support/TestSupport.h"
// Shared set-up of the touch tests: one QApplication, a work directory of
// our own, unexpected failures recorded instead of asked, and a way to act on
// the next modal window from the event loop it runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"

namespace touchtest {

using kvztest::App;

// Unexpected failures seen by ErrPtnr (each answered "leave").
inline QList<ErrPtnr::Report>& Failures() {
  static QList<ErrPtnr::Report> list;
  return list;
}

// A fresh work directory with kvz.ini naming the language.
inline void SetUpStation(int language) {
  App();
  static QTemporaryDir* dir = nullptr;
  delete dir;
  dir = new QTemporaryDir;
  Functions::SetWorkDir(dir->path());
  IniFile::ClearCache();
  IniFile::SetIni("LngPtnr", "LngId", QString::number(language));
  LNG_Main::Reset();
  LNG_Main::SetCommandLine(QString());
  // Texts come in German or English; the data-file language may also be 3.
  LNG_Main::SetWrongLngIdNotifier([](const QString&) {});
  LNG_Main::SetLngId(language == 1 ? 1 : 2);
  CurLanguage::Reset();
  modHinweis::InitButtonTexts();
  Failures().clear();
  ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report& r) -> int16_t {
    Failures().push_back(r);
    return ErrPtnr::Leave;
  });
}

// Calls act with the next visible modal window of type W (polled from the
// event loop the modal window runs); gives up after 10 s.
template <class W>
void OnNextModal(std::function<void(W*)> act) {
  auto* poll = new QTimer(&App());
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act] {
    W* win = qobject_cast<W*>(QApplication::activeModalWidget());
    if (win && win->isVisible()) {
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

}  // namespace touchtest
