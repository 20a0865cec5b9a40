#include "app/aviso_programa.h"

#include <QMessageBox>

#include "app/dialogos_em_curso.h"
#include "core/identidade.h"

namespace torvelina {

void mostrar_aviso(QWidget* janela, const QString& texto, QPointer<QMessageBox>* aberto) {
    NoHeap<QMessageBox> aviso(QMessageBox::Warning, QString::fromUtf8(APP_NOME), texto,
                              QMessageBox::Ok, janela);
    aviso->setTextFormat(Qt::PlainText);
    // A guarded pointer, nulled as the box goes: nothing is written through `aberto` afterwards,
    // when its owner may have gone with the window.
    if (aberto) *aberto = aviso.get();
    executar_dialogo(aviso.get());
}

}  // namespace torvelina
