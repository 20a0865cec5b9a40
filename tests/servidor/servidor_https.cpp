#include "servidor/servidor_https.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "arquivos_teste.h"

namespace torvelina::teste {

void rodar_openssl(const QString& pasta, const QStringList& argumentos) {
    QProcess p;
    p.setWorkingDirectory(pasta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", argumentos);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + argumentos.join(' ').toStdString() + ": " +
                                 p.readAll().toStdString());
}

namespace {

// The generated body repeats the bytes 0..250: a prime period, so pieces never line up with it.
constexpr qint64 PERIODO = 251;
constexpr qint64 PEDACO = 64 * 1024;
// How much may wait in a socket's buffers before the server stops queueing more.
constexpr qint64 FILA_MAXIMA = 256 * 1024;
// How often a slow answer sends its next bytes.
constexpr int INTERVALO_LENTO_MS = 20;

const QByteArray& bloco_gerado() {
    static const QByteArray bloco = [] {
        QByteArray b(PEDACO + PERIODO, Qt::Uninitialized);
        for (qint64 i = 0; i < b.size(); ++i) b[i] = char(i % PERIODO);
        return b;
    }();
    return bloco;
}

// The whole file; raises when it cannot be read (a certificate must be there).
QByteArray ler_ou_falhar(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + caminho.toStdString());
    return f.readAll();
}

// A key and a certificate signed by the authority for the names in `nomes_alternativos`.
void emitir(const QString& pasta, const QString& nome, const QByteArray& nomes_alternativos,
            int serie) {
    rodar_openssl(
        pasta, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", nome + ".key", "-out", nome + ".csr", "-subj", "/CN=" + nome});
    escrever(pasta + "/" + nome + ".ext",
             "subjectAltName=" + nomes_alternativos +
                 "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                 "extendedKeyUsage=serverAuth\n");
    rodar_openssl(pasta, {"x509", "-req", "-in", nome + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                          "-set_serial", QString::number(serie), "-days", "7", "-out",
                          nome + ".pem", "-extfile", nome + ".ext"});
}

// A certificate for 127.0.0.1 valid only between `inicio` and `fim` (YYYYMMDDHHMMSSZ): the x509
// command of OpenSSL 3.0 cannot set dates, its ca command can.
void emitir_com_datas(const QString& pasta, const QString& nome, const QString& inicio,
                      const QString& fim, int serie) {
    rodar_openssl(
        pasta, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", nome + ".key", "-out", nome + ".csr", "-subj", "/CN=" + nome});
    escrever(pasta + "/" + nome + ".ext",
             "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
             "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    escrever(pasta + "/" + nome + ".cnf",
             "[ca]\ndefault_ca=teste\n[teste]\ndatabase=" + (pasta + "/" + nome).toUtf8() +
                 ".index\nserial=" + (pasta + "/" + nome).toUtf8() +
                 ".serie\nnew_certs_dir=" + pasta.toUtf8() +
                 "\ndefault_md=sha256\npolicy=politica\n[politica]\ncommonName=supplied\n");
    escrever(pasta + "/" + nome + ".index", "");
    escrever(pasta + "/" + nome + ".serie",
             QByteArray::number(serie, 16).rightJustified(2, '0') + "\n");
    rodar_openssl(pasta, {"ca", "-batch", "-config", nome + ".cnf", "-in", nome + ".csr", "-cert",
                          "ca.pem", "-keyfile", "ca.key", "-startdate", inicio, "-enddate", fim,
                          "-notext", "-extfile", nome + ".ext", "-out", nome + ".pem"});
}

Autoridade criar_autoridade() {
    static QTemporaryDir temporaria;  // removed when the process ends
    QString pasta = qEnvironmentVariable("TORVELINA_TESTE_CA");
    if (pasta.isEmpty() || !QFile::exists(pasta + "/ca.pem")) {
        if (!temporaria.isValid()) throw std::runtime_error("no temporary folder");
        pasta = temporaria.path();
        rodar_openssl(pasta,
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "7", "-subj",
                       "/CN=Torvelina Teste CA", "-addext", "basicConstraints=critical,CA:TRUE",
                       "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        emitir(pasta, "local", "IP:127.0.0.1,DNS:localhost", 2);
        emitir(pasta, "outro", "DNS:outro.exemplo.invalid", 3);
        emitir_com_datas(pasta, "vencido", "20200101120000Z", "20200201120000Z", 4);
        emitir_com_datas(pasta, "futuro", "20900101120000Z", "20900201120000Z", 5);
    }
    Autoridade a;
    a.pasta = pasta;
    a.ca_pem = pasta + "/ca.pem";
    a.ca = QSslCertificate(ler_ou_falhar(a.ca_pem));
    if (a.ca.isNull()) throw std::runtime_error("bad test authority certificate");
    return a;
}

QByteArray frase_status(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// One connection's progress through its request and answer.
struct Conexao {
    QByteArray entrada;
    bool respondendo = false;
    bool terminado = false;  // all that will be sent is queued
    Resposta resposta;
    qint64 total = 0;   // body size
    qint64 limite = 0;  // where sending stops (stall or cut), at most total
    qint64 enviados = 0;
    QElapsedTimer desde_o_cabecalho;  // paces a slow answer
    bool agendado = false;            // a slow answer's next bytes are due
};

}  // namespace

Resposta Resposta::texto(QByteArray corpo, int status) {
    Resposta r;
    r.status = status;
    r.corpo = std::move(corpo);
    return r;
}

Resposta Resposta::gerada(qint64 tamanho) {
    Resposta r;
    r.tamanho_gerado = tamanho;
    return r;
}

Resposta Resposta::lenta(qint64 tamanho, qint64 bytes_por_segundo) {
    Resposta r = gerada(tamanho);
    r.bytes_por_segundo = bytes_por_segundo;
    return r;
}

Resposta Resposta::redirecionar(const QUrl& para, int status) {
    Resposta r;
    r.status = status;
    r.cabecalhos.push_back({"Location", para.toEncoded()});
    return r;
}

QByteArray corpo_gerado(qint64 inicio, qint64 n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) b[i] = char((inicio + i) % PERIODO);
    return b;
}

QByteArray Pedido::caminho() const {
    qsizetype q = alvo.indexOf('?');
    return q < 0 ? alvo : alvo.left(q);
}

QByteArray Pedido::query() const {
    qsizetype q = alvo.indexOf('?');
    return q < 0 ? QByteArray() : alvo.mid(q + 1);
}

const Autoridade& autoridade() {
    static const Autoridade a = criar_autoridade();
    return a;
}

void confiar_na_autoridade() {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificate(autoridade().ca);
    QSslConfiguration::setDefaultConfiguration(c);
}

struct ServidorHttps::Estado {
    Certificado certificado;
    quint16 porta = 0;
    std::thread fio;
    QEventLoop* laco = nullptr;

    mutable std::mutex trava;
    std::map<QByteArray, Resposta> rotas;
    std::vector<Pedido> pedidos;
    std::atomic<qint64> bytes_enviados{0};

    // Everything below runs on the server's thread.
    std::map<QTcpSocket*, Conexao> conexoes;

    void rodar(quint16 porta_pedida, std::promise<void>& pronto);
    void aceitar(QTcpServer& servidor);
    void ler_pedido(QTcpSocket* s);
    void continuar(QTcpSocket* s);
};

void ServidorHttps::Estado::rodar(quint16 porta_pedida, std::promise<void>& pronto) {
    QEventLoop l;
    std::unique_ptr<QTcpServer> servidor;
    try {
        if (certificado == Certificado::Nenhum) {
            servidor = std::make_unique<QTcpServer>();
        } else {
            const char* nome = certificado == Certificado::Local       ? "/local"
                               : certificado == Certificado::OutroNome ? "/outro"
                               : certificado == Certificado::Vencido   ? "/vencido"
                                                                       : "/futuro";
            const QString base = autoridade().pasta + nome;
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.setLocalCertificate(QSslCertificate(ler_ou_falhar(base + ".pem")));
            c.setPrivateKey(QSslKey(ler_ou_falhar(base + ".key"), QSsl::Ec));
            c.setPeerVerifyMode(QSslSocket::VerifyNone);
            // Offered so that a client that would speak HTTP/2 gets it, and fails here: this
            // server speaks only HTTP/1.1.
            c.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, "http/1.1"});
            auto ssl = std::make_unique<QSslServer>();
            ssl->setSslConfiguration(c);
            servidor = std::move(ssl);
        }
        QTcpServer* s = servidor.get();
        QObject::connect(s, &QTcpServer::pendingConnectionAvailable, s, [this, s] { aceitar(*s); });
        QObject::connect(s, &QTcpServer::newConnection, s, [this, s] { aceitar(*s); });
        if (!s->listen(QHostAddress::LocalHost, porta_pedida))
            throw std::runtime_error("listen: " + s->errorString().toStdString());
        porta = s->serverPort();
        laco = &l;
    } catch (...) {
        pronto.set_exception(std::current_exception());
        return;
    }
    pronto.set_value();
    l.exec();
    servidor.reset();  // its sockets are its children and go with it
    conexoes.clear();
}

void ServidorHttps::Estado::aceitar(QTcpServer& servidor) {
    while (QTcpSocket* s = servidor.nextPendingConnection()) {
        conexoes[s];
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { ler_pedido(s); });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { continuar(s); });
        if (auto* ssl = qobject_cast<QSslSocket*>(s))
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, s,
                             [this, s] { continuar(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
            conexoes.erase(s);
            s->deleteLater();
        });
        if (s->bytesAvailable()) ler_pedido(s);
    }
}

