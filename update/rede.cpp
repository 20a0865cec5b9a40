#include "update/rede.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QStringDecoder>
#include <QStringEncoder>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>

#include "core/encerramento.h"
#include "core/espaco_livre.h"
#include "update/substituir.h"
#include "versions/json_externo.h"

namespace torvelina {

namespace {

// Pieces of the body are handed on at this size, and the reply buffers no more than this:
// without a bound Qt's buffer grows with a fast body and memory follows the download's size.
constexpr qint64 PEDACO = 64 * 1024;

// A download looks at its disk's free space again after this many bytes written, and each look
// covers the bytes up to the next one: what we write never takes the margin, and what others write
// meanwhile takes at most this much of it.
constexpr qint64 PASSO_ESPACO = 1024 * 1024;
static_assert(PEDACO <= PASSO_ESPACO);

std::string texto(const QString& s) {
    return s.toStdString();
}

bool status_aceito(const QNetworkReply& r) {
    const int status = r.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// The date in the way the clinic writes it.
std::string data(const QDateTime& quando) {
    return texto(quando.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
}

// What is wrong with the server's certificate, from the errors the TLS check found: its dates
// before its name, its name before its authority, which a certificate out of its dates may also
// fail.
CertificadoRecusado certificado_recusado(const QList<QSslError>& erros, const QUrl& url) {
    using M = CertificadoRecusado::Motivo;
    const std::string host = texto(url.host());
    const std::string onde = " (" + texto(url.toDisplayString()) + ")";
    QSslError e = erros.first();
    for (const auto tipo : {QSslError::HostNameMismatch, QSslError::CertificateNotYetValid,
                            QSslError::CertificateExpired})
        for (const QSslError& outro : erros)
            if (outro.error() == tipo) e = outro;
    const QDateTime hoje = QDateTime::currentDateTime();
    switch (e.error()) {
        case QSslError::CertificateExpired:
            return {M::Vencido, "o certificado de segurança de " + host + " venceu em " +
                                    data(e.certificate().expiryDate()) +
                                    " (a data deste computador é " + data(hoje) + ")" + onde};
        case QSslError::CertificateNotYetValid:
            return {M::AindaNaoValido,
                    "o certificado de segurança de " + host + " só vale a partir de " +
                        data(e.certificate().effectiveDate()) + " (a data deste computador é " +
                        data(hoje) + ")" + onde};
        case QSslError::HostNameMismatch:
            return {
                M::OutroNome,
                "o certificado de segurança do servidor é de outro nome, não de " + host + onde};
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return {M::SemConfianca, "o certificado de segurança de " + host +
                                         " não vem de uma autoridade em que este computador "
                                         "confia" +
                                         onde};
        default:
            return {M::Outro, "o certificado de segurança de " + host + " foi recusado" + onde};
    }
}

// The system's own descriptions are in English: each kind of failure said here instead.
std::string descricao_de_rede(QNetworkReply::NetworkError erro, const QUrl& url) {
    switch (erro) {
        case QNetworkReply::ConnectionRefusedError:
            return "o servidor " + texto(url.host()) + " recusou a conexão";
        case QNetworkReply::HostNotFoundError:
            return "o servidor " + texto(url.host()) +
                   " não foi encontrado (sem internet, ou o endereço está errado)";
        case QNetworkReply::TimeoutError:
            return "o servidor " + texto(url.host()) + " não respondeu à conexão";
        case QNetworkReply::SslHandshakeFailedError:
            return "a conexão segura com o servidor " + texto(url.host()) + " falhou";
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return "a conexão de rede caiu";
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return "o proxy da rede falhou";
        default:
            return "erro " + std::to_string(int(erro));
    }
}

// Raises the failure of `r`, each kind as its own type: callers tell a missing file or a refused
// certificate apart.
[[noreturn]] void lancar_falha_da_resposta(const QNetworkReply& r, const QUrl& url,
                                           std::chrono::milliseconds espera,
                                           const QList<QSslError>& tls) {
    const std::string endereco = texto(url.toDisplayString());
    switch (r.error()) {
        case QNetworkReply::OperationCanceledError:
            // Only the transfer timeout cancels a reply that nobody aborted.
            throw FalhaDeRede("tempo esgotado: o servidor ficou " +
                              texto(QString::number(espera.count() / 1000.0)) +
                              " s sem responder (" + endereco + ")");
        case QNetworkReply::RemoteHostClosedError:
            throw FalhaDeRede("o servidor fechou a conexão antes do fim (" + endereco + ")");
        case QNetworkReply::InsecureRedirectError:
            throw FalhaDeRede("redirecionamento para um endereço que não é https recusado (" +
                              endereco + ")");
        default:
            break;
    }
    if (!tls.isEmpty()) throw certificado_recusado(tls, r.url());
    const QVariant status = r.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !status_aceito(r))
        throw RespostaHttp(
            status.toInt(),
            "o servidor respondeu " + std::to_string(status.toInt()) + " " +
                r.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString() +
                " (" + endereco + ")");
    throw FalhaDeRede("falha de rede (" + endereco + "): " + descricao_de_rede(r.error(), r.url()));
}

// Runs `requisicao(url)` to its end in a loop of the calling thread and hands the body of its
// final, 2xx answer to `receber` piece by piece, and its progress to `acompanhamento`; before the
// first piece, `ao_comecar` gets the size the answer announces (negative when none). `espera`
// bounds connecting and each wait for data. Raises with a description on any failure (those of
// `receber` and `ao_comecar` included), Encerrado at once when the program closes and Cancelado
// when `acompanhamento` cancels.
void transferir(const QUrl& url, std::chrono::milliseconds espera,
                const std::function<void(QByteArrayView)>& receber,
                const Acompanhamento& acompanhamento = {},
                const std::function<void(qint64 anunciado)>& ao_comecar = {}) {
    static std::once_flag proxy;
    std::call_once(proxy, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });
    if (sinal_encerramento().stop_requested()) throw Encerrado();
    if (acompanhamento.cancelar.stop_requested()) throw Cancelado();

    QNetworkRequest pedido = requisicao(url);
    pedido.setTransferTimeout(int(espera.count()));
    QNetworkAccessManager gestor;
    QEventLoop laco;
    std::unique_ptr<QNetworkReply> resposta(gestor.get(pedido));
    QNetworkReply* r = resposta.get();
    r->setReadBufferSize(PEDACO);

    std::exception_ptr erro;
    auto falhar = [&] {
        if (!erro) erro = std::current_exception();
        r->abort();
    };
    QByteArray pedaco(PEDACO, Qt::Uninitialized);  // one buffer for every piece
    bool comecou = false;
    auto repassar = [&] {
        try {
            while (r->bytesAvailable() > 0) {
                const qint64 n = r->read(pedaco.data(), pedaco.size());
                if (n <= 0) break;
                // Error pages are not the body asked for.
                if (!status_aceito(*r)) continue;
                if (!comecou) {
                    comecou = true;
                    const QVariant tamanho = r->header(QNetworkRequest::ContentLengthHeader);
                    if (ao_comecar) ao_comecar(tamanho.isValid() ? tamanho.toLongLong() : -1);
                }
                receber(QByteArrayView(pedaco.constData(), n));
            }
        } catch (...) {
            falhar();
        }
    };
    QObject::connect(r, &QNetworkReply::readyRead, &laco, [&] {
        if (!erro) repassar();
    });
    if (acompanhamento.progresso)
        QObject::connect(r, &QNetworkReply::downloadProgress, &laco,
                         [&](qint64 recebidos, qint64 total) {
                             try {
                                 if (!erro && status_aceito(*r))
                                     acompanhamento.progresso(recebidos, total);
                             } catch (...) {
                                 falhar();
                             }
                         });
    QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QList<QSslError> tls;  // what the certificate check refused, told in our words
    QObject::connect(r, &QNetworkReply::sslErrors, &laco,
                     [&](const QList<QSslError>& erros) { tls = erros; });

    std::atomic<bool> encerrado = false, cancelado = false;
    {
        // Closing or cancelling aborts the reply from within this thread's loop, the only safe
        // place.
        auto parar = [r](std::atomic<bool>& motivo) {
            return [r, &motivo] {
                motivo = true;
                QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
            };
        };
        std::stop_callback ao_fechar(sinal_encerramento(), parar(encerrado));
        std::stop_callback ao_cancelar(acompanhamento.cancelar, parar(cancelado));
        if (!r->isFinished()) laco.exec();
    }
    if (encerrado) throw Encerrado();
    if (cancelado) throw Cancelado();
    if (!erro && r->error() == QNetworkReply::NoError) repassar();  // what the last signal left
    if (erro) std::rethrow_exception(erro);
    if (r->error() != QNetworkReply::NoError || !status_aceito(*r))
        lancar_falha_da_resposta(*r, url, espera, tls);
    if (acompanhamento.cabecalhos) acompanhamento.cabecalhos(r->rawHeaderPairs());
}

bool comeca_com(const QByteArray& b, std::initializer_list<uchar> prefixo) {
    if (b.size() < qsizetype(prefixo.size())) return false;
    qsizetype i = 0;
    for (uchar c : prefixo)
        if (uchar(b[i++]) != c) return false;
    return true;
}

}  // namespace

QNetworkRequest requisicao(const QUrl& url) {
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "application/vnd.github+json");
    r.setRawHeader("User-Agent", "Torvelina-Atualizador");
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
    // Over HTTP/2 Qt 6.4 ignores the reply's read buffer limit and a download piles up in
    // memory (half of a 512 MiB body measured); HTTP/1.1 keeps it bounded.
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return r;
}

