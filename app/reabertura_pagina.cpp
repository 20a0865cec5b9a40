/*
 * Reloads the page after its renderer crashes and asks the user when crashes repeat.
 * reabrir_depois_de_falhas wires two signals that share one Falhas: the termination signal records
 * the crash through registrar_falha and schedules either a reload or the question, and
 * loadFinished shows the notice once the reload succeeds. Reload and question run from the event
 * loop, after the signal has returned, and check that the view still exists.
 */
#include "app/reabertura_pagina.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "app/dialogos_em_curso.h"
#include "bridge/pagina_sistema.h"
#include "core/contagem_recente.h"
#include "core/encerramento.h"
#include "core/identidade.h"

namespace torvelina {

namespace {

constexpr std::chrono::minutes JANELA_FALHAS(2);
constexpr std::size_t FALHAS_ATE_PERGUNTAR = 3;

const char* const AVISO_REABERTA =
    "A página foi reaberta depois de uma falha. Confira se o que você estava fazendo foi salvo.";

// The crashes seen on one view, whether a reload after one is under way, and its notice.
struct Falhas {
    std::vector<std::chrono::steady_clock::time_point> historico;
    bool avisar_ao_carregar = false;
    QPointer<QMessageBox> aviso;
};

// The program's own notice, over the window without holding it: the page's `toast` is the
// page's to swallow or to fake.
void avisar_reabertura(QWebEngineView& vista, Falhas& falhas) {
    // One notice at a time: the pointer clears itself once the closed box is deleted, and a later
    // reload may then show another.
    if (falhas.aviso) return;
    auto* caixa = new QMessageBox(QMessageBox::Information, QString::fromUtf8(APP_NOME),
                                  QString::fromUtf8(AVISO_REABERTA), QMessageBox::Ok, &vista);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    caixa->setWindowModality(Qt::NonModal);
    falhas.aviso = caixa;
    caixa->show();
}

}  // namespace

DepoisDaFalha registrar_falha(std::vector<std::chrono::steady_clock::time_point>& historico,
                              std::chrono::steady_clock::time_point agora) {
    // With crashes at 0:00, 0:50 and 1:40, the first two give counts 1 and 2 and reload; the third
    // gives 3 and asks.
    if (contar_no_intervalo(historico, agora, JANELA_FALHAS) < FALHAS_ATE_PERGUNTAR)
        return DepoisDaFalha::Reabrir;
    // Without this, a crash soon after "Tentar de novo" would ask again at once instead of
    // reloading.
    historico.clear();
    return DepoisDaFalha::Perguntar;
}

RespostaFalhas perguntar_depois_de_falhas(QWidget* janela,
                                          const std::optional<QString>& versao_anterior) {
    NoHeap<QMessageBox> caixa(
        QMessageBox::Warning, QString::fromUtf8(APP_NOME),
        QStringLiteral("A página do sistema parou de funcionar várias vezes seguidas."),
        QMessageBox::NoButton, janela);
    QPushButton* tentar =
        caixa->addButton(QStringLiteral("Tentar de novo"), QMessageBox::AcceptRole);
    QPushButton* fechar = caixa->addButton(
        QStringLiteral("Fechar o ") + QString::fromUtf8(APP_NOME), QMessageBox::RejectRole);
    // Null without an earlier version, which is why the answer tests the pointer before comparing
    // it with clickedButton().
    QPushButton* voltar =
        versao_anterior
            ? caixa->addButton(
                  QStringLiteral("Voltar para a versão anterior (%1)").arg(*versao_anterior),
                  QMessageBox::DestructiveRole)
            : nullptr;
    caixa->setDefaultButton(tentar);
    // Escape and the box's own close button count as this choice.
    caixa->setEscapeButton(fechar);
    // Over a page that may not answer: the window's close button must still close the program.
    if (!executar_dialogo_da_pagina(caixa.get(), janela, Chamador::Programa) || !caixa)
        return RespostaFalhas::Fechar;
    if (caixa->clickedButton() == tentar) return RespostaFalhas::TentarDeNovo;
    if (voltar && caixa->clickedButton() == voltar) return RespostaFalhas::Voltar;
    return RespostaFalhas::Fechar;
}

void reabrir_depois_de_falhas(QWebEngineView& vista, const QUrl& endereco,
                              std::function<bool()> tentar_de_novo, SaidasDeFalha saidas) {
    std::function<RespostaFalhas()> perguntar;
    if (tentar_de_novo) {
        perguntar = [tentar_de_novo] {
            return tentar_de_novo() ? RespostaFalhas::TentarDeNovo : RespostaFalhas::Fechar;
        };
    } else {
        // The version is read when the question opens, not when the signals are connected, so it
        // reflects what is kept by then.
        perguntar = [v = QPointer<QWebEngineView>(&vista), saidas] {
            return perguntar_depois_de_falhas(
                v, saidas.versao_anterior ? saidas.versao_anterior() : std::nullopt);
        };
    }
    // Kept alive by the lambdas that capture it, so it lasts as long as the connections.
    auto falhas = std::make_shared<Falhas>();
    const QPointer<QWebEngineView> v(&vista);
    // The same page again: what the user decided for it stays.
    const auto carregar = [v, endereco, falhas] {
        if (!v) return;
        // Set before the load starts, so that the loadFinished handler can tell a reload after a
        // crash from an ordinary load.
        falhas->avisar_ao_carregar = true;
        carregar_pelo_programa(*v->page(), endereco, CargaPrograma::MesmaPagina);
    };

    QObject::connect(vista.page(), &QWebEnginePage::renderProcessTerminated, &vista,
                     [v, falhas, carregar, perguntar, saidas](
                         QWebEnginePage::RenderProcessTerminationStatus st, int) {
                         if (st == QWebEnginePage::NormalTerminationStatus ||
                             sinal_encerramento().stop_requested() || !v)
                             return;
                         // Comes before registrar_falha: a crash dealt with here does not count
                         // towards the three.
                         if (saidas.tratar && saidas.tratar()) return;
                         if (registrar_falha(falhas->historico, std::chrono::steady_clock::now()) ==
                             DepoisDaFalha::Reabrir) {
                             // Out of the engine's own signal, which is no place to load a page
                             // from.
                             QTimer::singleShot(0, v, carregar);
                             return;
                         }
                         // The view may go while the question is open, so each answer checks `v`
                         // again; carregar does so itself.
                         QTimer::singleShot(0, v, [v, carregar, perguntar, saidas] {
                             if (!v) return;
                             switch (perguntar()) {
                                 case RespostaFalhas::TentarDeNovo:
                                     carregar();
                                     break;
                                 case RespostaFalhas::Voltar:
                                     if (v && saidas.voltar) saidas.voltar();
                                     break;
                                 case RespostaFalhas::Fechar:
                                     // Skipped when an orderly close is already under way, so that
                                     // it is not started twice.
                                     if (v && !fechando_em_ordem()) fechar_janela_em_ordem(v);
                                     break;
                             }
                         });
                     });

    QObject::connect(&vista, &QWebEngineView::loadFinished, &vista, [v, falhas](bool ok) {
        // An end the engine reports before it has begun the reload is that of the page that went.
        if (!ok || !falhas->avisar_ao_carregar || !v || !carga_do_programa_comecou(*v->page()))
            return;
        // Cleared only here: after a failed load the notice still waits for the next good one, and
        // after this one later loads stay silent.
        falhas->avisar_ao_carregar = false;
        avisar_reabertura(*v, *falhas);
    });
}

}  // namespace torvelina
