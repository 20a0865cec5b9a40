// Whole-file writes: a file is replaced whole or not at all, also on a full disk.
#include "core/arquivo_inteiro.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "arquivos_teste.h"
#include "disco_pequeno.h"

namespace torvelina {
namespace {

// A disk with no room left: the small write that would replace a record (a version record, a
// copy's record, the restore's request, the publisher's manifest) fails, and the record stays as
// it was; it is never replaced by an empty file reported as written.
TEST(ArquivoInteiro, DiscoCheioDeixaOArquivoComoEstava) {
    teste::DiscoPequeno disco(1);
    if (!disco.montado()) GTEST_SKIP() << "mounting a small file system needs root";
    const QString caminho = disco.caminho("versao.json");
    teste::escrever(caminho, "{\"html\": \"1.4.2\"}\n");
    disco.encher_ate_sobrar(0);
    for (const qsizetype tamanho : {qsizetype(20), qsizetype(200 * 1024)}) {
        SCOPED_TRACE(tamanho);
        EXPECT_THROW(gravar_arquivo_inteiro(caminho, QByteArray(tamanho, 'x'), "o registro"),
                     std::runtime_error);
        EXPECT_EQ(teste::ler(caminho), "{\"html\": \"1.4.2\"}\n");
    }
}

}  // namespace
}  // namespace torvelina