std::string texto_json_utf8(const QByteArray& corpo) {
    // JSON's own rule for its encodings (RFC 4627, section 3); no Qt decoder tells UTF-32 from
    // UTF-16 by the zero bytes of a text without a byte-order mark.
    using C = QStringConverter::Encoding;
    C codificacao = C::Utf8;
    qsizetype marca = 0;
    if (comeca_com(corpo, {0x00, 0x00, 0xFE, 0xFF})) {
        codificacao = C::Utf32BE, marca = 4;
    } else if (comeca_com(corpo, {0xFF, 0xFE, 0x00, 0x00})) {
        codificacao = C::Utf32LE, marca = 4;
    } else if (comeca_com(corpo, {0xFE, 0xFF})) {
        codificacao = C::Utf16BE, marca = 2;
    } else if (comeca_com(corpo, {0xFF, 0xFE})) {
        codificacao = C::Utf16LE, marca = 2;
    } else if (comeca_com(corpo, {0xEF, 0xBB, 0xBF})) {
        marca = 3;
    } else if (corpo.size() >= 4) {
        if (corpo[0] == 0)
            codificacao = corpo[1] ? C::Utf16BE : C::Utf32BE;
        else if (corpo[1] == 0)
            codificacao = corpo[2] || corpo[3] ? C::Utf16LE : C::Utf32LE;
    } else if (corpo.size() == 2) {
        if (corpo[0] == 0)
            codificacao = C::Utf16BE;
        else if (corpo[1] == 0)
            codificacao = C::Utf16LE;
    }
    const QByteArrayView resto = QByteArrayView(corpo).sliced(marca);
    if (codificacao == C::Utf8) return std::string(resto.data(), resto.size());  // parser checks it

    QStringDecoder decodificador(codificacao, QStringConverter::Flag::ConvertInitialBom);
    const QString s = decodificador.decode(resto);
    // Qt's UTF-16 and UTF-32 decoders pass invalid units through unreported: a valid text is
    // one that encodes back to the very same bytes.
    QStringEncoder codificador(codificacao, QStringConverter::Flag::ConvertInitialBom);
    if (!s.isValidUtf16() || QByteArray(codificador.encode(s)) != resto)
        throw std::runtime_error("o manifesto tem bytes inválidos na sua codificação");
    return s.toStdString();
}

