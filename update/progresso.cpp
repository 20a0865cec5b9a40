#include "update/progresso.h"

#include <QFile>
#include <chrono>
#include <stop_token>

#include "update/rede.h"

namespace torvelina {

namespace {

// The window hears of the progress a few times a second: each report is a message to the GUI
// thread, while pieces arrive thousands of times a second on a fast line.
constexpr std::chrono::milliseconds INTERVALO_PROGRESSO(250);

// Takes the progress window away however the download ends.
struct FecharProgresso {
    const Janela& janela;
    ~FecharProgresso() {
        try {
            janela.fechar_progresso();
        } catch (...) {
            // The program is closing, or the window is gone already.
        }
    }
};

}  // namespace

void baixar_com_progresso(const Janela& janela, const QString& url, const QString& destino) {
    std::stop_source cancelar;
    janela.mostrar_progresso([cancelar]() mutable { cancelar.request_stop(); });
    {
        FecharProgresso fechar{janela};
        std::chrono::steady_clock::time_point proximo;
        Acompanhamento acompanhamento;
        acompanhamento.cancelar = cancelar.get_token();
        acompanhamento.progresso = [&](qint64 recebidos, qint64 total) {
            const auto agora = std::chrono::steady_clock::now();
            if (agora < proximo) return;
            proximo = agora + INTERVALO_PROGRESSO;
            janela.atualizar_progresso(recebidos, total);
        };
        baixar(url, destino, ESPERA_DOWNLOAD, acompanhamento);
    }
    // A cancel that came after the last piece but before the window went: the user still said
    // no, so the finished file goes too.
    if (cancelar.stop_requested()) {
        QFile::remove(destino);
        throw Cancelado();
    }
}

}  // namespace torvelina
