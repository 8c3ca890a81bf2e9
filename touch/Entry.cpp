#include "touch/Entry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "frame/ErrPtnr.h"
#include "touch/frmKeyboard.h"
#include "touch/frmKeyboardNUM.h"

namespace Functions {

int16_t NUM_Eingabe(int16_t min, int16_t max, int16_t& value, const QString& prompt, bool allowRelative,
                    float divisor) {
  ErrPtnr::Proc ep("Functions", "NUM_Eingabe");
  int16_t ret = 0;
  frmKeyboardNUM* f = nullptr;
  if (!ep.Step(1, [&] { f = frmKeyboardNUM::instance(); })) return ret;
  if (f->isVisible()) return ret;  // an entry is open already: a second one would take over its members
  if (!ep.Step(2, [&] {
        f->setWindowTitle(prompt);
        NumPadModel& m = f->model();
        m.Eingabe = value;
        m.MinVal = min;
        m.maxval = max;
        // A divisor below 1 would break the display; callers pass 1 or more.
        const double d = std::nearbyint(double(divisor));
        m.DivFaktor = int16_t(std::isfinite(d) ? std::clamp(d, 1.0, 32767.0) : 1.0);
        m.RetCode = 0;
        f->TasteRelativ()->setVisible(allowRelative);
      }))
    return ret;
  if (!ep.Step(3, [&] { f->exec(); })) return ret;
  if (!ep.Step(4, [&] {
        const NumPadModel& m = f->model();
        if (m.RetCode != 0) {
          if (m.Eingabe < INT16_MIN || m.Eingabe > INT16_MAX)
            ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
          value = int16_t(m.Eingabe);
        }
        ret = m.RetCode;
      }))
    return 0;
  return ret;
}

namespace {

// Each entry gets a freshly loaded keyboard, prepared by the launcher, shown
// modally and unloaded again; false always comes with an empty text.
bool runKeyboard(const char* procedure, const std::function<void(frmKeyboard&)>& prepare, QString& result) {
  ErrPtnr::Proc ep("Functions", procedure);
  bool confirmed = false;
  std::unique_ptr<frmKeyboard> f;
  if (!ep.Step(1, [&] { f = std::make_unique<frmKeyboard>(); })) return false;
  if (!ep.Step(2, [&] { prepare(*f); })) return false;
  if (!ep.Step(3, [&] { f->exec(); })) return false;
  ep.Step(4, [&] {
    confirmed = !f->EscPressed;
    result = confirmed ? f->enteredText() : QString();
  });
  f.reset();
  QCoreApplication::processEvents();
  return confirmed;
}

}  // namespace

bool Keyb(const QString& prompt, const QString& defaultText, QString& result, bool multiLine) {
  // The caller may hand the same text in and out.
  const QString caption = prompt;
  const QString start = defaultText;
  result.clear();
  return runKeyboard("Keyb", [&](frmKeyboard& f) { f.prepareText(caption, start, multiLine); }, result);
}

bool KeybPW(const QString& prompt, const QString& /*unused*/, QString& result, bool /*unused2*/) {
  const QString caption = prompt;
  result.clear();
  return runKeyboard("KeybPW", [&](frmKeyboard& f) { f.preparePassword(caption); }, result);
}

}  // namespace Functions
