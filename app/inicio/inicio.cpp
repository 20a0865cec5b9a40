#include "app/inicio/inicio.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/dados/aviso_disco.h"
#include "app/dados/copias_programa.h"
#include "app/dados/outro_lugar_programa.h"
#include "app/downloads/downloads_pagina.h"
#include "app/inicio/fim_sessao.h"
#include "app/inicio/idioma.h"
#include "app/inicio/instalacao_pagina.h"
#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "app/janela/janela_principal.h"
#include "app/janela/vista_programa.h"
#include "app/saude/saude_pagina.h"
#include "backup/alinhar_logs.h"
#include "bridge/api.h"
#include "bridge/pagina_sistema.h"
#include "bridge/rede_local.h"
#include "bridge/transporte.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/linha_erro.h"
#include "core/pastas.h"
#include "instance/instancia.h"
#include "update/pagina_anterior.h"
#include "update/verificar.h"

namespace torvelina {

namespace {

// The web engine's own storage for the page, kept in the data folder from run to run.
std::unique_ptr<QWebEngineProfile> criar_perfil() {
    auto perfil = std::make_unique<QWebEngineProfile>(QStringLiteral("navegador"));
    perfil->setPersistentStoragePath(pastas().NAVEGADOR);
    perfil->setCachePath(pastas().NAVEGADOR);
    perfil->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    portugues_no_perfil(*perfil);
    recusar_rede_local(*perfil);
    return perfil;
}

// Ends the background thread when `iniciar` leaves, normally or by an exception: every wait in
// it watches the closing signal, so the join is prompt.
struct Fio {
    std::thread t;
    void parar() {
        pedir_encerramento();
        if (t.joinable()) t.join();
    }
    ~Fio() { parar(); }
};

// The run itself; `reabrir` is set when the user chose to restore a copy and the program is to
// start again once this run has released the data folder.
void executar_janela(const Ganchos& ganchos, bool& reabrir) {
    falar_portugues();
    reiniciar_fechamento_em_ordem();
    // One program per data folder, held until the engine below is gone: a second start only
    // brings the running program's window back.
    const std::unique_ptr<InstanciaUnica> instancia = assumir_ou_entregar(pastas().PASTA);
    if (!instancia) return;
    // A restore asked for by the previous run, then the copy of the storage, which takes its
    // files in an instant while the page is installed, before the engine's profile exists (the
    // data as this run found them), and copies them while the engine starts.
    CopiasDaExecucao copias(
        ganchos.agora ? ganchos.agora : std::function(&QDateTime::currentDateTime), [] {
            // Before the engine opens its local storage and before the copy takes it, on the logs
            // cut back to their last whole entry: what this run stores must outlive damage the
            // engine finds in the last block of its log.
            for (const QString& falha : alinhar_logs_do_armazenamento_local(pastas().NAVEGADOR))
                escrever_linha_erro(
                    QStringLiteral("não foi possível preparar o registro do armazenamento local ") +
                    falha);
        });
    const QUrl endereco = QUrl::fromLocalFile(preparar_html());
    // A page update or a way back cut off by the end of the last run is finished or undone.
    conciliar_pagina_anterior();
    copias.esperar_retrato();
    VigiaDanos danos(copias);
    recusar_udp_no_motor();

    // Declared in this order so that they go in reverse: the background thread is joined, then
    // the Api goes (it waits for its calls), then the view and the page, and the profile last.
    // The engine writes out what the page stored only when the page goes before its profile.
    std::unique_ptr<QWebEngineProfile> perfil = criar_perfil();
    std::unique_ptr<QWebEnginePage> pagina(criar_pagina_sistema(perfil.get(), endereco));
    auto vista = std::make_unique<QWebEngineView>();
    vista->setPage(pagina.get());
    preparar_vista(*vista);
    controlar_downloads(*perfil, *vista);
    cuidar_da_pagina(
        *vista, endereco, ganchos.tentar_de_novo, ganchos.tempos_vigia,
        ganchos.relogio_vigia ? ganchos.relogio_vigia : std::function(&RelogioVigia::now));
    new VigiaDisco(*vista, pastas_dos_discos(pastas().PASTA, pastas().NAVEGADOR));
    avisar_se_copias_paradas(*vista, copias);
    // Copies in the second place: once the first copy of this run has ended, then now and then
    // while the program runs, and after every copy made (the view's child).
    auto* outro_lugar = new CopiasOutroLugar(
        *vista, [&copias] { return copias.alguma_concluida(); }, ganchos.agora);
    QObject::connect(&copias, &CopiasDaExecucao::copia_feita, outro_lugar,
                     &CopiasOutroLugar::pedir);
    // A copy that went there before this run found it damaged is taken away at once.
    danos.copias_marcadas = [outro_lugar = QPointer<CopiasOutroLugar>(outro_lugar)] {
        if (outro_lugar) outro_lugar->pedir();
    };
    const Janela janela = criar_janela(vista.get());
    instancia->atender(janela.restaurar_e_mostrar);
    danos.vigiar(janela, [&reabrir, janela] {
        reabrir = true;
        janela.destruir();
    });
    QObject::connect(pagina.get(), &QWebEnginePage::loadFinished, &danos,
                     [&danos] { QTimer::singleShot(0, &danos, [&danos] { danos.verificar(); }); });
    auto api = std::make_unique<Api>(janela);
    ligar_ponte(*pagina, *api, endereco);
    Fio fio;
    // The same teardown, run early when the system ends the session.
    const auto desmontar = [&] {
        fio.parar();
        api.reset();
        vista.reset();
        pagina.reset();
        perfil.reset();
    };
    const FimDeSessao fim_de_sessao(desmontar);

    vista->setWindowTitle(QString::fromUtf8(APP_NOME));
    vista->setMinimumSize(1000, 640);
    vista->resize(1366, 820);
    carregar_pelo_programa(*pagina, endereco, CargaPrograma::PaginaNova);
    vista->showMaximized();
    if (ganchos.janela_aberta) ganchos.janela_aberta(*vista);
    // One copy each new day while the program stays open.
    copias.comecar(ganchos.olhar_relogio_copias);

    std::function<void(const Janela&)> corpo = ganchos.segundo_plano;
    if (!corpo) corpo = verificar_atualizacoes;
    std::exception_ptr falha;
    QTimer::singleShot(0, vista.get(), [&] {
        try {
            fio.t = std::thread([janela, corpo] {
                try {
                    corpo(janela);
                } catch (...) {
                    // Nothing the background work raises may end the program.
                }
            });
        } catch (...) {
            falha = std::current_exception();
            QCoreApplication::exit(1);
        }
    });
    QApplication::exec();
    if (falha) std::rethrow_exception(falha);
}

}  // namespace

void iniciar(const Ganchos& ganchos) {
    bool reabrir = false;
    executar_janela(ganchos, reabrir);
    // The data folder is free now: the new start takes it and restores before its engine opens.
    if (!reabrir) return;
    if (ganchos.reabrir)
        ganchos.reabrir();
    else if (!QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                      QCoreApplication::arguments().mid(1)))
        throw std::runtime_error(
            "não foi possível abrir o programa de novo; abra-o outra vez "
            "para restaurar a cópia dos dados");
}

int executar_programa(const Ganchos& ganchos) {
    QString motivo;
    try {
        iniciar(ganchos);
        return 0;
    } catch (const std::exception& e) {
        motivo = QString::fromUtf8(e.what());
    } catch (...) {
        motivo = QStringLiteral("erro desconhecido");
    }
    return recusar_abertura(motivo);
}

int recusar_abertura(const QString& motivo) {
    escrever_linha_erro(QStringLiteral("não foi possível iniciar: ") + motivo);
    // Shown even when the failed start had begun to close: the person must learn why.
    CaixaDoPrograma caixa(nullptr, QMessageBox::Critical,
                          QStringLiteral("Não foi possível abrir o programa:\n\n") + motivo,
                          QMessageBox::Ok);
    caixa->exec();
    return 1;
}

}  // namespace torvelina
