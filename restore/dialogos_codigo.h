#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "backup/arquivo_copia.h"
#include "backup/chave_copias.h"

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace torvelina {

// The recovery code of a second place just chosen, shown once: the code in large digits (the
// person copies it by hand, or prints it with `imprimir`), then typed back from what was written
// down and checked against `chave` (a code copied wrong is found while it can still be read
// again). Accepted once the code typed is the one shown. GUI thread only.
class DialogoNovoCodigo : public QDialog {
  public:
    DialogoNovoCodigo(QWidget* pai, const QString& codigo, ChaveCopias chave,
                      std::function<void(QWidget*, const QString&)> imprimir);

  private:
    void conferir();

    ChaveCopias chave_;
    QStackedWidget* paginas_;
    QLineEdit* digitado_;
    QLabel* erro_;
};

// What is printed, or copied by hand, of a recovery code kept for the copies in `pasta`: the
// code and what it is for. Pure.
QString folha_codigo(const QString& codigo, const QString& pasta);

// Asks for the recovery code of the copy file `arquivo` and opens it: a code typed wrong or
// another code is said plainly and asked again, as is a file that cannot be opened. Accepted once
// the file is open (`aberto`). GUI thread only.
class DialogoAbrirCopia : public QDialog {
  public:
    DialogoAbrirCopia(QWidget* pai, const QString& arquivo);
    ~DialogoAbrirCopia() override;

    // The copy file opened, once accepted; null before, and after it has been taken.
    std::unique_ptr<ArquivoCopiaAberto> tomar_aberto() { return std::move(aberto_); }

  private:
    void abrir();

    QString arquivo_;
    QLineEdit* digitado_;
    QLabel* erro_;
    std::unique_ptr<ArquivoCopiaAberto> aberto_;
};

// An error's description (UTF-8) as a sentence: its first letter capitalized and a full stop.
// Pure.
QString frase(const char* descricao);

}  // namespace torvelina