void ServidorHttps::Estado::ler_pedido(QTcpSocket* s) {
    Conexao& c = conexoes[s];
    c.entrada += s->readAll();
    if (c.respondendo) return;
    const qsizetype fim = c.entrada.indexOf("\r\n\r\n");
    if (fim < 0) return;
    c.respondendo = true;

    Pedido p;
    const QList<QByteArray> linhas = c.entrada.left(fim).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    p.metodo = primeira.value(0);
    p.alvo = primeira.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype dois_pontos = linhas[i].indexOf(':');
        if (dois_pontos > 0)
            p.cabecalhos.insert(linhas[i].left(dois_pontos).trimmed().toLower(),
                                linhas[i].mid(dois_pontos + 1).trimmed());
    }
    {
        std::lock_guard t(trava);
        pedidos.push_back(p);
        auto rota = rotas.find(p.caminho());
        c.resposta = rota != rotas.end() ? rota->second : Resposta::texto("not found", 404);
    }
    if (c.resposta.mudo) return;

    const Resposta& r = c.resposta;
    c.total = r.tamanho_gerado >= 0 ? r.tamanho_gerado : r.corpo.size();
    c.limite = c.total;
    if (r.parar_apos >= 0) c.limite = std::min(c.limite, r.parar_apos);
    if (r.cortar_apos >= 0) c.limite = std::min(c.limite, r.cortar_apos);

    QByteArray cabecalho =
        "HTTP/1.1 " + QByteArray::number(r.status) + " " + frase_status(r.status) + "\r\n";
    if (!r.sem_tamanho) cabecalho += "Content-Length: " + QByteArray::number(c.total) + "\r\n";
    cabecalho += "Connection: close\r\n";
    for (const auto& [nome, valor] : r.cabecalhos) cabecalho += nome + ": " + valor + "\r\n";
    s->write(cabecalho + "\r\n");
    c.desde_o_cabecalho.start();
    continuar(s);
}

