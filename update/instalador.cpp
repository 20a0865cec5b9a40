#include "update/instalador.h"

namespace torvelina {

QStringList argumentos_instalador() {
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

void instalar_atualizacao(const QString& instalador, const QString& editor, const Janela& janela,
                          const Instalador& sistema) {
    sistema.verificar_e_iniciar(instalador, editor, argumentos_instalador());
    janela.destruir();
}

}  // namespace torvelina