QString endereco_sem_cache(const QString& url) {
    return url + QStringLiteral("?t=") + QString::number(QDateTime::currentSecsSinceEpoch());
}

json ler_manifesto(const QByteArray& corpo) {
    try {
        return ler_json_externo(texto_json_utf8(corpo));
    } catch (const json::parse_error& e) {
        throw ManifestoIlegivel(std::string("o manifesto não é JSON válido: ") + e.what());
    } catch (const std::runtime_error& e) {
        // Its encoding, or its depth.
        throw ManifestoIlegivel(e.what());
    }
}

json buscar_ultima_versao(const QString& url_base, std::chrono::milliseconds espera) {
    return buscar_ultima_versao(url_base, espera, {});
}

json buscar_ultima_versao(const QString& url_base, std::chrono::milliseconds espera,
                          const std::function<void(const Cabecalhos&)>& cabecalhos) {
    const QUrl url(endereco_sem_cache(url_base));
    QByteArray corpo;
    Acompanhamento acompanhamento;
    acompanhamento.cabecalhos = cabecalhos;
    transferir(
        url, espera,
        [&](QByteArrayView pedaco) {
            if (quint64(corpo.size()) + quint64(pedaco.size()) > LIMITE_MANIFESTO)
                throw ManifestoIlegivel("o manifesto passa do limite de " +
                                        std::to_string(LIMITE_MANIFESTO / (1024 * 1024)) +
                                        " MiB (" + texto(url.toDisplayString()) + ")");
            corpo += pedaco;
        },
        acompanhamento);
    return ler_manifesto(corpo);
}

