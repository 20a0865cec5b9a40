#include "app/downloads/downloads_pagina.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <chrono>
#include <vector>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "bridge/pagina_sistema.h"
#include "core/contagem_recente.h"
#include "core/encerramento.h"
#include "core/espaco_livre.h"
#include "core/identidade.h"
#include "core/nome_arquivo.h"
#include "core/script_toast.h"
#include "update/rede.h"

namespace torvelina {

namespace {

using Pedido = QWebEngineDownloadRequest;

QString entre_aspas(const QString& nome) {
    return QStringLiteral("“") + nome + QStringLiteral("”");
}

// Why a download stopped, in words, from the engine's reason.
QString motivo(Pedido::DownloadInterruptReason razao) {
    switch (razao) {
        case Pedido::FileNoSpace:
        case Pedido::FileTooLarge:
            return QStringLiteral("disco cheio");
        case Pedido::FileAccessDenied:
            return QStringLiteral("sem permissão para gravar na pasta Downloads");
        case Pedido::FileNameTooLong:
            return QStringLiteral("o nome do arquivo é longo demais para esta pasta");
        case Pedido::FileVirusInfected:
        case Pedido::FileBlocked:
        case Pedido::FileSecurityCheckFailed:
            return QStringLiteral("o sistema bloqueou o arquivo");
        case Pedido::NetworkFailed:
        case Pedido::NetworkTimeout:
        case Pedido::NetworkDisconnected:
        case Pedido::NetworkServerDown:
        case Pedido::NetworkInvalidRequest:
        case Pedido::ServerFailed:
        case Pedido::ServerBadContent:
        case Pedido::ServerUnauthorized:
        case Pedido::ServerCertProblem:
        case Pedido::ServerForbidden:
        case Pedido::ServerUnreachable:
            return QStringLiteral("a conexão falhou");
        default:
            return QStringLiteral("erro ao gravar o arquivo");
    }
}

class DownloadsDaPagina : public QObject {
  public:
    DownloadsDaPagina(QWebEngineProfile& perfil, QWebEngineView& vista, QString pasta)
        : QObject(&vista), vista_(&vista), pasta_(std::move(pasta)) {
        connect(&perfil, &QWebEngineProfile::downloadRequested, this,
                [this](Pedido* pedido) { receber(pedido); });
        ao_carregar_pelo_programa(*vista.page(), [self = QPointer<DownloadsDaPagina>(this)] {
            if (!self) return;
            self->recentes_.clear();
            self->lote_ = Lote::Livre;
        });
    }

  private:
    // What the user said of a page that downloads a lot, until the program loads it again.
    enum class Lote { Livre, Perguntando, Permitido, Bloqueado };

    // A request not accepted here is refused by the engine once this returns.
    void receber(Pedido* pedido) {
        if (!vista_ || pedido->page() != vista_->page() || pedido->isSavePageDownload()) return;
        const QString proposto = pedido->suggestedFileName().isEmpty()
                                     ? pedido->downloadFileName()
                                     : pedido->suggestedFileName();
        const QString nome = nome_arquivo_simples(proposto);
        if (executa_programa(nome)) {
            avisar(QStringLiteral("O arquivo %1 não foi baixado: por segurança, a página não pode "
                                  "salvar arquivos que abrem programas.")
                       .arg(entre_aspas(nome)));
            return;
        }
        const QPointer<DownloadsDaPagina> self(this);
        if (!permitido_pelo_usuario() || !self) return;
        // The downloads under way have not written all they will yet: their rest counts too. A
        // size not known yet is weighed as soon as it is (acompanhar).
        const qint64 a_gravar = std::max<qint64>(1, pedido->totalBytes()) + ainda_a_gravar();
        if (!sobraria_espaco(pasta_, a_gravar, MARGEM_LIVRE_DOWNLOAD)) {
            avisar_sem_espaco(nome, a_gravar);
            return;
        }
        if (!QDir().mkpath(pasta_)) {
            avisar(QStringLiteral("Não foi possível baixar o arquivo %1: a pasta Downloads não "
                                  "pôde ser criada.")
                       .arg(entre_aspas(nome)));
            return;
        }
        const QString livre = nome_livre(nome);
        pedido->setDownloadDirectory(pasta_);
        pedido->setDownloadFileName(livre);
        reservados_.insert(livre.toLower());
        em_curso_.push_back({pedido, QDir(pasta_).filePath(livre)});
        acompanhar(pedido, livre, QDir(pasta_).filePath(livre));
        pedido->accept();
    }

    // Bytes the downloads under way are still to write, as far as their sizes are known. What
    // the engine has written is read on the disk: the engine tells it late.
    qint64 ainda_a_gravar() {
        std::erase_if(em_curso_, [](const EmCurso& d) { return !d.pedido; });
        qint64 soma = 0;
        for (const EmCurso& d : std::as_const(em_curso_)) {
            const qint64 total = d.pedido->totalBytes();
            const qint64 gravados =
                std::max(d.pedido->receivedBytes(), QFileInfo(d.caminho).size());
            if (total > 0) soma += std::max<qint64>(0, total - gravados);
        }
        return soma;
    }

