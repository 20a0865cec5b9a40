#include "publisher/preparar.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <optional>
#include <stdexcept>

#include "core/arquivo_inteiro.h"
#include "core/pastas.h"
#include "publisher/assinatura_instalador.h"
#include "publisher/autoridades.h"
#include "publisher/chave_editor.h"
#include "publisher/historico.h"
#include "publisher/manifesto_novo.h"
#include "publisher/marcadores.h"
#include "publisher/motivo_arquivo.h"
#include "publisher/pagina_no_navegador.h"
#include "publisher/sistema.h"
#include "publisher/texto_utf8.h"
#include "update/assinatura_pagina.h"
#include "update/decisoes_atualizacao.h"
#include "update/marcador_versao.h"
#include "update/pontos_de_codigo.h"
#include "update/rede.h"
#include "versions/json_externo.h"
#include "versions/registro.h"

namespace torvelina {

namespace {

QString nativo(const QString& caminho) {
    return QDir::toNativeSeparators(caminho);
}

QString de(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

std::optional<QByteArray> ler_arquivo(const QString& caminho, const QString& papel,
                                      Relato& relato) {
    QFile f(caminho);
    if (QFileInfo(caminho).isDir() || !f.open(QIODevice::ReadOnly)) {
        relato.falha(QStringLiteral("não foi possível ler %1 %2: %3; confira o caminho")
                         .arg(papel, nativo(caminho), motivo_arquivo(f)));
        return std::nullopt;
    }
    return f.readAll();
}

// The checks of an address beyond the clients' own (https): GitHub's page that shows a file is
// not the file, and what follows a "#" never reaches the server.
void conferir_endereco(const QString& endereco, const QString& papel, Relato& relato) {
    try {
        exigir_https(endereco);
    } catch (const std::exception&) {
        relato.falha(QStringLiteral("o endereço %1 \"%2\" não é https: os clientes só baixam "
                                    "de endereços https; publique o arquivo num endereço https")
                         .arg(papel, endereco));
        return;
    }
    const QUrl url(endereco);
    const QStringList partes = url.path().split(QLatin1Char('/'));
    // github.com/DONO/REPOSITÓRIO/blob/RAMO/CAMINHO
    if (url.host() == QStringLiteral("github.com") && partes.size() > 5 &&
        partes[3] == QStringLiteral("blob")) {
        const QString bruto = QStringLiteral("https://raw.githubusercontent.com/") +
                              partes.mid(1, 2).join(QLatin1Char('/')) + QLatin1Char('/') +
                              partes.mid(4).join(QLatin1Char('/'));
        relato.falha(QStringLiteral("o endereço %1 \"%2\" é a página do GitHub que mostra o "
                                    "arquivo, não o arquivo; use o endereço do arquivo puro: %3")
                         .arg(papel, endereco, bruto));
    }
    if (url.hasFragment())
        relato.falha(QStringLiteral("o endereço %1 \"%2\" tem \"#\": o que vem depois dele não "
                                    "chega ao servidor; tire o \"#%3\"")
                         .arg(papel, endereco, url.fragment()));
}

// The version text, before it is even a manifest.
void conferir_texto_versao(const QString& versao, Relato& relato) {
    for (const QChar c : versao)
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            relato.falha(QStringLiteral("a versão \"%1\" tem espaços ou quebras de linha, e os "
                                        "clientes procurariam \"%2\" na página; escreva só a "
                                        "versão, como 1.5.0")
                             .arg(versao, marcador_versao(versao)));
            return;
        }
    if (const QChar c = fora_do_nome_do_instalador(versao); !c.isNull())
        relato.falha(QStringLiteral("a versão %1 tem o caractere %2, que não cabe no nome do "
                                    "instalador que os clientes gravam; use só números e pontos, "
                                    "como 1.5.0")
                         .arg(QStringLiteral("\"%1\"").arg(versao), c));
}

// The notes as the question will show them, or nothing after a failure.
std::optional<QString> ler_novidades(const QString& arquivo, Relato& relato) {
    const std::optional<QByteArray> bytes =
        ler_arquivo(arquivo, QStringLiteral("as novidades"), relato);
    if (!bytes) return std::nullopt;
    QString texto;
    try {
        texto = texto_utf8(*bytes, QStringLiteral("o arquivo de novidades ") + nativo(arquivo));
    } catch (const std::exception& e) {
        relato.falha(de(e));
        return std::nullopt;
    }
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto = texto.trimmed();
    // The question shows the notes as plain text.
    static const QRegularExpression marcacao(QStringLiteral(
        "<\\s*/?\\s*[A-Za-z][A-Za-z0-9]*(\\s[^<>]*)?/?\\s*>|&(#\\d+|#x[0-9A-Fa-f]+|[A-Za-z]+);"));
    if (const auto m = marcacao.match(texto); m.hasMatch())
        relato.aviso(QStringLiteral("as novidades têm \"%1\", que a pergunta das clínicas mostra "
                                    "assim mesmo, como texto; escreva-as sem marcação (HTML)")
                         .arg(m.captured(0)));
    if (texto.isEmpty())
        relato.aviso(QStringLiteral("o arquivo de novidades %1 está vazio: a pergunta sai sem "
                                    "novidades")
                         .arg(nativo(arquivo)));
    const qsizetype pontos = texto.toUcs4().size();
    if (pontos > LIMITE_NOVIDADES) {
        const QString cabe = primeiros_pontos_de_codigo(texto, LIMITE_NOVIDADES);
        relato.falha(QStringLiteral("as novidades têm %1 caracteres e os clientes mostram só os "
                                    "%2 primeiros, cortando em \"…%3\"; encurte-as para até %2")
                         .arg(pontos)
                         .arg(LIMITE_NOVIDADES)
                         .arg(cabe.right(40).simplified()));
        return std::nullopt;
    }
    return texto;
}

// The version of the manifest online, as the clients hold it once installed ("0" when there is
// none yet), or nothing after a failure.
std::optional<QString> versao_online(const QString& atual, const Construcao& construcao,
                                     Relato& relato, json& manifesto) {
    const bool endereco = atual.isEmpty() || atual.contains(QStringLiteral("://"));
    const QString onde = atual.isEmpty() ? construcao.url_versao : atual;
    try {
        if (endereco) {
            manifesto = buscar_ultima_versao(onde);
        } else {
            const std::optional<QByteArray> bytes =
                ler_arquivo(onde, QStringLiteral("o manifesto atual"), relato);
            if (!bytes) return std::nullopt;
            manifesto = ler_manifesto(*bytes);
        }
    } catch (const ManifestoIlegivel& e) {
        if (!endereco) {
            relato.falha(QStringLiteral("não foi possível ler o manifesto publicado agora (%1): "
                                        "%2; passe --atual com uma cópia do versao.json "
                                        "publicado, ou deixe-a de fora para ler o publicado")
                             .arg(nativo(onde), de(e)));
            return std::nullopt;
        }
        // The clients ignore it as well: nothing else would ever take its place.
        relato.aviso(QStringLiteral("o manifesto publicado agora em %1 não serve (%2): os "
                                    "clientes não o leem, e esta será a primeira versão que "
                                    "recebem de lá")
                         .arg(onde, de(e)));
        return QStringLiteral("0");
    } catch (const RespostaHttp& e) {
        if (e.status == 404) {
            relato.aviso(QStringLiteral("ainda não há manifesto em %1 (%2): esta será a primeira "
                                        "versão publicada lá")
                             .arg(onde, de(e)));
            return QStringLiteral("0");
        }
        relato.falha(QStringLiteral("não foi possível ler o manifesto publicado agora (%1): %2; "
                                    "tente de novo mais tarde, ou passe --atual com uma cópia do "
                                    "versao.json publicado")
                         .arg(nativo(onde), de(e)));
        return std::nullopt;
    } catch (const CertificadoRecusado& e) {
        relato.falha(QStringLiteral("não foi possível ler o manifesto publicado agora (%1): %2; os "
                                    "clientes também recusam esse certificado: o servidor precisa "
                                    "de um certificado válido (confira também a data e a hora "
                                    "deste computador)")
                         .arg(nativo(onde), de(e)));
        return std::nullopt;
    } catch (const std::exception& e) {
        relato.falha(QStringLiteral("não foi possível ler o manifesto publicado agora (%1): %2; "
                                    "confira a conexão, ou passe --atual com uma cópia do "
                                    "versao.json publicado")
                         .arg(nativo(onde), de(e)));
        return std::nullopt;
    }
    if (!manifesto.is_object()) {
        relato.aviso(QStringLiteral("o manifesto publicado agora (%1) não é um objeto JSON: os "
                                    "clientes o ignoram")
                         .arg(nativo(onde)));
        return QStringLiteral("0");
    }
    const QString versao = versao_publicada(manifesto);
    return versao.isEmpty() ? QStringLiteral("0") : versao;
}

// The page's marker for `versao`, explained when missing.
void conferir_marcador(const QString& arquivo, const QString& texto, const QString& versao,
                       Relato& relato) {
    const Marcadores achados = procurar_marcadores(texto, versao);
    if (tem_marcador(arquivo, versao)) {
        // The clients take the marker anywhere in the text; the staff read the footer.
        static const QRegularExpression comentario(QStringLiteral("<!--.*?-->"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        const QString visivel = QString(texto).remove(comentario);
        const Marcadores a_vista = procurar_marcadores(visivel, versao);
        if (!visivel.contains(marcador_versao(versao)) && !a_vista.versoes.isEmpty()) {
            relato.aviso(
                QStringLiteral("a página só diz \"%1\" dentro de um comentário (<!-- -->), "
                               "e o texto à vista diz \"%2\": os clientes a instalam, mas "
                               "quem a usa vê a outra versão; corrija o rodapé")
                    .arg(marcador_versao(versao), marcador_versao(a_vista.versoes.first())));
            return;
        }
        // The clients look for the marker as a part of the text: "Versão 1.5" is in "Versão
        // 1.5.0" too.
        if (!achados.versoes.contains(versao))
            relato.aviso(QStringLiteral("a página não diz \"%1\" sozinho, só dentro de \"%2\"; "
                                        "os clientes aceitam, mas confira se a versão é mesmo %3")
                             .arg(marcador_versao(versao),
                                  marcador_versao(achados.versoes.value(0)), versao));
        return;
    }
    QString detalhe;
    if (!achados.quase.isEmpty())
        detalhe = QStringLiteral(
                      " (ela tem \"%1\", que os clientes não reconhecem: o "
                      "marcador é exato, com V maiúsculo, acento e espaço comuns)")
                      .arg(achados.quase);
    else if (!achados.versoes.isEmpty())
        detalhe = QStringLiteral(" (ela diz \"%1\")").arg(marcador_versao(achados.versoes.first()));
    relato.falha(QStringLiteral("a página %1 não tem o marcador \"%2\"%3, e os clientes a "
                                "recusariam; escreva \"%2\" no texto da página")
                     .arg(nativo(arquivo), marcador_versao(versao), detalhe));
}

// The page's local storage as the publisher exported it: a JSON object of key → value. A value
// that is not text is stored as its JSON text, as a page that stores objects does.
std::optional<Armazenamento> ler_dados(const QString& arquivo, Relato& relato) {
    const std::optional<QByteArray> bytes =
        ler_arquivo(arquivo, QStringLiteral("os dados de --dados"), relato);
    if (!bytes) return std::nullopt;
    json dados;
    try {
        QByteArray sem_bom = *bytes;
        if (sem_bom.startsWith("\xEF\xBB\xBF")) sem_bom.remove(0, 3);
        dados = ler_json_externo(sem_bom.toStdString());
    } catch (const std::exception& e) {
        relato.falha(QStringLiteral("os dados de --dados %1 não são JSON (%2); exporte o "
                                    "armazenamento da página com JSON.stringify(localStorage)")
                         .arg(nativo(arquivo), de(e)));
        return std::nullopt;
    }
    if (!dados.is_object()) {
        relato.falha(QStringLiteral("os dados de --dados %1 não são um objeto JSON de chave e "
                                    "valor; exporte o armazenamento da página com "
                                    "JSON.stringify(localStorage)")
                         .arg(nativo(arquivo)));
        return std::nullopt;
    }
    Armazenamento armazenamento;
    for (const auto& [chave, valor] : dados.items())
        armazenamento.emplace_back(
            QString::fromStdString(chave),
            QString::fromStdString(valor.is_string() ? valor.get<std::string>() : valor.dump()));
    if (armazenamento.empty())
        relato.aviso(QStringLiteral("os dados de --dados %1 estão vazios: a página abre sem "
                                    "dados, como sem --dados")
                         .arg(nativo(arquivo)));
    return armazenamento;
}

// The page in the engine: loads, no uncaught error while watched, `toast` there and working;
// opened with `dados` (from `arquivo_dados`), not blank either.
void conferir_no_navegador(const QString& arquivo, const QString& versao,
                           const std::optional<Armazenamento>& dados, const QString& arquivo_dados,
                           Relato& relato) {
    ExamePagina exame;
    try {
        exame = examinar_pagina(arquivo, versao, OBSERVACAO_PAGINA, LIMITE_CARGA_PAGINA,
                                dados.value_or(Armazenamento()));
    } catch (const std::exception& e) {
        relato.falha(QStringLiteral("não foi possível abrir a página no navegador do programa: ") +
                     de(e));
        return;
    }
    const QString segundos = QString::number(OBSERVACAO_PAGINA.count());
    const QString com_dados =
        dados ? QStringLiteral(" (aberta com os dados de %1)").arg(nativo(arquivo_dados))
              : QString();
    if (exame.renderizador_caiu)
        relato.falha(
            QStringLiteral("o processo da página terminou de forma anormal no navegador "
                           "do programa (falta de memória ou uma falha); abra a página "
                           "num navegador e veja o que ela faz ao abrir"));
    else if (!exame.carregou)
        relato.falha(QStringLiteral("a página não terminou de carregar no navegador do programa "
                                    "em %1 segundos; abra-a num navegador e veja o que falha")
                         .arg(LIMITE_CARGA_PAGINA.count()));
    // What the engine said may explain a page that never ran.
    if (exame.renderizador_caiu || !exame.carregou)
        for (const QString& m : exame.mensagens) relato.aviso(QStringLiteral("navegador: ") + m);
    const qsizetype MOSTRADOS = 5;
    for (qsizetype i = 0; i < exame.erros.size() && i < MOSTRADOS; ++i)
        relato.falha(QStringLiteral("a página%3 lança um erro de script que ninguém trata nos "
                                    "primeiros %1 segundos: %2; corrija o script")
                         .arg(segundos, exame.erros[i], com_dados));
    if (exame.erros.size() > MOSTRADOS)
        relato.falha(QStringLiteral("e mais %1 erros de script como esses")
                         .arg(exame.erros.size() - MOSTRADOS));
    for (const QString& arquivo_ao_lado : exame.arquivos)
        relato.falha(QStringLiteral("a página usa o arquivo \"%1\", que não chega aos clientes: "
                                    "só a página é publicada e instalada; ponha o conteúdo dele "
                                    "dentro da página")
                         .arg(arquivo_ao_lado));
    for (const QString& endereco : exame.web)
        relato.falha(QStringLiteral("a página busca %1, e o programa não deixa a página, aberta "
                                    "de um arquivo, buscar nada da web; ponha o conteúdo dentro "
                                    "da página ou tire a referência")
                         .arg(endereco));
    if (!exame.carregou || exame.renderizador_caiu) return;
    if (exame.respondeu &&
        exame.codificacao.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) != 0)
        relato.falha(QStringLiteral("a página é lida pelo navegador do programa como %1, e não "
                                    "como UTF-8: os acentos apareceriam trocados nas clínicas; "
                                    "declare <meta charset=\"utf-8\"> no começo do <head>")
                         .arg(exame.codificacao));
    if (exame.respondeu && exame.corpo_vazio && dados)
        relato.falha(QStringLiteral("a página%2 ficou em branco: nenhum texto à vista depois de "
                                    "%1 segundos, e é o que as clínicas com dados assim veriam; "
                                    "abra-a num navegador com esses dados e veja o que falha")
                         .arg(segundos, com_dados));
    if (!exame.respondeu)
        relato.falha(QStringLiteral("a página não respondeu depois de %1 segundos (um laço sem "
                                    "fim no script?); corrija o script")
                         .arg(segundos));
    else if (!exame.define_toast)
        relato.falha(
            QStringLiteral("a página não define a função global toast(texto), com que o "
                           "programa avisa o usuário de uma atualização que falhou; "
                           "defina-a no script da página"));
    else if (!exame.erro_toast.isEmpty())
        relato.falha(QStringLiteral("toast(texto) lança um erro quando o programa a chama: %1; "
                                    "corrija a função")
                         .arg(exame.erro_toast));
}

// The signature, made by the key and checked by the clients' own code, or nothing.
std::optional<QString> assinar(const PedidoPreparar& pedido, const QByteArray& pagina,
                               const Construcao& construcao, Relato& relato) {
    if (pedido.chave.isEmpty()) {
        relato.falha(QStringLiteral("as clínicas só instalam páginas assinadas com a chave que "
                                    "carregam (%1); passe --chave com a chave secreta do editor")
                         .arg(construcao.chave_publica));
        return std::nullopt;
    }
    try {
        const ChaveEditor chave = ChaveEditor::ler(pedido.chave);
        if (chave.publica_base64() != construcao.chave_publica) {
            relato.falha(
                QStringLiteral("a chave %1 não é a que as clínicas carregam (a pública dela é "
                               "%2; a delas é %3), e todas recusariam a página; use a chave "
                               "secreta do par de %3")
                    .arg(nativo(pedido.chave), chave.publica_base64(), construcao.chave_publica));
            return std::nullopt;
        }
        if (outros_podem_ler(pedido.chave))
            relato.aviso(QStringLiteral("a chave secreta %1 pode ser lida por outros usuários "
                                        "deste computador; deixe-a legível só por você (no Linux e "
                                        "no macOS: chmod 600)")
                             .arg(nativo(pedido.chave)));
        const QString assinatura = QString::fromLatin1(chave.assinar(pagina).toBase64());
        // The clients' own check, on the very file.
        AssinaturaPagina::ler(chave.publica_base64(), assinatura).conferir(pedido.pagina);
        return assinatura;
    } catch (const std::exception& e) {
        relato.falha(de(e));
        return std::nullopt;
    }
}

// The release history beside the key, once `versao` is known to be signed `assinatura`: a
// number that was online with another page is refused (a client that refused that page never
// takes another under its number), one only prepared with another page is told. Nothing when the
// history cannot be read, which is a failure.
std::optional<Historico> conferir_historico(const PedidoPreparar& pedido, const QString& versao,
                                            const QString& assinatura, Relato& relato) {
    std::optional<Historico> historico;
    try {
        historico = Historico::ler(QFileInfo(pedido.chave).absolutePath());
    } catch (const std::exception& e) {
        relato.falha(de(e));
        return std::nullopt;
    }
    const auto outra = historico->outra_pagina(versao, assinatura);
    if (outra && outra->online)
        relato.falha(QStringLiteral("a versão %1 já esteve online com outra página (histórico em "
                                    "%2): as clínicas que a instalaram não recebem esta, e as que "
                                    "a recusaram nunca mais recebem a versão %1; publique esta "
                                    "página com um número novo, como %3")
                         .arg(versao, nativo(historico->arquivo()), versao_seguinte(versao)));
    else if (outra)
        relato.aviso(QStringLiteral("a versão %1 já foi preparada com outra página, que este "
                                    "histórico não viu online (%2); se aquela chegou a ser "
                                    "publicada, use um número novo, como %3: quem a recusou nunca "
                                    "recebe outra página com o mesmo número")
                         .arg(versao, nativo(historico->arquivo()), versao_seguinte(versao)));
    return historico;
}

// Notes in `historico` the release just written and the one `publicado` (version `online`): what
// is online now was online; what was prepared may be soon. A history that cannot be written is
// told, the release stays written.
void anotar_no_historico(Historico& historico, const json& publicado, const QString& online,
                         const QString& versao, const QString& assinatura, Relato& relato) {
    try {
        const auto assinatura_online =
            publicado.is_object() ? publicado.find("assinatura_html") : publicado.end();
        if (assinatura_online != publicado.end() && assinatura_online->is_string() &&
            online != QStringLiteral("0"))
            historico.anotar(online, texto_de(*assinatura_online), true);
        historico.anotar(versao, assinatura, false);
        historico.gravar();
    } catch (const std::exception& e) {
        relato.aviso(
            QStringLiteral("a versão não foi anotada no histórico de publicações: %1").arg(de(e)));
    }
}

// The secret key where it would be published with the release: inside a git working tree (from
// where it reaches the code host), or in the folder of a file that is uploaded.
void conferir_lugar_da_chave(const PedidoPreparar& pedido, Relato& relato) {
    if (pedido.chave.isEmpty() || !QFileInfo(pedido.chave).isFile()) return;
    const QString repositorio = repositorio_git(pedido.chave);
    if (!repositorio.isEmpty()) {
        relato.falha(QStringLiteral("a chave secreta %1 fica dentro do repositório git %2, de "
                                    "onde chegaria ao servidor de código; mova-a para uma pasta "
                                    "fora de qualquer repositório (se ela já foi enviada, faça "
                                    "outra com torvelina-publicar chave e um novo build)")
                         .arg(nativo(pedido.chave), nativo(repositorio)));
        return;
    }
    const QString pasta = QFileInfo(pedido.chave).canonicalPath();
    const std::pair<QString, const char*> publicados[] = {{pedido.pagina, "da página"},
                                                          {pedido.instalador, "do instalador"},
                                                          {pedido.saida, "do manifesto"}};
    for (const auto& [arquivo, papel] : publicados)
        if (!arquivo.isEmpty() &&
            QFileInfo(QFileInfo(arquivo).absolutePath()).canonicalFilePath() == pasta) {
            relato.falha(QStringLiteral("a chave secreta %1 fica na pasta %2, que vai ser "
                                        "publicada; mova-a para uma pasta só dela, fora de "
                                        "qualquer repositório")
                             .arg(nativo(pedido.chave), QString::fromUtf8(papel)));
            return;
        }
}

// Whether `texto`, which is published (the notes go in the manifest, the page is served),
// holds a secret key: the PEM block of any, or the body of the one given (`pem`).
bool tem_chave_secreta(const QString& texto, const QByteArray& pem) {
    static const QRegularExpression bloco(QStringLiteral("-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----"));
    const QString corpo = QString::fromLatin1(pem).section(QLatin1Char('\n'), 1, 1);
    return bloco.match(texto).hasMatch() || (!corpo.isEmpty() && texto.contains(corpo));
}

// Where the manifest goes: a file in an existing folder, and none of the release's own files.
void conferir_saida(const PedidoPreparar& pedido, const Construcao& construcao, Relato& relato) {
    const QFileInfo saida(pedido.saida);
    if (saida.isDir()) {
        relato.falha(QStringLiteral("--saida %1 é uma pasta; dê o caminho do arquivo, como "
                                    "%2")
                         .arg(nativo(pedido.saida),
                              nativo(QDir(pedido.saida).filePath(QStringLiteral("versao.json")))));
        return;
    }
    if (!saida.absoluteDir().exists()) {
        relato.falha(QStringLiteral("a pasta de --saida, %1, não existe; crie-a ou escolha outra")
                         .arg(nativo(saida.absolutePath())));
        return;
    }
    for (const QString& outro : {pedido.pagina, pedido.novidades, pedido.instalador, pedido.chave,
                                 pedido.autoridades, pedido.dados})
        if (!outro.isEmpty() && saida.exists() &&
            QFileInfo(outro).canonicalFilePath() == saida.canonicalFilePath()) {
            relato.falha(QStringLiteral("--saida %1 é um dos arquivos da versão e seria "
                                        "apagado; escolha outro caminho, como versao.json")
                             .arg(nativo(pedido.saida)));
            return;
        }
    const QString nome_clientes = QUrl(construcao.url_versao).fileName();
    if (!nome_clientes.isEmpty() && saida.fileName() != nome_clientes)
        relato.aviso(QStringLiteral("o manifesto vai para \"%1\", mas os clientes deste build o "
                                    "buscam em %2: publique-o com o nome \"%3\"")
                         .arg(saida.fileName(), construcao.url_versao, nome_clientes));
}

void mostrar_pergunta(const QString& quem, const Decisao& d, Relato& relato) {
    const QString traco(60, QLatin1Char('-'));
    relato.linha(QStringLiteral("A pergunta %1, com o título \"%2\":")
                     .arg(quem, QString::fromUtf8(TITULO_ATUALIZACAO)));
    relato.linha(traco);
    relato.linha(d.mensagem);
    relato.linha(traco);
}

// What each kind of client sees, by the clients' own decision.
void contar_o_que_os_clientes_veem(const json& manifesto, const QString& online,
                                   const Construcao& construcao, Relato& relato) {
    const Decisao pagina = decidir_atualizacao(manifesto, online, false, Sistema::Outro);
    const Decisao windows = decidir_atualizacao(manifesto, online, true, Sistema::Windows);
    const QString versao = pagina.versao;
    relato.linha();
    if (windows.caminho == Decisao::Caminho::Instalador) {
        mostrar_pergunta(QStringLiteral("no Windows, com o programa do instalador"), windows,
                         relato);
        mostrar_pergunta(QStringLiteral("no macOS, no Linux e no Windows sem o instalador"), pagina,
                         relato);
    } else {
        mostrar_pergunta(QStringLiteral("em todos os sistemas"), pagina, relato);
    }
    relato.linha();
    relato.linha(QStringLiteral("Quem recebe: os clientes cuja versão (a maior entre a do "
                                "programa e a da página instalada) é menor que %1 na comparação "
                                "dos clientes. Por exemplo:")
                     .arg(versao));
    const struct {
        QString programa, pagina, quais;
    } exemplos[] = {
        {construcao.versao_programa, online,
         online == QStringLiteral("0")
             ? QStringLiteral("(o deste build), sem página atualizada")
             : QStringLiteral("(o deste build), página %1 (a publicada agora)").arg(online)},
        {construcao.versao_programa, versao,
         QStringLiteral("(o deste build), página %1 (esta)").arg(versao)},
    };
    for (const auto& e : exemplos) {
        const QString efetiva = versao_efetiva(e.programa, json(e.pagina.toStdString()));
        relato.linha(
            QStringLiteral("  programa %1 %2: %3")
                .arg(e.programa, e.quais,
                     decidir_atualizacao(manifesto, efetiva, false, Sistema::Outro).caminho ==
                             Decisao::Caminho::Nada
                         ? QStringLiteral("não recebe")
                         : QStringLiteral("recebe")));
    }
    relato.linha(QStringLiteral("Como cada sistema a recebe:"));
    const struct {
        const char* quem;
        bool empacotado;
        Sistema sistema;
    } clientes[] = {{"Windows, programa do instalador", true, Sistema::Windows},
                    {"Windows, programa sem o instalador", false, Sistema::Windows},
                    {"macOS", true, Sistema::MacOS},
                    {"Linux", true, Sistema::Outro}};
    for (const auto& c : clientes) {
        const Decisao d = decidir_atualizacao(manifesto, online, c.empacotado, c.sistema);
        relato.linha(QStringLiteral("  %1: %2")
                         .arg(QString::fromUtf8(c.quem),
                              d.caminho == Decisao::Caminho::Instalador
                                  ? QStringLiteral("baixa o instalador e o abre")
                                  : QStringLiteral("baixa a página e a troca no lugar")));
    }
    if (numeros_versao(versao) <= numeros_versao(construcao.versao_programa))
        relato.aviso(QStringLiteral("os clientes com o programa %1, o deste build, não recebem "
                                    "esta versão: %2 não é mais nova que o próprio programa")
                         .arg(construcao.versao_programa, versao));
}

}  // namespace

int preparar(const PedidoPreparar& pedido, const Construcao& construcao, Relato& relato) {
    if (!confiar_tambem_em(pedido.autoridades, relato)) {
        relato.linha(QStringLiteral("Nada foi gravado."));
        return 1;
    }
    conferir_texto_versao(pedido.versao, relato);
    conferir_endereco(pedido.endereco_pagina, QStringLiteral("da página"), relato);
    if (!pedido.endereco_instalador.isEmpty()) {
        conferir_endereco(pedido.endereco_instalador, QStringLiteral("do instalador"), relato);
        const QString pagina = QUrl(pedido.endereco_pagina).path().toLower();
        const QString instalador = QUrl(pedido.endereco_instalador).path().toLower();
        if (pedido.endereco_instalador == pedido.endereco_pagina)
            relato.falha(
                QStringLiteral("a página e o instalador têm o mesmo endereço; cada um "
                               "tem o seu"));
        else if (pagina.endsWith(QStringLiteral(".exe")) &&
                 (instalador.endsWith(QStringLiteral(".html")) ||
                  instalador.endsWith(QStringLiteral(".htm"))))
            relato.falha(
                QStringLiteral("o endereço da página termina em .exe e o do instalador "
                               "em .html: estão trocados? --endereco-pagina é o da "
                               "página, --endereco-instalador o do instalador"));
    }
    conferir_saida(pedido, construcao, relato);

    // The page: UTF-8, and its bytes, which the signature covers.
    const std::optional<QByteArray> pagina =
        ler_arquivo(pedido.pagina, QStringLiteral("a página"), relato);
    QString texto_da_pagina;
    bool pagina_utf8 = false;
    if (pagina) {
        try {
            texto_da_pagina =
                texto_utf8(*pagina, QStringLiteral("a página ") + nativo(pedido.pagina));
            pagina_utf8 = true;
        } catch (const std::exception& e) {
            relato.falha(de(e));
        }
    }
    std::optional<Armazenamento> dados;
    if (!pedido.dados.isEmpty()) dados = ler_dados(pedido.dados, relato);
    const std::optional<QString> novidades = pedido.novidades.isEmpty()
                                                 ? std::optional<QString>(QString())
                                                 : ler_novidades(pedido.novidades, relato);
    const std::optional<QString> assinatura =
        pagina ? assinar(pedido, *pagina, construcao, relato) : std::nullopt;
    conferir_lugar_da_chave(pedido, relato);
    {
        QByteArray pem;
        try {
            if (!pedido.chave.isEmpty()) pem = ChaveEditor::ler(pedido.chave).pem_secreto();
        } catch (const std::exception&) {
            // Told by assinar.
        }
        if (novidades && tem_chave_secreta(*novidades, pem))
            relato.falha(QStringLiteral("as novidades têm uma chave secreta, que iria no "
                                        "manifesto para todas as clínicas; confira o arquivo de "
                                        "--novidades, %1")
                             .arg(nativo(pedido.novidades)));
        if (pagina_utf8 && tem_chave_secreta(texto_da_pagina, pem))
            relato.falha(
                QStringLiteral("a página tem uma chave secreta, que seria publicada com "
                               "ela; tire-a da página"));
        sodium_memzero(pem.data(), size_t(pem.size()));
    }
    if (!pedido.instalador.isEmpty()) {
        try {
            conferir_instalador(pedido.instalador, construcao.editor, pedido.autoridades);
        } catch (const std::exception& e) {
            relato.falha(QStringLiteral("o instalador %1 seria recusado pelos clientes: %2; "
                                        "assine-o com o certificado de \"%3\" "
                                        "(EDITOR_ASSINATURA deste build)")
                             .arg(nativo(pedido.instalador), de(e), construcao.editor));
        }
    }

    // The manifest, read back as the clients read it; every decision below is theirs.
    const json manifesto = ler_manifesto(texto_manifesto(manifesto_do_lancamento(
        {pedido.versao, novidades.value_or(QString()), pedido.endereco_pagina,
         assinatura.value_or(QString()), pedido.endereco_instalador})));
    const QString versao = versao_publicada(manifesto);
    if (pagina_utf8) conferir_marcador(pedido.pagina, texto_da_pagina, versao, relato);
    json publicado;
    const std::optional<QString> online =
        versao_online(pedido.atual, construcao, relato, publicado);
    std::optional<Historico> historico;
    if (assinatura && pagina_utf8)
        historico = conferir_historico(pedido, versao, *assinatura, relato);
    if (numeros_versao(versao) == numeros_versao(QStringLiteral("0"))) {
        relato.falha(QStringLiteral("a versão \"%1\" não tem número (ou é zero), e nenhum "
                                    "cliente a receberia; use uma como 1.5.0")
                         .arg(pedido.versao));
    } else if (online && decidir_atualizacao(manifesto, *online, false, Sistema::Outro).caminho ==
                             Decisao::Caminho::Nada) {
        const bool mesmo_arquivo =
            !pedido.atual.isEmpty() && QFileInfo(pedido.atual) == QFileInfo(pedido.saida);
        relato.falha(QStringLiteral("a versão %1 não é mais nova que a publicada agora (%2) na "
                                    "comparação dos clientes, e nenhum deles a receberia; use "
                                    "uma maior, como %3%4")
                         .arg(versao, *online, versao_seguinte(*online),
                              mesmo_arquivo ? QStringLiteral(" (ou, se %1 foi gravado por um "
                                                             "preparar anterior e não foi "
                                                             "publicado, deixe --atual de fora "
                                                             "para comparar com o publicado)")
                                                  .arg(nativo(pedido.atual))
                                            : QString()));
    }

    // The engine last: it takes seconds, and tells nothing new about a release already refused.
    if (relato.falhas() == 0)
        conferir_no_navegador(pedido.pagina, versao, dados, pedido.dados, relato);
    if (relato.falhas() > 0) {
        relato.linha(QStringLiteral("Nada foi gravado."));
        return 1;
    }
    const QByteArray texto = texto_manifesto(manifesto);
    try {
        gravar_arquivo_inteiro(pedido.saida, texto, nativo(pedido.saida));
    } catch (const std::exception& e) {
        relato.falha(de(e));
        return 1;
    }
    relato.linha(QStringLiteral("Gravado: %1").arg(nativo(pedido.saida)));
    if (historico) anotar_no_historico(*historico, publicado, *online, versao, *assinatura, relato);
    contar_o_que_os_clientes_veem(manifesto, *online, construcao, relato);
    relato.linha();
    relato.linha(QStringLiteral("Próximos passos:"));
    relato.linha(QStringLiteral("  1. Publique %1 em %2, sem mudar um byte (nem as quebras de "
                                "linha)%3.")
                     .arg(nativo(pedido.pagina), pedido.endereco_pagina,
                          pedido.instalador.isEmpty()
                              ? QString()
                              : QStringLiteral(", e %1 em %2")
                                    .arg(nativo(pedido.instalador), pedido.endereco_instalador)));
    relato.linha(QStringLiteral("  2. Por último, publique %1 em %2.")
                     .arg(nativo(pedido.saida), construcao.url_versao));
    // The same command line for conferir: a tool that needed the key or the roots here needs
    // them there too.
    QString opcoes;
    if (!pedido.chave_publica.isEmpty())
        opcoes += QStringLiteral(" --chave-publica ") + (QFileInfo::exists(pedido.chave_publica)
                                                             ? nativo(pedido.chave_publica)
                                                             : pedido.chave_publica);
    if (!pedido.autoridades.isEmpty())
        opcoes += QStringLiteral(" --autoridades ") + nativo(pedido.autoridades);
    relato.linha(QStringLiteral("  3. Confira o que o servidor entrega: torvelina-publicar "
                                "conferir --manifesto %1%2")
                     .arg(nativo(pedido.saida), opcoes));
    return 0;
}

}  // namespace torvelina
