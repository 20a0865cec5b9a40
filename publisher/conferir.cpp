#include "publisher/conferir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/identidade.h"
#include "publisher/assinatura_instalador.h"
#include "publisher/autoridades.h"
#include "publisher/historico.h"
#include "publisher/marcadores.h"
#include "publisher/motivo_arquivo.h"
#include "update/assinatura_pagina.h"
#include "update/decisoes_atualizacao.h"
#include "update/marcador_versao.h"
#include "update/rede.h"

namespace torvelina {

namespace {

// How long to wait when the server does not say how long it keeps its copies: GitHub's raw
// files are kept five minutes (Cache-Control: max-age=300).
constexpr int ESPERA_PADRAO_S = 300;

QString de(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// How long the copy just delivered may still be kept, from its Cache-Control max-age and Age.
int segundos_de_cache(const Cabecalhos& cabecalhos) {
    std::optional<int> max_age;
    int idade = 0;
    // A shared cache (a CDN) keeps a copy for s-maxage when the server gives it.
    static const QRegularExpression max_age_re(
        QStringLiteral("(?:^|[\\s,])(s-maxage|max-age)\\s*=\\s*\"?(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto& [nome, valor] : cabecalhos) {
        if (nome.compare("cache-control", Qt::CaseInsensitive) == 0) {
            for (auto it = max_age_re.globalMatch(QString::fromLatin1(valor)); it.hasNext();) {
                const auto m = it.next();
                const bool compartilhado =
                    m.captured(1).compare(QStringLiteral("s-maxage"), Qt::CaseInsensitive) == 0;
                if (compartilhado || !max_age) max_age = m.captured(2).toInt();
                if (compartilhado) break;
            }
        } else if (nome.compare("age", Qt::CaseInsensitive) == 0) {
            idade = valor.trimmed().toInt();
        }
    }
    if (!max_age) return ESPERA_PADRAO_S;
    return std::max(*max_age - idade, 0);
}

QString espera_em_minutos(int segundos) {
    const int minutos = std::max(1, (segundos + 59) / 60);
    return minutos == 1 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(minutos);
}

// Why the clients ignore `manifesto` altogether, for the publisher.
QString por_que_ignorado(const json& manifesto) {
    if (!manifesto.is_object()) return QStringLiteral("o manifesto não é um objeto JSON");
    if (numeros_versao(versao_publicada(manifesto)) == numeros_versao(QStringLiteral("0")))
        return QStringLiteral("o manifesto não tem \"versao\" com número");
    const auto novidades = manifesto.find("novidades");
    if (novidades != manifesto.end() && !vazio(*novidades) && !novidades->is_string())
        return QStringLiteral("\"novidades\" não é texto");
    const auto html = manifesto.find("html");
    const auto instalador = manifesto.find("instalador");
    if ((html == manifesto.end() || vazio(*html)) &&
        (instalador == manifesto.end() || vazio(*instalador)))
        return QStringLiteral("o manifesto não tem \"html\" nem \"instalador\"");
    return QStringLiteral("o manifesto não serve");
}

// What to do about a failed download, by its kind: a refused certificate is no wrong address.
// `publicado` says what should be at the address ("a página foi publicada").
QString conselho(const std::exception& e, const QString& publicado) {
    using M = CertificadoRecusado::Motivo;
    if (const auto* c = dynamic_cast<const CertificadoRecusado*>(&e))
        return c->motivo == M::Vencido || c->motivo == M::AindaNaoValido
                   ? QStringLiteral(
                         "os clientes também recusam esse certificado; renove-o no "
                         "servidor (ou, se ele vale, acerte a data e a hora deste "
                         "computador)")
                   : QStringLiteral(
                         "os clientes também recusam esse certificado; o servidor "
                         "precisa de um certificado para esse nome, de uma autoridade "
                         "reconhecida");
    if (const auto* h = dynamic_cast<const RespostaHttp*>(&e);
        h && (h->status == 404 || h->status == 410))
        return QStringLiteral("confira o endereço e se %1 nele").arg(publicado);
    if (dynamic_cast<const FalhaDeRede*>(&e))
        return QStringLiteral("confira a conexão e o endereço, e tente de novo");
    return QStringLiteral("confira o endereço e se %1 nele").arg(publicado);
}

struct Resultado {
    bool esperar = false;  // the server still delivers an earlier release
    int segundos = 0;      // how long to wait then
    void esperar_por(int s) {
        esperar = true;
        segundos = std::max(segundos, s);
    }
};

void conferir_pagina(const json& manifesto, const Cabecalhos& do_manifesto, const QString& chave,
                     const QString& pasta_chaves, const QString& pasta, Relato& relato,
                     Resultado& resultado) {
    const Decisao d = decidir_atualizacao(manifesto, QStringLiteral("0"), false, Sistema::Outro);
    const QString arquivo = QDir(pasta).filePath(QString::fromUtf8(ARQ_HTML));
    Cabecalhos cabecalhos;
    try {
        // The clients' download: their address with "?t=", their request and waits.
        Acompanhamento acompanhamento;
        acompanhamento.cabecalhos = [&](const auto& c) { cabecalhos = c; };
        baixar(endereco_sem_cache(d.endereco), arquivo, ESPERA_DOWNLOAD, acompanhamento);
    } catch (const std::exception& e) {
        relato.falha(
            QStringLiteral("não foi possível baixar a página de %1: %2; %3")
                .arg(d.endereco, de(e), conselho(e, QStringLiteral("a página foi publicada"))));
        return;
    }
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    const QString texto = texto_pagina(f.readAll());
    if (!texto.contains(marcador_versao(d.versao))) {
        const Marcadores achados = procurar_marcadores(texto, d.versao);
        for (const QString& outra : achados.versoes) {
            const bool anterior = numeros_versao(outra) < numeros_versao(d.versao);
            if (!anterior && numeros_versao(outra) == numeros_versao(d.versao)) continue;
            // An earlier page: it is the page's copy that is behind; a later one: the manifest's.
            resultado.esperar_por(segundos_de_cache(anterior ? cabecalhos : do_manifesto));
            relato.linha(anterior ? QStringLiteral("O servidor ainda entrega a página anterior "
                                                   "(ela diz \"%1\"; o manifesto anuncia %2).")
                                        .arg(marcador_versao(outra), d.versao)
                                  : QStringLiteral("O servidor ainda entrega o manifesto "
                                                   "anterior (ele anuncia %1; a página já diz "
                                                   "\"%2\").")
                                        .arg(d.versao, marcador_versao(outra)));
            return;
        }
        relato.falha(QStringLiteral("a página entregue por %1 não tem o marcador \"%2\", e os "
                                    "clientes a recusam%3; publique a página que preparar "
                                    "conferiu")
                         .arg(d.endereco, marcador_versao(d.versao),
                              achados.quase.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (ela tem \"%1\")").arg(achados.quase)));
        return;
    }
    relato.linha(QStringLiteral("ok: a página entregue por %1 tem o marcador \"%2\".")
                     .arg(d.endereco, marcador_versao(d.versao)));
    try {
        AssinaturaPagina::ler(chave, d.assinatura).conferir(arquivo);
    } catch (const std::exception& e) {
        relato.falha(
            QStringLiteral("os clientes recusariam a página entregue por %1: %2; "
                           "publique a página e o versao.json que preparar gravou, sem "
                           "mudar um byte (o git pode trocar as quebras de linha: "
                           "core.autocrlf), assinados com a chave %3, que as clínicas "
                           "carregam; se a página acabou de ser trocada, o servidor pode "
                           "ainda entregar a de antes (tente de novo daqui a %4)")
                .arg(d.endereco, de(e), chave, espera_em_minutos(segundos_de_cache(cabecalhos))));
        return;
    }
    relato.linha(QStringLiteral("ok: a assinatura da página confere com a chave %1.").arg(chave));
    if (pasta_chaves.isEmpty()) return;
    try {
        Historico historico = Historico::ler(pasta_chaves);
        historico.anotar(d.versao, d.assinatura, true);
        historico.gravar();
    } catch (const std::exception& e) {
        relato.aviso(QStringLiteral("a versão %1 não foi anotada no histórico de publicações: %2")
                         .arg(d.versao, de(e)));
    }
}

void conferir_instalador_publicado(const json& manifesto, const Construcao& construcao,
                                   const QString& autoridades, const QString& pasta,
                                   Relato& relato) {
    const Decisao d = decidir_atualizacao(manifesto, QStringLiteral("0"), true, Sistema::Windows);
    if (!fora_do_nome_do_instalador(d.versao).isNull()) {
        relato.falha(QStringLiteral("a versão \"%1\" não serve de nome ao instalador que os "
                                    "clientes gravam")
                         .arg(d.versao));
        return;
    }
    // Where and how the clients download it: no query added.
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("Torvelina_Instalador_") +
                                                 d.versao + QStringLiteral(".exe"));
    try {
        baixar(d.endereco, arquivo);
    } catch (const std::exception& e) {
        relato.falha(
            QStringLiteral("não foi possível baixar o instalador de %1: %2; %3")
                .arg(d.endereco, de(e), conselho(e, QStringLiteral("o instalador foi publicado"))));
        return;
    }
    try {
        conferir_instalador(arquivo, construcao.editor, autoridades);
    } catch (const std::exception& e) {
        relato.falha(QStringLiteral("os clientes recusariam o instalador entregue por %1: %2")
                         .arg(d.endereco, de(e)));
        return;
    }
    relato.linha(QStringLiteral("ok: o instalador entregue por %1 é assinado por \"%2\".")
                     .arg(d.endereco, construcao.editor));
}

}  // namespace

int conferir(const PedidoConferir& pedido, const Construcao& construcao, Relato& relato) {
    if (!confiar_tambem_em(pedido.autoridades, relato)) return 1;
    const QString endereco = pedido.endereco.isEmpty() ? construcao.url_versao : pedido.endereco;
    try {
        exigir_https(endereco);
    } catch (const std::exception&) {
        relato.falha(QStringLiteral("o endereço do manifesto \"%1\" não é https; os clientes só "
                                    "buscam endereços https")
                         .arg(endereco));
        return 1;
    }
    std::optional<json> preparado;
    if (!pedido.manifesto.isEmpty()) {
        QFile f(pedido.manifesto);
        try {
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(motivo_arquivo(f).toStdString());
            preparado = ler_manifesto(f.readAll());
        } catch (const std::exception& e) {
            relato.falha(QStringLiteral("não foi possível ler o manifesto preparado %1: %2")
                             .arg(QDir::toNativeSeparators(pedido.manifesto), de(e)));
            return 1;
        }
    }

    json manifesto;
    Cabecalhos do_manifesto;
    try {
        manifesto = buscar_ultima_versao(endereco, std::chrono::seconds(15),
                                         [&](const Cabecalhos& c) { do_manifesto = c; });
    } catch (const std::exception& e) {
        relato.falha(
            QStringLiteral("não foi possível buscar o manifesto em %1 como os clientes "
                           "buscam: %2; %3")
                .arg(endereco, de(e), conselho(e, QStringLiteral("o versao.json foi publicado"))));
        return 1;
    }
    const QString versao = versao_publicada(manifesto);
    relato.linha(QStringLiteral("O manifesto em %1 anuncia a versão %2.")
                     .arg(endereco, versao.isEmpty() ? QStringLiteral("(nenhuma)") : versao));
    if (preparado && *preparado != manifesto) {
        if (numeros_versao(versao) < numeros_versao(versao_publicada(*preparado))) {
            relato.linha(QStringLiteral("O servidor ainda entrega o manifesto anterior (versão "
                                        "%1; o preparado é a %2). Se o novo já foi publicado: "
                                        "servidores de código guardam cópias por alguns minutos; "
                                        "espere %3 e rode conferir de novo.")
                             .arg(versao, versao_publicada(*preparado),
                                  espera_em_minutos(segundos_de_cache(do_manifesto))));
            return TENTE_MAIS_TARDE;
        }
        relato.falha(QStringLiteral("o manifesto em %1 não é o preparado em %2; publique o "
                                    "versao.json que preparar gravou, sem editá-lo")
                         .arg(endereco, QDir::toNativeSeparators(pedido.manifesto)));
        return 1;
    }
    // The clients' own decision, for a client with nothing installed yet, on every path.
    if (decidir_atualizacao(manifesto, QStringLiteral("0"), false, Sistema::Outro).caminho ==
            Decisao::Caminho::Nada &&
        decidir_atualizacao(manifesto, QStringLiteral("0"), true, Sistema::Windows).caminho ==
            Decisao::Caminho::Nada) {
        relato.falha(por_que_ignorado(manifesto) +
                     QStringLiteral(", e os clientes ignoram o manifesto; gere-o com "
                                    "torvelina-publicar preparar"));
        return 1;
    }

    QTemporaryDir pasta;
    if (!pasta.isValid()) {
        relato.falha(QStringLiteral("não foi possível criar uma pasta temporária"));
        return 1;
    }
    Resultado resultado;
    const auto html = manifesto.find("html");
    if (html != manifesto.end() && !vazio(*html))
        conferir_pagina(manifesto, do_manifesto, construcao.chave_publica, pedido.pasta_chaves,
                        pasta.path(), relato, resultado);
    const auto instalador = manifesto.find("instalador");
    if (instalador != manifesto.end() && !vazio(*instalador))
        conferir_instalador_publicado(manifesto, construcao, pedido.autoridades, pasta.path(),
                                      relato);

    if (relato.falhas() > 0) return 1;
    if (resultado.esperar) {
        relato.linha(QStringLiteral("Se a nova já foi publicada: servidores de código guardam "
                                    "cópias dos arquivos por alguns minutos; espere %1 e rode "
                                    "conferir de novo.")
                         .arg(espera_em_minutos(resultado.segundos)));
        return TENTE_MAIS_TARDE;
    }
    relato.linha(QStringLiteral("Tudo confere: os clientes vão receber a versão %1.").arg(versao));
    return 0;
}

}  // namespace torvelina
