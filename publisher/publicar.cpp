#include "publisher/publicar.h"

#include <QDir>
#include <QFileInfo>

#include "publisher/argumentos.h"
#include "publisher/chave_editor.h"
#include "publisher/conferir.h"
#include "publisher/historico.h"
#include "publisher/preparar.h"
#include "publisher/relato.h"
#include "publisher/sistema.h"
#include "update/decisoes_atualizacao.h"

namespace torvelina {

namespace {

const QString AJUDA = QStringLiteral(
    R"(torvelina-publicar: prepara e confere cada versão do Torvelina antes que as clínicas a recebam.

Os comandos, na ordem de uma publicação:

  torvelina-publicar chave PASTA
      Uma vez só. Cria em PASTA, fora de qualquer repositório, o par de chaves que assina as
      páginas: %1, a chave secreta, que só você pode ler e que nunca é
      substituída (guarde uma cópia em lugar seguro), e %2. Mostra a chave
      pública como o build a recebe: -DCHAVE_PUBLICA_PAGINA=...

  torvelina-publicar preparar --versao V --pagina ARQUIVO --endereco-pagina URL
          [--instalador ARQUIVO --endereco-instalador URL] [--novidades ARQUIVO]
          --chave ARQUIVO [--chave-publica ARQUIVO] [--atual ARQUIVO-OU-URL]
          [--autoridades ARQUIVO] [--dados ARQUIVO] --saida ARQUIVO
      A cada versão, antes de publicar. Confere tudo o que os clientes vão conferir, e mais:
      a página é UTF-8 e tem o marcador "Versão V"; V é mais nova que a do manifesto publicado
      agora (--atual; sem ela, o do endereço que os clientes deste build consultam); a página
      abre no navegador do programa sem erro de script nos primeiros %3 segundos, não depende
      de outros arquivos nem da web e define toast; o instalador é um executável do Windows
      assinado pelo editor deste build; os endereços são https; as novidades cabem nos %4
      caracteres que a pergunta mostra; a página é assinada (--chave) com a chave que as
      clínicas carregam (a deste build, ou --chave-publica: o arquivo %9); V nunca esteve
      online com outra página (o histórico %10, ao lado da chave: quem recusou
      uma versão nunca recebe outra página com o mesmo número). Só então grava o versao.json e
      mostra a pergunta que os clientes verão e quem a recebe. Cada problema é uma linha com a
      correção, e nada é gravado.
      --autoridades: certificados raiz (PEM) em que confiar além dos do sistema, nas conexões
      https e, fora do Windows, na assinatura do instalador.
      --dados: uma cópia de dados reais (o armazenamento da página exportado como um objeto
      JSON de chave e valor: no console do navegador, copy(JSON.stringify(localStorage))); a
      página abre com eles, só na memória, e não pode lançar erro nem ficar em branco.

  torvelina-publicar conferir [URL] [--manifesto ARQUIVO] [--chave-publica ARQUIVO]
          [--autoridades ARQUIVO]
      Depois de publicar a página, o instalador e, por último, o versao.json. Busca o manifesto
      como os clientes buscam (em URL, ou no endereço deste build), baixa a página e o
      instalador como eles baixam e confere o marcador, a assinatura e quem assinou o
      instalador no que o servidor entrega de verdade. Com --manifesto, o publicado tem de ser
      o versao.json que preparar gravou. Quando o servidor ainda entrega a versão anterior, diz
      quanto esperar antes de tentar de novo. Com --chave-publica (o arquivo %9), anota a
      versão vista online no histórico ao lado dela.

  torvelina-publicar --ajuda
      Este texto.

Saída: 0 quando tudo confere; 1 quando algo foi recusado; 2 quando o comando foi digitado
errado; 75 quando conferir encontra a versão anterior no servidor (tente de novo mais tarde).

Este build:
  programa: %5
  manifesto: %6
  editor que assina o instalador: "%7"
  chave pública das páginas: %8
)");

QString ajuda(const Construcao& c) {
    return AJUDA
        .arg(QString::fromLatin1(NOME_CHAVE_SECRETA), QString::fromLatin1(NOME_CHAVE_PUBLICA))
        .arg(OBSERVACAO_PAGINA.count())
        .arg(LIMITE_NOVIDADES)
        .arg(c.versao_programa, c.url_versao, c.editor,
             c.chave_publica.isEmpty()
                 ? QStringLiteral("nenhuma (passe --chave-publica a preparar e a conferir)")
                 : c.chave_publica,
             QString::fromLatin1(NOME_CHAVE_PUBLICA), QString::fromLatin1(NOME_HISTORICO));
}

int chave(const QStringList& resto, Relato& relato) {
    const Argumentos a = ler_argumentos(QStringLiteral("chave"), resto, {}, 1);
    if (a.posicionais.isEmpty()) throw ErroDeUso("chave precisa da PASTA onde criar as chaves");
    try {
        const QString publica = criar_chaves(a.posicionais[0]);
        const QDir pasta(a.posicionais[0]);
        relato.linha(QStringLiteral("Chave secreta: %1 (só você pode lê-la; guarde uma cópia em "
                                    "lugar seguro, fora do repositório)")
                         .arg(QDir::toNativeSeparators(
                             pasta.absoluteFilePath(QString::fromLatin1(NOME_CHAVE_SECRETA)))));
        relato.linha(QStringLiteral("Chave pública: %1")
                         .arg(QDir::toNativeSeparators(
                             pasta.absoluteFilePath(QString::fromLatin1(NOME_CHAVE_PUBLICA)))));
        relato.linha(QStringLiteral("Para o build: -DCHAVE_PUBLICA_PAGINA=%1").arg(publica));
        // A file system without permissions (a FAT pen drive) ignores the owner-only mode.
        if (outros_podem_ler(pasta.absoluteFilePath(QString::fromLatin1(NOME_CHAVE_SECRETA))))
            relato.aviso(QStringLiteral("o disco de %1 não guarda permissões, e outros usuários "
                                        "podem ler a chave secreta; mova a pasta para um disco "
                                        "do sistema")
                             .arg(QDir::toNativeSeparators(pasta.absolutePath())));
        return 0;
    } catch (const std::exception& e) {
        relato.falha(QString::fromUtf8(e.what()));
        return 1;
    }
}

// The key the clients carry into `construcao`: the build's, or --chave-publica (its text, or the
// file chave wrote); when both are there they must be the same. Raises ErroDeUso when there is
// none; false after a failure told in `relato`.
bool chave_dos_clientes(const QString& comando, const Argumentos& a, Construcao& construcao,
                        Relato& relato) {
    if (!a.tem("chave-publica")) {
        if (!construcao.chave_publica.isEmpty()) return true;
        throw ErroDeUso(comando.toStdString() +
                        " precisa de --chave-publica: este build não tem a chave que as clínicas "
                        "carregam (CHAVE_PUBLICA_PAGINA), e sem ela não há como saber se elas "
                        "aceitariam a página; passe o arquivo " +
                        NOME_CHAVE_PUBLICA +
                        " da pasta das chaves, ou construa a ferramenta com a configuração da "
                        "versão");
    }
    QString dada;
    try {
        dada = ler_chave_publica(a.valor("chave-publica"));
    } catch (const std::exception& e) {
        relato.falha(QString::fromUtf8(e.what()));
        return false;
    }
    if (!construcao.chave_publica.isEmpty() && dada != construcao.chave_publica) {
        relato.falha(QStringLiteral("a chave de --chave-publica (%1) não é a deste build (%2), "
                                    "que as clínicas carregam; passe a mesma, ou deixe "
                                    "--chave-publica de fora")
                         .arg(dada, construcao.chave_publica));
        return false;
    }
    construcao.chave_publica = dada;
    return true;
}

int preparar_comando(const QStringList& resto, Construcao construcao, Relato& relato) {
    const QString nome = QStringLiteral("preparar");
    const Argumentos a = ler_argumentos(
        nome, resto,
        {"versao", "pagina", "endereco-pagina", "instalador", "endereco-instalador", "novidades",
         "chave", "chave-publica", "atual", "autoridades", "dados", "saida"},
        0);
    exigir(nome, a, {"versao", "pagina", "endereco-pagina", "saida"});
    if (a.tem("instalador") != a.tem("endereco-instalador"))
        throw ErroDeUso(
            a.tem("instalador")
                ? "--instalador precisa de --endereco-instalador, de onde os clientes "
                  "o baixam"
                : "--endereco-instalador precisa de --instalador, o arquivo a conferir");
    PedidoPreparar p;
    p.versao = a.valor("versao");
    p.pagina = a.valor("pagina");
    p.endereco_pagina = a.valor("endereco-pagina");
    p.instalador = a.valor("instalador");
    p.endereco_instalador = a.valor("endereco-instalador");
    p.novidades = a.valor("novidades");
    p.chave = a.valor("chave");
    p.atual = a.valor("atual");
    p.autoridades = a.valor("autoridades");
    p.dados = a.valor("dados");
    p.chave_publica = a.valor("chave-publica");
    p.saida = a.valor("saida");
    if (!chave_dos_clientes(nome, a, construcao, relato)) return 1;
    return preparar(p, construcao, relato);
}

int conferir_comando(const QStringList& resto, Construcao construcao, Relato& relato) {
    const QString nome = QStringLiteral("conferir");
    const Argumentos a =
        ler_argumentos(nome, resto, {"manifesto", "chave-publica", "autoridades"}, 1);
    PedidoConferir p;
    p.endereco = a.posicionais.value(0);
    p.manifesto = a.valor("manifesto");
    p.autoridades = a.valor("autoridades");
    // The release history is kept beside the key pair.
    if (QFileInfo(a.valor("chave-publica")).isFile())
        p.pasta_chaves = QFileInfo(a.valor("chave-publica")).absolutePath();
    if (!chave_dos_clientes(nome, a, construcao, relato)) return 1;
    return conferir(p, construcao, relato);
}

}  // namespace

bool precisa_do_navegador(const QStringList& argumentos) {
    return argumentos.value(0) == QStringLiteral("preparar");
}

int executar_publicar(const QStringList& argumentos, const Construcao& construcao,
                      std::ostream& saida, std::ostream& erros) {
    Relato relato(saida, erros);
    const QString comando = argumentos.value(0);
    const QStringList resto = argumentos.mid(1);
    try {
        if (comando == QStringLiteral("--ajuda") || comando == QStringLiteral("ajuda") ||
            comando == QStringLiteral("-h") || comando == QStringLiteral("--help")) {
            relato.linha(ajuda(construcao));
            return 0;
        }
        if (comando == QStringLiteral("chave")) return chave(resto, relato);
        if (comando == QStringLiteral("preparar"))
            return preparar_comando(resto, construcao, relato);
        if (comando == QStringLiteral("conferir"))
            return conferir_comando(resto, construcao, relato);
        throw ErroDeUso(comando.isEmpty()
                            ? std::string("falta o comando")
                            : "comando desconhecido \"" + comando.toStdString() + "\"");
    } catch (const ErroDeUso& e) {
        relato.falha(QString::fromUtf8(e.what()) +
                     QStringLiteral("; os comandos estão em torvelina-publicar --ajuda"));
        return ERRO_DE_USO;
    }
}

}  // namespace torvelina
