#include "instance/instancia.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "core/espaco_livre.h"
#include "core/identidade.h"
#include "core/linha_erro.h"
#include "core/pastas.h"
#include "instance/canal_local.h"

namespace torvelina {

namespace {

// The whole exchange: a later start asks for the window and the running program answers once
// it has shown it. Nothing else is read, and nothing else is done.
const QByteArray PEDIDO = "mostrar a janela\n";
const QByteArray RESPOSTA = "pronto\n";
// A connection that does not make its request in this time is dropped.
constexpr int ESPERA_PEDIDO_MS = 5000;
// A lock file with nothing readable in it is a run's that died while making it (a power cut)
// once it is this old; younger, it may be a start's that is writing it right now.
constexpr qint64 IDADE_TRAVA_ILEGIVEL_MS = 5000;
// The quick way's wait: a running program answers in milliseconds; one that is still starting
// or does not answer is left to the full wait.
constexpr int ESPERA_CEDO_MS = 2000;

int restante_ms(const QDeadlineTimer& prazo) {
    return static_cast<int>(std::max<qint64>(0, prazo.remainingTime()));
}

class Titular final : public InstanciaUnica {
  public:
    Titular(std::unique_ptr<QLockFile> trava, const QString& nome, const QString& falha_nome)
        : trava_(std::move(trava)) {
        QObject::connect(&servidor_, &QLocalServer::newConnection, &servidor_,
                         [this] { aceitar(); });
        servidor_.setSocketOptions(QLocalServer::UserAccessOption);
        QString falha = falha_nome;
        if (falha.isEmpty()) {
            // The lock is ours: a channel still there was left by a run that died.
            QLocalServer::removeServer(nome);
            if (!servidor_.listen(nome)) falha = servidor_.errorString();
        }
        // The program works without the channel; a later start then reports no answer.
        if (!falha.isEmpty())
            escrever_linha_erro(QStringLiteral("outra abertura não poderá trazer esta janela: ") +
                                falha);
    }

    ~Titular() override { servidor_.close(); }

    void atender(std::function<void()> mostrar) override { mostrar_ = std::move(mostrar); }

  private:
    void aceitar() {
        while (QLocalSocket* s = servidor_.nextPendingConnection()) {
            s->setReadBufferSize(PEDIDO.size());
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { responder(*s); });
            QTimer::singleShot(ESPERA_PEDIDO_MS, s, [s] { descartar(*s); });
        }
    }

    void responder(QLocalSocket& s) {
        if (s.bytesAvailable() < PEDIDO.size()) return;
        if (s.read(PEDIDO.size()) != PEDIDO) return descartar(s);
        try {
            if (mostrar_) mostrar_();
        } catch (...) {
            // The window is gone: the program is closing, and the other start will take over.
            return descartar(s);
        }
        s.write(RESPOSTA);
        s.disconnectFromServer();
    }

    static void descartar(QLocalSocket& s) {
        s.abort();
        s.deleteLater();
    }

    // Declared first, so it goes last: the server closes while the folder is still held.
    std::unique_ptr<QLockFile> trava_;
    QLocalServer servidor_;
    std::function<void()> mostrar_;
};

// Asks the program at `nome` to show its window; whether it answered before `prazo`.
bool pedir_janela(const QString& nome, const QDeadlineTimer& prazo) {
    QLocalSocket s;
    s.connectToServer(nome);
    if (!s.waitForConnected(restante_ms(prazo))) return false;
    s.write(PEDIDO);
    s.flush();
    QByteArray resposta;
    while (resposta.size() < RESPOSTA.size()) {
        if (!s.waitForReadyRead(restante_ms(prazo))) return false;
        resposta += s.read(RESPOSTA.size() - resposta.size());
    }
    return resposta == RESPOSTA;
}

// Removes a lock file that names no run and is old enough; whether it did. Never one that a
// live run holds: the system refuses that (an open file on Windows, a native lock elsewhere).
bool descartar_trava_ilegivel(QLockFile& trava) {
    if (trava.getLockInfo(nullptr, nullptr, nullptr)) return false;
    const QDateTime feita = QFileInfo(trava.fileName()).lastModified();
    if (!feita.isValid() ||
        std::abs(feita.msecsTo(QDateTime::currentDateTime())) < IDADE_TRAVA_ILEGIVEL_MS)
        return false;
    return trava.removeStaleLockFile();
}

}  // namespace

