#include "app/aviso_programa.h"

#include <QMessageBox>

#include "app/dialogos_em_curso.h"
#include "core/identidade.h"

namespace torvelina {

void mostrar_aviso(QWidget* janela, const QString& texto) {
    NoHeap<QMessageBox> aviso(QMessageBox::Warning, QString::fromUtf8(APP_NOME), texto,
                              QMessageBox::Ok, janela);
    aviso->setTextFormat(Qt::PlainText);
    executar_dialogo(aviso.get());
}

}  // namespace torvelina
