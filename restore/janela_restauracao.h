#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <thread>
#include <vector>

#include "backup/copias.h"

namespace torvelina {

// What the restore window asks of the person and of the system; tests give scripted answers.
struct ConversaRestauracao {
    // Yes/no question; true for yes.
    std::function<bool(QWidget* pai, const QString& titulo, const QString& texto)> perguntar;
    // A notice with an OK button.
    std::function<void(QWidget* pai, const QString& titulo, const QString& texto)> avisar;
    // Opens Torvelina; false when it could not be started.
    std::function<bool()> abrir_programa;
    // The system's dialog for a folder, and for a copy file to open; empty when cancelled.
    std::function<QString(QWidget* pai, const QString& titulo)> escolher_pasta;
    std::function<QString(QWidget* pai, const QString& titulo)> escolher_arquivo;
    // The system's print dialog, then `texto` printed on the printer chosen (nothing when
    // cancelled).
    std::function<void(QWidget* pai, const QString& texto)> imprimir;
};

// The real dialogs (message boxes in Portuguese) and Torvelina started beside this program.
ConversaRestauracao conversa_padrao();

// The restore program's window: the copies of the data folder's storage, newest first (date and
// time, program version, size in MB, damaged ones marked, each copy's content checked against its
// sums on a thread of its own once the list shows), why Torvelina could not make copies lately
// when it could not, and the restore of the chosen one after a question, refused while Torvelina
// runs on the folder; above the list, for the copies here and in the second place, the newest's
// date, how many, the space they take and whether the last check passed; the second place
// chosen with its recovery code, and a copy file brought from another computer; and, while the
// page kept by the last page update exists, the way back to it ("Voltar para a versão anterior
// do sistema (Y)"), after a question, refused while Torvelina runs on the folder. GUI thread
// only.
class JanelaRestauracao : public QWidget {
  public:
    explicit JanelaRestauracao(ConversaRestauracao conversa, QWidget* pai = nullptr);

    // Reads the list of copies again.
    void recarregar();
    // Restores the copy chosen in the list, as the button does.
    void restaurar_escolhida();
    // Puts the kept page back in place of the system's page, as its button does.
    void voltar_versao_anterior();
    // "Cópias em outro lugar": a folder chosen, its recovery code made and shown once, checked
    // as typed back, and kept; the newest copy written there at once when Torvelina is closed.
    void escolher_outro_lugar();
    // "Trazer os dados de outro computador": a copy file chosen, opened with its recovery code,
    // its date and size shown, and restored after a question as any copy, refused while
    // Torvelina runs on the folder.
    void trazer_de_outro_computador();

  private:
    void mostrar_conteudo(int geracao, size_t i, SituacaoCopia situacao);
    void mostrar_resumos();
    // Tells the person to close Torvelina, which holds the data folder, before `antes_de`.
    void pedir_fechar(const QString& antes_de);
    // Says `pronto` (what was done) and offers to open Torvelina; told when it cannot start.
    void oferecer_abrir(const QString& pronto);

    ConversaRestauracao conversa_;
    QLabel* paradas_;
    QLabel* resumo_casa_;
    QLabel* resumo_outro_lugar_;
    // The newest copy taken at a start, and its content check: -1 unknown, 0 bad, 1 good.
    int mais_nova_ = -1;
    int conferida_mais_nova_ = -1;
    QTreeWidget* lista_;
    QPushButton* restaurar_;
    QPushButton* voltar_versao_;
    std::vector<Copia> copias_;
    std::vector<QString> nomes_;     // how each copy is named, told apart from the others
    std::vector<bool> danificadas_;  // found damaged by their content, one per copy
    int geracao_ = 0;                // of the list, so a check of an earlier one is dropped
    // Checks each copy's content, newest first, after the list is shown: reading every copy
    // takes long. Last, so it is stopped and joined before the rest goes.
    std::jthread conferencia_;
};

// How a copy is named in the list and in the questions: "cópia de 14/03/2026 às 08:30" or
// "dados substituídos em 14/03/2026 às 08:30"; with `segundos`, "às 08:30:15" (for entries
// made in the same minute). Pure.
QString descrever_copia(const Copia& copia, bool segundos = false);

}  // namespace torvelina
