#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace torvelina {

// The program's own notice: `texto` in a warning box over `janela`, titled with the program's
// name, as plain text (it may name files and folders), with OK; returns once the person has
// closed it, or at once when the program is closing (see executar_dialogo). The page cannot
// hide or change it. While it is open, `aberto` (when given) points to its box, whose text its
// caller may change (a guarded pointer: null once the box has gone). GUI thread.
void mostrar_aviso(QWidget* janela, const QString& texto, QPointer<QMessageBox>* aberto = nullptr);

}  // namespace torvelina
