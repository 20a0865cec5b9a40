#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QVariant>
#include <functional>

#include "arquivos_teste.h"
#include "core/pastas.h"
#include "pastas_temporarias.h"
#include "valores_qt_legiveis.h"

class QWebEngineView;

namespace torvelina::teste {

// What Qt does when the system ends the session (WM_QUERYENDSESSION on Windows, the termination
// request on macOS): commitDataRequest with the application's session manager, on this thread,
// returning when the program has answered. GUI thread only.
void terminar_sessao();

// Runs the event loop until `condicao` holds or `limite_ms` passes; whether it held.
bool processar_ate(const std::function<bool()>& condicao, int limite_ms);

// The value of a script expression in `v`'s page, the event loop running meanwhile; a test failure
// and an invalid value when none comes within 30 s. GUI thread.
QVariant js(QWebEngineView& v, const QString& expressao);

// The web views that exist now, shown or not.
int vistas_existentes();

// The dialog the user would answer now: the modal one, else the newest visible dialog window
// (the page's own dialogs leave the window's close button working, so they are not modal);
// null when there is none. GUI thread.
QWidget* dialogo_aberto();

// The text of a notice of the program's (an information box that holds nothing, not a
// question) shown over `v` now; empty when there is none. GUI thread.
QString aviso_mostrado(QWebEngineView& v);

// A message box shown while `acao` runs, accepted as a person would: its title and text, and
// how many web views existed while it was shown (-1 when no box was shown).
struct Aviso {
    QString titulo, texto;
    int vistas = -1;
};
Aviso aceitar_aviso(const std::function<void()>& acao);

// This test program run again as a process of its own, on its disabled case `caso`
// ("Suite.DISABLED_Nome") alone, in the program's environment for `raiz` (ambiente_do_programa)
// with TORVELINA_TESTE_RAIZ set to `raiz` and `variaveis` added, its errors passed on to ours: what
// it printed. A test failure when it has not ended within `limite_ms` or ended with a status
// other than 0. GUI thread.
QString executar_caso(const QString& raiz, const QString& caso,
                      const QProcessEnvironment& variaveis, int limite_ms);

// What a run printed after "`chave`=" on the first line that holds it, to the line's end; empty
// when no line does.
QString valor_impresso(const QString& saida, const QString& chave);

// The next start on the folders of `pastas_em(raiz)`, as a process of its own: its page reads
// the note it finds in web storage, writes `valor` in its place and closes; with `fim` "sessao"
// it ends by the end of the session instead. The note found, "(nada)" when there was none, or
// empty when the start failed (reported as a test failure); `saida_toda` gets all it printed.
QString proxima_nota(const QString& raiz, const QString& valor, const QString& fim = {},
                     QString* saida_toda = nullptr);

}  // namespace torvelina::teste