    bool permitido_pelo_usuario() {
        switch (lote_) {
            case Lote::Permitido:
                return true;
            case Lote::Perguntando:
            case Lote::Bloqueado:
                return false;
            case Lote::Livre:
                break;
        }
        if (contar_no_intervalo(recentes_, std::chrono::steady_clock::now(),
                                std::chrono::minutes(1)) <= DOWNLOADS_POR_MINUTO)
            return true;
        lote_ = Lote::Perguntando;
        const QPointer<DownloadsDaPagina> self(this);
        const bool sim = perguntar();
        if (!self) return false;
        lote_ = sim ? Lote::Permitido : Lote::Bloqueado;
        return sim;
    }

    bool perguntar() {
        if (!vista_) return false;
        CaixaDoPrograma caixa(
            vista_, QMessageBox::Question,
            QStringLiteral("A página do sistema iniciou mais de %1 downloads no último minuto."
                           "\n\nPermitir que ela continue baixando arquivos?")
                .arg(DOWNLOADS_POR_MINUTO));
        caixa.sim_e_nao(QStringLiteral("Permitir"), QStringLiteral("Não permitir"));
        // Asked inside the engine's call, which waits for the answer.
        return executar_dialogo(caixa.get(), Chamador::Motor) == QMessageBox::Yes;
    }

    // A name free in the folder and among the downloads under way, "nome (1).ext" and so on:
    // the engine writes over whatever is at the name it is given.
    QString nome_livre(const QString& nome) const {
        const QDir pasta(pasta_);
        for (int n = 0;; ++n) {
            const QString candidato = nome_arquivo_numerado(nome, n);
            if (!reservados_.contains(candidato.toLower()) &&
                !QFileInfo::exists(pasta.filePath(candidato)))
                return candidato;
        }
    }

    void acompanhar(Pedido* pedido, const QString& nome, const QString& caminho) {
        // Set when we stopped it for the disk's sake: told already, and nothing may stay.
        auto sem_espaco = std::make_shared<bool>(false);
        connect(pedido, &Pedido::totalBytesChanged, this, [this, pedido, nome, sem_espaco] {
            if (*sem_espaco || pedido->isFinished() || pedido->totalBytes() <= 0) return;
            const qint64 livre = espaco_livre(pasta_);
            // Its own rest is in ainda_a_gravar now, beside the others'.
            if (livre < 0 || sobraria(livre, ainda_a_gravar(), MARGEM_LIVRE_DOWNLOAD)) return;
            *sem_espaco = true;
            avisar_sem_espaco(nome, ainda_a_gravar());
            pedido->cancel();
        });
        connect(pedido, &Pedido::receivedBytesChanged, this, [this, pedido, nome, sem_espaco] {
            if (*sem_espaco || pedido->isFinished()) return;
            const qint64 livre = espaco_livre(pasta_);
            if (livre < 0 || livre >= MARGEM_LIVRE_DOWNLOAD) return;
            *sem_espaco = true;
            avisar_sem_espaco(nome, std::max(pedido->totalBytes(), pedido->receivedBytes()));
            pedido->cancel();
        });
        connect(pedido, &Pedido::stateChanged, this,
                [this, pedido, nome, caminho, sem_espaco](Pedido::DownloadState estado) {
                    if (estado == Pedido::DownloadRequested || estado == Pedido::DownloadInProgress)
                        return;
                    reservados_.remove(nome.toLower());
                    std::erase_if(em_curso_,
                                  [pedido](const EmCurso& d) { return d.pedido == pedido; });
                    if (estado == Pedido::DownloadCompleted) return;
                    // A download cut off leaves no piece of a file behind.
                    QFile::remove(caminho);
                    if (estado == Pedido::DownloadInterrupted && !*sem_espaco &&
                        !sinal_encerramento().stop_requested() && !fechando_em_ordem())
                        avisar(QStringLiteral("Não foi possível baixar o arquivo %1: %2.")
                                   .arg(entre_aspas(nome), motivo(pedido->interruptReason())));
                });
    }

    void avisar_sem_espaco(const QString& nome, qint64 tamanho) {
        avisar(QStringLiteral("O arquivo %1 não foi baixado: não há espaço livre suficiente no "
                              "disco (são necessários %2 MB).")
                   .arg(entre_aspas(nome))
                   .arg(megas_necessarios(tamanho, MARGEM_LIVRE_DOWNLOAD)));
    }

    void avisar(const QString& texto) {
        if (vista_ && vista_->page())
            vista_->page()->runJavaScript(script_toast(texto.toStdString()));
    }

    QPointer<QWebEngineView> vista_;
    QString pasta_;
    std::vector<std::chrono::steady_clock::time_point> recentes_;
    Lote lote_ = Lote::Livre;
    // Names (in lower case) of the downloads under way, which may not be on the disk yet.
    QSet<QString> reservados_;
    // The downloads under way and where each lands.
    struct EmCurso {
        QPointer<Pedido> pedido;
        QString caminho;
    };
    std::vector<EmCurso> em_curso_;
};

}  // namespace

QString pasta_downloads() {
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return pasta.isEmpty() ? QDir::home().filePath(QStringLiteral("Downloads")) : pasta;
}

void controlar_downloads(QWebEngineProfile& perfil, QWebEngineView& vista, const QString& pasta) {
    new DownloadsDaPagina(perfil, vista, pasta);
}

}  // namespace torvelina
