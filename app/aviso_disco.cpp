#include "app/aviso_disco.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <string>

#include "core/espaco_livre.h"
#include "core/identidade.h"
#include "core/script_toast.h"

namespace torvelina {

void avisar_se_disco_quase_cheio(QWebEngineView& vista, const QString& pasta) {
    // The same rule as every large write of ours: nothing more to write, this margin left.
    if (sobraria_espaco(pasta, 0, LIVRE_MINIMO_AVISO)) return;
    const qint64 livre = espaco_livre(pasta);
    const std::string aviso = "O disco do computador está quase cheio (" +
                              std::to_string(livre / (1024 * 1024)) +
                              " MB livres). Libere espaço para que o " + APP_NOME +
                              " continue guardando os seus dados com segurança.";
    auto conexao = std::make_shared<QMetaObject::Connection>();
    *conexao = QObject::connect(&vista, &QWebEngineView::loadFinished, &vista,
                                [v = QPointer<QWebEngineView>(&vista), aviso, conexao](bool ok) {
                                    if (!ok || !v) return;
                                    QObject::disconnect(*conexao);
                                    v->page()->runJavaScript(script_toast(aviso));
                                });
}

}  // namespace torvelina
