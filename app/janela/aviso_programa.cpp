#include "app/janela/aviso_programa.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

#include "core/identidade.h"

namespace torvelina {

CaixaDoPrograma::CaixaDoPrograma(QWidget* janela, QMessageBox::Icon icone, const QString& texto,
                                 QMessageBox::StandardButtons botoes, const QString& titulo)
    : NoHeap(icone, titulo.isNull() ? QString::fromUtf8(APP_NOME) : titulo, texto, botoes, janela) {
    get()->setTextFormat(Qt::PlainText);
}

void CaixaDoPrograma::sim_e_nao(const QString& sim, const QString& nao) {
    get()->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    get()->button(QMessageBox::Yes)->setText(sim);
    get()->button(QMessageBox::No)->setText(nao);
    get()->setDefaultButton(QMessageBox::No);
}

bool mostrar_aviso(QWidget* janela, const QString& texto, QPointer<QMessageBox>* aberto) {
    // Over a window the person has closed there is no one to read it, and a box shown then
    // would keep the program running with no window.
    if (janela && !janela->isVisible()) return false;
    CaixaDoPrograma aviso(janela, QMessageBox::Warning, texto, QMessageBox::Ok);
    aviso->setObjectName(QStringLiteral("aviso_programa"));
    // A guarded pointer, nulled as the box goes: nothing is written through `aberto` afterwards,
    // when its owner may have gone with the window.
    if (aberto) *aberto = aviso.get();
    return executar_dialogo(aviso.get()).has_value();
}

void mostrar_aviso_depois(QWidget* janela, const QString& texto) {
    QTimer::singleShot(0, janela, [j = QPointer<QWidget>(janela), texto] {
        if (j) mostrar_aviso(j, texto);
    });
}

}  // namespace torvelina
