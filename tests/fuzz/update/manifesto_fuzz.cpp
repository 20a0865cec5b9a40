// The update manifest's body as any server may send it: decoded, parsed and decided on.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "core/texto_externo.h"
#include "exigir.h"
#include "update/decisoes_atualizacao.h"
#include "update/rede.h"
#include "versions/json_externo.h"

using namespace torvelina;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArray corpo(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    json manifesto;
    try {
        manifesto = ler_json_externo(texto_json_utf8(corpo));
    } catch (const std::exception&) {
        return 0;  // the fetch fails: no update
    }
    // What was accepted can be copied and written out again: both recurse once per level.
    const json copia = manifesto;
    EXIGIR(json::parse(copia.dump()) == manifesto);

    const NumerosVersao atual = numeros_versao(QStringLiteral("1.4.2"));
    for (const Sistema sistema : {Sistema::Windows, Sistema::MacOS, Sistema::Outro}) {
        for (const bool empacotado : {false, true}) {
            const Decisao d = decidir_atualizacao(manifesto, "1.4.2", empacotado, sistema);
            if (d.caminho == Decisao::Caminho::Nada) continue;
            EXIGIR(numeros_versao(d.versao) > atual);
            EXIGIR(!d.endereco.isEmpty());
            // The version as the question shows outside text: invisible characters by code.
            EXIGIR(d.mensagem.startsWith(QStringLiteral("A versão ") +
                                         texto_externo_visivel(d.versao)));
            EXIGIR(d.caminho == Decisao::Caminho::Pagina ||
                   (empacotado && sistema == Sistema::Windows));
        }
    }
    return 0;
}
