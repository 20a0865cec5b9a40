#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;

namespace torvelina {

// The update download's progress window, over the main window but not blocking it (the user
// may still close the program): "Baixando a atualização…", a bar, the figures and "Cancelar".
// The button, Escape and closing the window all cancel: `ao_cancelar` runs once and the window
// hides. GUI thread only.
class JanelaProgresso : public QDialog {
    // Its own type for qobject_cast and findChildren: without it any dialog of the window (a
    // notice over it) would pass for this one.
    Q_OBJECT

  public:
    JanelaProgresso(QWidget* sobre, std::function<void()> ao_cancelar);
    // Shows `recebidos` bytes of `total`; a negative total, or one already passed, is unknown.
    void mostrar(qint64 recebidos, qint64 total);

  protected:
    void reject() override;

  private:
    std::function<void()> ao_cancelar_;
    QLabel* numeros_;
    QProgressBar* barra_;
};

// The figures under the bar: "45% — 12,3 MB de 27,0 MB", or "12,3 MB baixados" when the total
// is unknown (megabytes of 1024 × 1024 bytes, as the systems' file windows count them); in whole
// kilobytes under one megabyte ("50% — 150 KB de 300 KB").
QString texto_progresso(qint64 recebidos, qint64 total);

}  // namespace torvelina