bool entregue_antes_de_abrir(int& argc, char** argv) {
    const QCoreApplication app(argc, argv);
    try {
        const QString pasta = pastas().PASTA;
        // The lock is only read, never taken here: with no run named in it, or a dead one (whose
        // channel refuses the connection), the full way takes it from here.
        qint64 pid = 0;
        if (!QLockFile(arquivo_trava(pasta)).getLockInfo(&pid, nullptr, nullptr)) return false;
        ceder_primeiro_plano(pid);
        return pedir_janela(canal_da_pasta(pasta), QDeadlineTimer(ESPERA_CEDO_MS));
    } catch (const std::exception&) {
        return false;
    }
}

ProgramaSemResposta::ProgramaSemResposta()
    : std::runtime_error(std::string("o ") + APP_NOME +
                         " já está aberto, mas não está respondendo. Aguarde alguns instantes e "
                         "tente de novo.") {}

QString arquivo_trava(const QString& pasta) {
    return QDir(pasta).filePath(QStringLiteral("instancia.lock"));
}

QString canal_da_pasta(const QString& pasta) {
    // The folder itself where it exists, however the path reaches it.
    QString real = QFileInfo(pasta).canonicalFilePath();
    if (real.isEmpty()) real = QDir::cleanPath(pasta);
    const QByteArray resumo = QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha256);
    return nome_do_canal(QString::fromLatin1(resumo.toHex().left(24)));
}

namespace {

// The data folder `pasta`, created, and its lock, not yet taken. Held for a whole run, however
// long: only a dead holder makes it stale, never its age.
std::unique_ptr<QLockFile> trava_da_pasta(const QString& pasta) {
    if (!QDir().mkpath(pasta))
        throw std::runtime_error("não foi possível criar a pasta de dados " + pasta.toStdString());
    auto trava = std::make_unique<QLockFile>(arquivo_trava(pasta));
    trava->setStaleLockTime(0);
    return trava;
}

// Takes `trava` now: true when taken (a lock left by a run that ended without releasing it is
// taken over), false when a live run holds it.
bool tomar(QLockFile& trava) {
    for (;;) {
        if (trava.tryLock(0)) return true;
        if (trava.error() != QLockFile::LockFailedError) {
            // The lock file names the process that holds it: a few hundred bytes.
            constexpr qint64 TAMANHO_TRAVA = 512;
            const std::string falha = "não foi possível gravar " + trava.fileName().toStdString();
            if (!sobraria_espaco(QFileInfo(trava.fileName()).absolutePath(), TAMANHO_TRAVA, 0))
                throw std::runtime_error(falha +
                                         ": o disco do computador está cheio. Libere espaço "
                                         "(apague arquivos que não usa e esvazie a lixeira) e "
                                         "abra o " +
                                         std::string(APP_NOME) + " de novo.");
            throw std::runtime_error(falha);
        }
        if (!descartar_trava_ilegivel(trava)) return false;
    }
}

}  // namespace

std::unique_ptr<QLockFile> travar_pasta(const QString& pasta) {
    auto trava = trava_da_pasta(pasta);
    if (!tomar(*trava)) return nullptr;
    return trava;
}

std::unique_ptr<InstanciaUnica> assumir_ou_entregar(const QString& pasta,
                                                    std::chrono::milliseconds espera) {
    auto trava = trava_da_pasta(pasta);
    QString nome, falha_nome;
    try {
        nome = canal_da_pasta(pasta);
    } catch (const std::exception& e) {
        falha_nome = QString::fromUtf8(e.what());
    }

    const QDeadlineTimer prazo(espera);
    for (;;) {
        if (tomar(*trava)) return std::make_unique<Titular>(std::move(trava), nome, falha_nome);
        qint64 pid = 0;
        if (trava->getLockInfo(&pid, nullptr, nullptr)) ceder_primeiro_plano(pid);
        // Not listening yet (starting), or closing: try again until the holder answers or ends.
        if (!nome.isEmpty() && pedir_janela(nome, prazo)) return nullptr;
        if (prazo.hasExpired()) throw ProgramaSemResposta();
        QThread::msleep(50);
    }
}

}  // namespace torvelina
