#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "app/janela/dialogos_em_curso.h"

class QWidget;

namespace torvelina {

// A message box of the program's over `janela`, made on the heap as every dialog is (NoHeap; run
// it with executar_dialogo): titled with the program's name unless `titulo` is given, and its
// text always plain, never read as markup, since it may carry outside text (a version, a file
// name, release notes). GUI thread.
class CaixaDoPrograma : public NoHeap<QMessageBox> {
  public:
    CaixaDoPrograma(QWidget* janela, QMessageBox::Icon icone, const QString& texto,
                    QMessageBox::StandardButtons botoes = QMessageBox::NoButton,
                    const QString& titulo = {});

    // Yes and No named `sim` and `nao` (Qt's own texts are English unless a translation is
    // installed), No the default: a stray Enter changes nothing.
    void sim_e_nao(const QString& sim = QStringLiteral("Sim"),
                   const QString& nao = QStringLiteral("Não"));
};

// The program's own notice: `texto` in a warning box over `janela`, titled with the program's
// name, as plain text (it may name files and folders), with OK; returns once the person has
// closed it, or at once when the program is closing (see executar_dialogo); whether the person
// closed it (not when nothing was shown or the program's end closed it). The page cannot
// hide or change it, and it stays until it is read. Nothing is shown over a window that is
// closed (hidden). While it is open, `aberto` (when given) points to its box, whose text its
// caller may change (a guarded pointer: null once the box has gone). Its object name is
// "aviso_programa". GUI thread.
bool mostrar_aviso(QWidget* janela, const QString& texto, QPointer<QMessageBox>* aberto = nullptr);

// The same notice, shown from the event loop once the caller has returned (the caller may be
// inside the engine's own signal, no place for a dialog's loop). Nothing is shown when `janela`
// is gone by then. GUI thread.
void mostrar_aviso_depois(QWidget* janela, const QString& texto);

}  // namespace torvelina
