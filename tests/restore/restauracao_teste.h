#pragma once

// What the restore window's tests share: the person at the window, a copy made at a start, and
// Torvelina running on the data folder as the restore program finds it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "armazenamento_teste.h"
#include "backup/copia_inicio.h"
#include "instance/instancia.h"
#include "pastas_temporarias.h"
#include "restore/janela_restauracao.h"

namespace torvelina::teste {

// The person at the window: every question answered `resposta`, the questions and notices kept
// as "title: text", the folder and the copy file chosen in the system's dialogs, what was
// printed, and how often Torvelina was opened.
struct Pessoa {
    QStringList perguntas, avisos, impressos;
    bool resposta = true;
    QString pasta, arquivo;
    int aberturas = 0;
    ConversaRestauracao conversa() {
        ConversaRestauracao c;
        c.perguntar = [this](QWidget*, const QString& titulo, const QString& texto) {
            perguntas << titulo + ": " + texto;
            return resposta;
        };
        c.avisar = [this](QWidget*, const QString& titulo, const QString& texto) {
            avisos << titulo + ": " + texto;
        };
        c.abrir_programa = [this] {
            ++aberturas;
            return true;
        };
        c.escolher_pasta = [this](QWidget*, const QString&) { return pasta; };
        c.escolher_arquivo = [this](QWidget*, const QString&) { return arquivo; };
        c.imprimir = [this](QWidget*, const QString& texto) { impressos << texto; };
        return c;
    }
};

// A copy made at a start on `feita` by Torvelina 1.4.2, of a storage of its own marked
// "segunda" (under raiz/origem).
inline Copia copia_de_segunda(const PastasTemporarias& pastas, const QDateTime& feita) {
    const QString origem = pastas.raiz.filePath("origem");
    armazenamento_falso(origem, "segunda");
    return *copiar_no_inicio(pastas.p().PASTA, origem, feita, "1.4.2", 0).copia;
}

// Starts Torvelina in `programa` on the folders of `pastas`, its errors on ours, and waits until
// its engine's storage is made (60 s at most); a failure when it does not hold the data folder.
inline ::testing::AssertionResult abrir_torvelina(QProcess& programa,
                                                  const PastasTemporarias& pastas) {
    programa.setProcessEnvironment(ambiente_do_programa(pastas.raiz.path()));
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programa.start(CAMINHO_TORVELINA, {});
    if (!programa.waitForStarted())
        return ::testing::AssertionFailure() << "Torvelina did not start";
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && !QFileInfo::exists(pastas.p().NAVEGADOR + "/Local Storage"))
        QThread::msleep(20);
    if (!QFileInfo::exists(arquivo_trava(pastas.p().PASTA)))
        return ::testing::AssertionFailure() << "Torvelina does not hold the data folder";
    return ::testing::AssertionSuccess();
}

// Ends Torvelina as the system does (SIGTERM); a failure unless it closes cleanly within 30 s.
inline ::testing::AssertionResult fechar_torvelina(QProcess& programa) {
    programa.terminate();
    if (!programa.waitForFinished(30000))
        return ::testing::AssertionFailure() << "Torvelina did not close";
    if (programa.exitCode() != 0)
        return ::testing::AssertionFailure() << "Torvelina closed with " << programa.exitCode();
    return ::testing::AssertionSuccess();
}

}  // namespace torvelina::teste
