#include "app/dados/outro_lugar_programa.h"

#include <QWebEngineView>

#include "app/janela/aviso_programa.h"
#include "backup/outro_lugar.h"
#include "core/identidade.h"
#include "core/linha_erro.h"
#include "core/pastas.h"

namespace torvelina {

namespace {

// Thrown from the writing's progress when the program closes: not a failure of the place.
struct Interrompida {};

}  // namespace

CopiasOutroLugar::CopiasOutroLugar(QWebEngineView& vista, std::function<bool()> copia_pronta,
                                   std::function<QDateTime()> relogio,
                                   std::chrono::milliseconds intervalo)
    : QObject(&vista),
      vista_(&vista),
      copia_pronta_(std::move(copia_pronta)),
      relogio_(relogio ? std::move(relogio) : std::function(&QDateTime::currentDateTime)) {
    // The first attempt waits for the copy at start: it may be the copy to take there.
    espera_inicio_.setInterval(200);
    connect(&espera_inicio_, &QTimer::timeout, this, [this] {
        if (copia_pronta_ && !copia_pronta_()) return;
        espera_inicio_.stop();
        pedir();
    });
    espera_inicio_.start();
    periodico_.setInterval(intervalo);
    connect(&periodico_, &QTimer::timeout, this, &CopiasOutroLugar::pedir);
    connect(&vista, &QWebEngineView::loadFinished, this, [this] {
        pagina_pronta_ = true;
        mostrar_aviso_pendente();
    });
}

CopiasOutroLugar::~CopiasOutroLugar() {
    if (fio_.joinable()) {
        fio_.request_stop();
        fio_.join();
    }
}

void CopiasOutroLugar::pedir() {
    if (espera_inicio_.isActive()) return;  // the first attempt comes once the copy has ended
    if (rodando_) {
        de_novo_ = true;
        return;
    }
    comecar();
}

void CopiasOutroLugar::comecar() {
    rodando_ = true;
    de_novo_ = false;
    if (fio_.joinable()) fio_.join();
    const QString pasta = pastas().PASTA;
    const QDateTime agora = relogio_();
    const bool primeira = primeira_;
    primeira_ = false;
    const QDateTime marcar = std::exchange(marcar_avisado_, QDateTime());
    fio_ = std::jthread([this, pasta, agora, primeira, marcar](std::stop_token parar) {
        QString aviso;
        if (marcar.isValid()) marcar_outro_lugar_avisado(pasta, marcar);
        try {
            const GravacaoOutroLugar g = copiar_para_outro_lugar(pasta, agora, [&parar](qint64) {
                if (parar.stop_requested()) throw Interrompida{};
            });
            if (g.resultado == GravacaoOutroLugar::Resultado::Falhou)
                escrever_linha_erro(QStringLiteral("cópia não guardada no outro lugar: ") +
                                    g.motivo);
            if (primeira) aviso = aviso_devido_outro_lugar(pasta, agora);
        } catch (const Interrompida&) {
            return;
        }
        // Dropped should this object go first (it stops and joins this thread).
        QMetaObject::invokeMethod(
            this, [this, aviso, agora] { terminou(aviso, agora); }, Qt::QueuedConnection);
    });
}

void CopiasOutroLugar::terminou(const QString& aviso, const QDateTime& quando) {
    rodando_ = false;
    if (!periodico_.isActive()) periodico_.start();
    if (!aviso.isEmpty()) {
        aviso_ = aviso;
        aviso_em_ = quando;
        mostrar_aviso_pendente();
    }
    if (de_novo_) comecar();
}

void CopiasOutroLugar::mostrar_aviso_pendente() {
    if (!pagina_pronta_ || aviso_.isEmpty() || !vista_) return;
    const QString aviso = std::exchange(aviso_, QString());
    const QPointer<CopiasOutroLugar> eu(this);
    if (!mostrar_aviso(vista_, aviso) || !eu) return;
    marcar_avisado_ = aviso_em_;
    pedir();
}

}  // namespace torvelina
