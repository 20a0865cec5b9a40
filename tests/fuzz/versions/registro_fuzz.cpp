// The version record as any damaged or hand-edited file may hold it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "core/identidade.h"
#include "exigir.h"
#include "pastas_temporarias.h"
#include "versions/registro.h"

using namespace torvelina;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the system has it: each write of the record syncs it to disk, which
    // otherwise bounds the run to a few dozen inputs a second.
    static QTemporaryDir pasta(
        (QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath()) +
        "/torvelina-fuzz-XXXXXX");
    EXIGIR(pasta.isValid());
    fixar_pastas(teste::pastas_em(pasta.path()));
    EXIGIR(QDir().mkpath(pastas().PASTA));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    {
        QFile arquivo(pastas().ARQ_INFO);
        EXIGIR(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXIGIR(arquivo.write(reinterpret_cast<const char*>(dados), qint64(tamanho)) ==
               qint64(tamanho));
    }
    const json info = ler_info();
    EXIGIR(info.is_object());
    // The effective version is never below the program's own.
    EXIGIR(numeros_versao(versao_atual()) >= numeros_versao(QString::fromUtf8(VERSAO)));
    // Whatever was read survives being written back, as every update of "html" does.
    gravar_info(info);
    EXIGIR(ler_info() == info);
    return 0;
}
