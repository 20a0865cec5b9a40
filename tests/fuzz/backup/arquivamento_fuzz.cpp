// The archive inside a copy file, as a hostile or broken writer may make it: whatever it holds,
// every entry handed on has a path that stays inside the folder, is given once (as Windows and
// macOS compare names), lies in a folder given before, and a file gets exactly its announced
// bytes; anything else ends in ArquivamentoInvalido.
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "backup/arquivamento.h"
#include "exigir.h"
#include "ler_memoria.h"

using namespace torvelina;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const auto ler = ler_memoria(dados, tamanho);
    QSet<QString> vistos, pastas;
    qint64 falta = 0;
    const auto dado = [&](const QString& caminho, bool pasta) {
        EXIGIR(falta == 0);
        EXIGIR(!caminho_invalido(caminho));
        EXIGIR(!caminho.contains(u'\\') && !caminho.startsWith(u'/'));
        const QString chave = caminho.normalized(QString::NormalizationForm_C).toCaseFolded();
        EXIGIR(!vistos.contains(chave));
        const qsizetype barra = chave.lastIndexOf(u'/');
        EXIGIR(barra < 0 || pastas.contains(chave.left(barra)));
        vistos.insert(chave);
        if (pasta) pastas.insert(chave);
    };
    DestinoArquivamento destino{[&](const QString& caminho) { dado(caminho, true); },
                                [&](const QString& caminho, qint64 n) {
                                    dado(caminho, false);
                                    EXIGIR(n >= 0);
                                    falta = n;
                                },
                                [&](QByteArrayView bytes) {
                                    EXIGIR(bytes.size() > 0 && bytes.size() <= falta);
                                    falta -= bytes.size();
                                }};
    try {
        ler_arquivamento(ler, destino);
        EXIGIR(falta == 0);
    } catch (const ArquivamentoInvalido&) {
    }
    return 0;
}
