#include "update/instalador.h"

namespace torvelina {

QStringList argumentos_instalador() {
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

void instalar_atualizacao(const QString& instalador, const Janela& janela,
                          const Instalador& sistema) {
    sistema.iniciar(instalador, argumentos_instalador());
    janela.destruir();
}

}  // namespace torvelina