void exigir_https(const QString& url) {
    const QUrl endereco(url);
    if (!endereco.isValid() || endereco.scheme() != "https" || endereco.host().isEmpty())
        throw std::runtime_error("só endereços https podem ser baixados: " + texto(url));
}

void baixar(const QString& url, const QString& destino, std::chrono::milliseconds espera,
            const Acompanhamento& acompanhamento) {
    exigir_https(url);
    const QUrl endereco(url);

    const QString parcial = destino + ".parcial";
    QFile arquivo(parcial);
    // Set when the disk has no room, or a write failed: the file must not keep holding the disk.
    bool apagar_parcial = false;
    qint64 anunciado = -1, gravados = 0;
    qint64 coberto = 0;  // the bytes written so far plus those the last look at the disk allows
    auto abrir = [&] {
        if (!arquivo.isOpen() && !arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("não foi possível criar " + texto(parcial) + ": " +
                                     texto(arquivo.errorString()));
    };
    auto sem_espaco = [&](qint64 a_baixar) {
        apagar_parcial = true;
        return std::runtime_error(
            "não há espaço livre suficiente no disco para baixar a atualização (são necessários " +
            std::to_string(megas_necessarios(a_baixar, MARGEM_LIVRE_DOWNLOAD)) + " MB)");
    };
    auto falha_ao_gravar = [&] {
        apagar_parcial = true;
        return std::runtime_error("não foi possível gravar a atualização no disco: " +
                                  texto(motivo_falha_gravacao(arquivo, PASSO_ESPACO)));
    };
    const auto ao_comecar = [&](qint64 tamanho) {
        anunciado = tamanho;
        if (tamanho >= 0 && !sobraria_espaco(parcial, tamanho, MARGEM_LIVRE_DOWNLOAD))
            throw sem_espaco(tamanho);
    };
    const auto receber = [&](QByteArrayView pedaco) {
        if (gravados + pedaco.size() > coberto) {
            if (!sobraria_espaco(parcial, PASSO_ESPACO, MARGEM_LIVRE_DOWNLOAD))
                throw sem_espaco(std::max(anunciado, gravados + PASSO_ESPACO));
            coberto = gravados + PASSO_ESPACO;
        }
        abrir();
        if (arquivo.write(pedaco.data(), pedaco.size()) != pedaco.size()) throw falha_ao_gravar();
        gravados += pedaco.size();
    };
    try {
        transferir(endereco, espera, receber, acompanhamento, ao_comecar);
        abrir();  // an empty body still makes a file
        if (!arquivo.flush()) throw falha_ao_gravar();
        arquivo.close();
        if (arquivo.error() != QFileDevice::NoError) throw falha_ao_gravar();
    } catch (...) {
        if (apagar_parcial) {
            arquivo.close();
            QFile::remove(parcial);
        }
        throw;
    }
    substituir_arquivo(parcial, destino);
}

}  // namespace torvelina
