/*
 * Defines the shared button captions and the two message entry points. ShowMsg and ShowMsgEx first
 * ask an installed answer provider, which then stands in for the dialog completely. Without a
 * provider they need a QApplication, create a frmHint and return its answer. Each step runs under
 * ErrPtnr, and a failed step leaves the answer at 0.
 */
#include "frame/modHinweis.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/MessageBox.h"

#include <QApplication>

#include <cstdio>
#include <memory>

QString TextYes;
QString TextNo;
QString TextCancel;
QString TextRepeat;
QString TextIgnore;

namespace modHinweis {

namespace {

AnswerProvider g_provider;

bool HaveWindows()
{
    // A bare QCoreApplication has no widgets, so no dialog can be shown; a note goes to stderr and
    // the caller returns 0.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    std::fprintf(stderr, "KVZ3: message without a window system\n");
    return false;
}

}  // namespace

void InitButtonTexts()
{
    // The captions are read once here, in the language chosen at that moment; a later change of
    // language does not update them.
    TextYes = LNG_Main::GetText(1729);
    TextNo = LNG_Main::GetText(1730);
    TextCancel = LNG_Main::GetText(1731);
    TextRepeat = LNG_Main::GetText(1732);
    TextIgnore = LNG_Main::GetText(1733);
}

int16_t ShowMsg(const QString& Hinweistext, const QString& txtButton1, const QString& txtButton2,
                const QString& txtButton3, int32_t msgtype)
{
    ErrPtnr::Proc ep(QStringLiteral("modHinweis"), QStringLiteral("ShowMsg"));
    int16_t answer = 0;
    if (g_provider) {
        ep.Step(1, [&] {
            // The last field tells the provider which entry point asked: false here, true from
            // ShowMsgEx.
            answer = g_provider({msgtype, Hinweistext, {txtButton1, txtButton2, txtButton3}, false});
        });
        return answer;
    }
    if (!HaveWindows()) return answer;
    std::unique_ptr<frmHint> form;
    if (!ep.Step(1, [&] { form = std::make_unique<frmHint>(); })) return answer;
    ep.Step(2, [&] { answer = form->MsgShow(Hinweistext, txtButton1, txtButton2, txtButton3, msgtype); });
    return answer;
}

int16_t ShowMsgEx(int32_t msgtype, const QString& messagetext, const QStringList& buttontxt)
{
    ErrPtnr::Proc ep(QStringLiteral("modHinweis"), QStringLiteral("ShowMsgEx"));
    int16_t answer = 0;
    // Only one to three button texts are accepted; any other count returns 0 without showing
    // anything.
    if (buttontxt.isEmpty() || buttontxt.size() > 3) return answer;
    if (g_provider) {
        ep.Step(1, [&] { answer = g_provider({msgtype, messagetext, buttontxt, true}); });
        return answer;
    }
    if (!HaveWindows()) return answer;
    std::unique_ptr<frmHint> form;
    if (!ep.Step(1, [&] { form = std::make_unique<frmHint>(); })) return answer;
    ep.Step(2, [&] { answer = form->MsgShowEx(msgtype, messagetext, buttontxt); });
    return answer;
}

void SetAnswerProvider(AnswerProvider provider) { g_provider = std::move(provider); }

}  // namespace modHinweis
