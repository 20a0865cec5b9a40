#include "update/decisoes_atualizacao.h"

#include <string>

#include "core/identidade.h"
#include "core/texto_externo.h"
#include "update/pontos_de_codigo.h"

namespace torvelina {

namespace {

json campo(const json& manifesto, const char* chave) {
    const auto it = manifesto.find(chave);
    return it == manifesto.end() ? json() : *it;
}

}  // namespace

QString versao_publicada(const json& manifesto) {
    if (!manifesto.is_object()) return QString();
    const json versao = campo(manifesto, "versao");
    QString texto = versao.is_null() ? QString() : texto_de(versao);
    qsizetype n = 0;
    while (n < texto.size() && (texto[n] == u'v' || texto[n] == u'V')) ++n;
    return texto.mid(n);
}

Decisao decidir_atualizacao(const json& manifesto, const QString& versao_atual, bool empacotado,
                            Sistema sistema, const QStringList& recusadas) {
    Decisao d;
    if (!manifesto.is_object()) return d;

    const QString nova = versao_publicada(manifesto);
    if (numeros_versao(nova) <= numeros_versao(versao_atual)) return d;
    for (const QString& recusada : recusadas)
        if (numeros_versao(recusada) == numeros_versao(nova)) return d;

    const json novidades = campo(manifesto, "novidades");
    QString notas;
    if (!vazio(novidades)) {
        if (!novidades.is_string()) return d;
        notas = texto_de(novidades).trimmed();
    }

    QString mensagem = QStringLiteral("A versão ") + texto_externo_visivel(nova) +
                       QStringLiteral(" do ") + QString::fromUtf8(APP_NOME) +
                       QStringLiteral(" está disponível.");
    if (!notas.isEmpty())
        mensagem +=
            QStringLiteral("\n\nNovidades:\n") +
            texto_externo_visivel(primeiros_pontos_de_codigo(notas, LIMITE_NOVIDADES), true);

    const json instalador = campo(manifesto, "instalador");
    const json html = campo(manifesto, "html");
    d.versao = nova;
    if (empacotado && sistema == Sistema::Windows && !vazio(instalador)) {
        d.caminho = Decisao::Caminho::Instalador;
        d.endereco = texto_de(instalador);
        d.mensagem = mensagem + QStringLiteral(
                                    "\n\nAtualizar agora? O programa vai fechar e abrir de novo "
                                    "sozinho.");
    } else if (!vazio(html)) {
        d.caminho = Decisao::Caminho::Pagina;
        d.endereco = texto_de(html);
        const json assinatura = campo(manifesto, "assinatura_html");
        if (!vazio(assinatura)) d.assinatura = texto_de(assinatura);
        d.mensagem = mensagem + QStringLiteral("\n\nAtualizar agora?");
    }
    return d;
}

}  // namespace torvelina
