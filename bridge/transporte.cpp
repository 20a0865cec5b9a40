#include "bridge/transporte.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <stdexcept>

#include "bridge/api.h"
#include "bridge/ecos_canal.h"
#include "bridge/pagina_sistema.h"
#include "bridge/script_ponte.h"

namespace torvelina {

namespace {

QString novo_segredo() {
    quint64 partes[2];
    QRandomGenerator::system()->fillRange(partes);
    return QString::number(partes[0], 16) + QString::number(partes[1], 16);
}

}  // namespace

void ligar_ponte(QWebEnginePage& pagina, Api& api, const QUrl& endereco) {
    // A fresh secret each run, known only to the script in the page's main frame: calls from
    // frames inside the page, which may reach the same channel, are refused.
    const QString segredo = novo_segredo();

    calar_ecos_do_canal();
    auto* canal = new QWebChannel(&pagina);
    canal->registerObject("api", &api);
    pagina.setWebChannel(canal);

    QWebEngineScript script;
    script.setName("torvelina-ponte");
    script.setSourceCode(script_ponte(segredo));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    pagina.scripts().insert(script);

    // A document that goes (reload, another address, a crashed renderer) never sends the call
    // its pending pieces wait for.
    QObject::connect(&pagina, &QWebEnginePage::loadStarted, &api, &Api::descartar_partes);
    QObject::connect(&pagina, &QWebEnginePage::renderProcessTerminated, &api,
                     &Api::descartar_partes);
    // The spreadsheets chosen belong to the document that chose them.
    QObject::connect(&pagina, &QWebEnginePage::loadStarted, &api, &Api::esquecer_planilhas);
    QObject::connect(&pagina, &QWebEnginePage::renderProcessTerminated, &api,
                     &Api::esquecer_planilhas);
    // Another page class (none in the program) simply keeps no such decision.
    ao_carregar_pelo_programa(pagina, [api = QPointer<Api>(&api)] {
        if (api) api->nova_carga();
    });

    // A link opened by a call the user clicked for spends that click, as a link in the page does.
    // Another page class (none in the program) counts no clicks.
    api.definir_clique([pagina = QPointer<QWebEnginePage>(&pagina)] {
        try {
            return pagina && consumir_ativacao(*pagina);
        } catch (const std::invalid_argument&) {
            return false;
        }
    });
    // Checked on each call, on the GUI thread: the caller holds the secret and the main frame
    // still shows the system page.
    api.definir_guarda(
        [pagina = QPointer<QWebEnginePage>(&pagina), endereco, segredo](const QString& recebido) {
            return pagina && recebido == segredo && mesmo_documento(pagina->url(), endereco);
        });
}

}  // namespace torvelina
