#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>

#include "versions/versoes.h"  // json

namespace torvelina {

// The largest manifest body read; a bigger one fails the fetch instead of filling memory.
inline constexpr std::size_t LIMITE_MANIFESTO = 1024 * 1024;

// A manifest's body that the updater cannot read (not JSON, not in a JSON encoding, nested too
// deep, past LIMITE_MANIFESTO): the server answered, with nothing a client takes.
struct ManifestoIlegivel : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A transfer that failed on the way (no connection, a timeout, a refused certificate, an answer
// outside 2xx); what() says what, in Portuguese, with the address.
struct FalhaDeRede : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A server that answered with `status`, outside 2xx.
struct RespostaHttp : FalhaDeRede {
    RespostaHttp(int status, const std::string& descricao)
        : FalhaDeRede(descricao), status(status) {}
    int status;
};

// A server whose TLS certificate this computer refuses, and why.
struct CertificadoRecusado : FalhaDeRede {
    enum class Motivo {
        Vencido,         // past its end date, or this computer's clock is ahead
        AindaNaoValido,  // before its start date, or this computer's clock is behind
        OutroNome,       // made for another host name
        SemConfianca,    // not from an authority this computer trusts
        Outro,
    };
    CertificadoRecusado(Motivo motivo, const std::string& descricao)
        : FalhaDeRede(descricao), motivo(motivo) {}
    Motivo motivo;
};

// A GET for `url` carrying the updater's two fixed headers.
QNetworkRequest requisicao(const QUrl& url);

// `url` + "?t=" + the current Unix seconds, after whatever the address holds (a query included),
// so that no cache along the way serves an older copy. Never fails; any thread may call it.
QString endereco_sem_cache(const QString& url);

// A manifest's body as the updater reads it: UTF-8, UTF-16 or UTF-32 (texto_json_utf8), JSON
// nested no deeper than PROFUNDIDADE_MAXIMA_JSON; whatever value it holds. Raises
// ManifestoIlegivel, in Portuguese, for anything else. Any thread.
json ler_manifesto(const QByteArray& corpo);

// The manifest at endereco_sem_cache(`url_base`); whatever JSON value it holds, nested no deeper
// than PROFUNDIDADE_MAXIMA_JSON (a deeper one fails the fetch, as bad JSON does). `espera` bounds
// connecting and each wait for data. Raises ManifestoIlegivel for a body it cannot read, and
// FalhaDeRede (or a type derived from it) when the transfer fails.
json buscar_ultima_versao(const QString& url_base,
                          std::chrono::milliseconds espera = std::chrono::seconds(15));

// The header lines of an answer, as the server sent them.
using Cabecalhos = QList<std::pair<QByteArray, QByteArray>>;

// As buscar_ultima_versao, also handing the answer's header lines to `cabecalhos` once its whole
// body has arrived.
json buscar_ultima_versao(const QString& url_base, std::chrono::milliseconds espera,
                          const std::function<void(const Cabecalhos&)>& cabecalhos);

// How long a download waits for connecting and for each piece of data.
inline constexpr std::chrono::seconds ESPERA_DOWNLOAD{120};

// Raised by a download stopped through its `cancelar` token: the user's choice, not a failure.
struct Cancelado : std::runtime_error {
    Cancelado() : std::runtime_error("o download foi cancelado") {}
};

// What the caller of a download may watch and stop.
struct Acompanhamento {
    // How far the body has come: the bytes received and the announced size, negative when the
    // server did not announce it. Called on the downloading thread, often: it must be quick.
    std::function<void(qint64 recebidos, qint64 total)> progresso;
    // Once stopped, the download ends with Cancelado.
    std::stop_token cancelar;
    // The final answer's header lines, as the server sent them, once its whole body has arrived
    // and before the download is put in place. Called on the downloading thread.
    std::function<void(const Cabecalhos& cabecalhos)> cabecalhos;
};

// Raises std::runtime_error "só endereços https podem ser baixados: <url>" unless `url` is a
// valid https address with a host: the only addresses a download accepts. Any thread.
void exigir_https(const QString& url);

// The free space a download always leaves on the disk it writes to: the web engine's storage
// usually shares that disk, and drops data when a write of its own fails.
inline constexpr qint64 MARGEM_LIVRE_DOWNLOAD = qint64(200) * 1024 * 1024;

// Downloads `url` (https only) into `destino` through `destino` + ".parcial"; `destino` is
// replaced in one atomic step once the whole body has arrived, and is untouched on failure or
// when cancelled. A failed transfer raises FalhaDeRede (or a type derived from it). Fails before
// writing when the announced size would leave the disk with less than MARGEM_LIVRE_DOWNLOAD free,
// and stops when the disk comes down to it; then, and when a write fails, the ".parcial" file is
// removed (other cut-off downloads keep it). Runs on the calling thread; raises Encerrado when the
// program closes.
void baixar(const QString& url, const QString& destino,
            std::chrono::milliseconds espera = ESPERA_DOWNLOAD,
            const Acompanhamento& acompanhamento = {});

// A JSON text in UTF-8, UTF-16 or UTF-32 (byte-order mark, or the zero bytes among its first
// four bytes) converted to UTF-8, without its byte-order mark.
std::string texto_json_utf8(const QByteArray& corpo);

}  // namespace torvelina