void ServidorHttps::Estado::continuar(QTcpSocket* s) {
    auto it = conexoes.find(s);
    if (it == conexoes.end() || !it->second.respondendo || it->second.terminado ||
        it->second.resposta.mudo)
        return;
    Conexao& c = it->second;
    auto* ssl = qobject_cast<QSslSocket*>(s);
    auto na_fila = [&] { return s->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0); };
    qint64 ate = c.limite;
    if (c.resposta.bytes_por_segundo > 0) {
        ate = std::min(ate, c.desde_o_cabecalho.elapsed() * c.resposta.bytes_por_segundo / 1000);
        if (ate < c.limite && !c.agendado) {
            c.agendado = true;
            QTimer::singleShot(INTERVALO_LENTO_MS, s, [this, s] {
                const auto ainda = conexoes.find(s);
                if (ainda == conexoes.end()) return;
                ainda->second.agendado = false;
                continuar(s);
            });
        }
    }
    while (c.enviados < ate && na_fila() < FILA_MAXIMA) {
        const qint64 n = std::min(PEDACO, ate - c.enviados);
        qint64 escritos;
        if (c.resposta.tamanho_gerado >= 0)
            escritos = s->write(bloco_gerado().constData() + c.enviados % PERIODO, n);
        else
            escritos = s->write(c.resposta.corpo.constData() + c.enviados, n);
        if (escritos <= 0) return;
        c.enviados += escritos;
        bytes_enviados += escritos;
    }
    const bool cortar = c.resposta.cortar_apos >= 0 && c.enviados >= c.limite;
    if (c.enviados >= c.total || cortar) {
        c.terminado = true;
        s->disconnectFromHost();  // closes once the queue has drained
    }
}

ServidorHttps::ServidorHttps(Certificado certificado, quint16 porta)
    : estado_(std::make_unique<Estado>()) {
    estado_->certificado = certificado;
    if (certificado != Certificado::Nenhum) autoridade();  // made here, not on the server thread
    std::promise<void> pronto;
    auto futuro = pronto.get_future();
    estado_->fio = std::thread([this, porta, &pronto] { estado_->rodar(porta, pronto); });
    try {
        futuro.get();
    } catch (...) {
        estado_->fio.join();
        throw;
    }
}

ServidorHttps::~ServidorHttps() {
    QMetaObject::invokeMethod(estado_->laco, &QEventLoop::quit, Qt::QueuedConnection);
    estado_->fio.join();
}

void ServidorHttps::rota(const QByteArray& caminho, Resposta resposta) {
    std::lock_guard t(estado_->trava);
    estado_->rotas[caminho] = std::move(resposta);
}

QUrl ServidorHttps::url(const QString& alvo) const {
    const QString esquema = estado_->certificado == Certificado::Nenhum ? "http" : "https";
    return QUrl(esquema + "://127.0.0.1:" + QString::number(estado_->porta) + alvo);
}

quint16 ServidorHttps::porta() const {
    return estado_->porta;
}

std::vector<Pedido> ServidorHttps::pedidos() const {
    std::lock_guard t(estado_->trava);
    return estado_->pedidos;
}

qint64 ServidorHttps::bytes_enviados() const {
    return estado_->bytes_enviados;
}

}  // namespace torvelina::teste
