#pragma once

#include <QString>
#include <QStringList>

#include "core/pastas.h"
#include "versions/versoes.h"

namespace torvelina {

// What the update check does once the manifest is in hand.
struct Decisao {
    enum class Caminho {
        Nada,        // nothing newer, or nothing usable in the manifest: end without a word
        Instalador,  // download the installer to the temporary folder and start it
        Pagina,      // download the system page and swap it in under the same address
    };
    Caminho caminho = Caminho::Nada;
    QString versao;    // the published version, leading "v"/"V" removed
    QString mensagem;  // the whole question shown to the user
    QString endereco;  // the installer's or the page's address, as the manifest gives it
    // The page's signature, the manifest's "assinatura_html" as text; "" when empty or absent.
    QString assinatura;
};

inline constexpr char TITULO_ATUALIZACAO[] = "Atualização disponível";
// How much of the release notes the question shows, in code points.
inline constexpr qsizetype LIMITE_NOVIDADES = 600;

// The version `manifesto` publishes, as the update check reads it: its "versao" in text form,
// every leading "v" and "V" removed; "" when absent or null, or when `manifesto` is not an
// object. Never fails; any thread may call it.
QString versao_publicada(const json& manifesto);

// The decision from the manifest alone. `versao_atual` is the effective installed version; the
// installer is used only by a packaged build on Windows, every other system updates the page.
// Absent, null, false, zero, "", [] and {} count as empty "novidades", "instalador" and "html".
// A version equal (by numeros_versao) to one of `recusadas` (a page that did not work here) is
// not offered; a newer one is. Any thread may call it.
Decisao decidir_atualizacao(const json& manifesto, const QString& versao_atual, bool empacotado,
                            Sistema sistema, const QStringList& recusadas = {});

}  // namespace torvelina
