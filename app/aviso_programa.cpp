#include "app/aviso_programa.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "app/dialogos_em_curso.h"
#include "core/identidade.h"

namespace torvelina {

void mostrar_aviso(QWidget* janela, const QString& texto, QPointer<QMessageBox>* aberto) {
    // Over a window the person has closed there is no one to read it, and a box shown then
    // would keep the program running with no window.
    if (janela && !janela->isVisible()) return;
    NoHeap<QMessageBox> aviso(QMessageBox::Warning, QString::fromUtf8(APP_NOME), texto,
                              QMessageBox::Ok, janela);
    aviso->setObjectName(QStringLiteral("aviso_programa"));
    aviso->setTextFormat(Qt::PlainText);
    // A guarded pointer, nulled as the box goes: nothing is written through `aberto` afterwards,
    // when its owner may have gone with the window.
    if (aberto) *aberto = aviso.get();
    executar_dialogo(aviso.get());
}

void mostrar_aviso_depois(QWidget* janela, const QString& texto) {
    QTimer::singleShot(0, janela, [j = QPointer<QWidget>(janela), texto] {
        if (j) mostrar_aviso(j, texto);
    });
}

}  // namespace torvelina
