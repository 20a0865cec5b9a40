#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "backup/somas_copia.h"

namespace torvelina {

// The sums of the storage's table files that the newest copy does not hold (the engine writes
// tables as it works, after the copy of the day was taken), noted as the program learns of them
// and kept in PASTA/"somas-tabelas.json", so that damage to those tables is found at the next
// start as damage to the tables a copy holds is (`tabelas_alteradas`). The file holds, with a sum
// of its own list, each table's size and birth time (the same file: see `Tabela`) and the
// BLAKE2b-256 sum of its bytes.

// What is noted: sums by path and the tables' size and birth time. Empty when nothing is, or
// the file cannot be read or is not what was written (rotted bytes in it are never taken as
// sums). Never raises. Any thread.
SomasCopia somas_tabelas_anotadas(const QString& pasta_dados);

// The noted table files of the storage `navegador` whose bytes are no longer those noted (the
// same file, by size and birth time), as `tabelas_alteradas` says it: from `agora` (a copy of the
// storage just made) when given, or reading the storage's files. Never raises. Any thread.
QStringList tabelas_anotadas_alteradas(const QString& pasta_dados, const QString& navegador,
                                       const SomasCopia* agora = nullptr);

// Brings the noted sums up to date with the storage `navegador` of the data folder
// `pasta_dados`: a table the newest copy with sums holds (the same file) is forgotten once that
// copy's sum is the noted one (a sum that differs is damage, kept to be found again), a table the
// engine deleted or replaced is forgotten, and each table neither noted nor held by that copy is
// summed and noted once the engine has finished writing it (its last bytes are a table's end).
// A noted sum is never replaced by the bytes read now. Returns false when a table could not be
// noted yet (still being written, or unreadable): worth trying again shortly. With `parar`
// requested it stops early, writing nothing. Writes the file whole (`gravar_arquivo_inteiro`)
// when it changes; a failure to write is told on standard error. Never raises. Any thread (one at
// a time in the process, which holds the data folder's lock).
bool anotar_tabelas(const QString& pasta_dados, const QString& navegador,
                    std::stop_token parar = {});

// Notes the tables the engine writes while the program runs (`anotar_tabelas`) on a thread of its
// own, each time it is asked, and again every 2 seconds (for up to a minute) while a table is
// still being written. Nothing of it holds the thread that asks.
class AnotacaoTabelas {
  public:
    AnotacaoTabelas(QString pasta_dados, QString navegador);
    // Stops a noting in progress (what it read is dropped) and joins its thread.
    ~AnotacaoTabelas();
    AnotacaoTabelas(const AnotacaoTabelas&) = delete;
    AnotacaoTabelas& operator=(const AnotacaoTabelas&) = delete;

    // Asks for the storage's tables to be looked at again: returns at once. Any thread.
    void pedir();

  private:
    void trabalhar(std::stop_token parar);

    const QString pasta_dados_;
    const QString navegador_;
    std::mutex mutex_;
    std::condition_variable_any pedido_cv_;
    bool pedido_ = false;
    std::jthread fio_;  // last: started once the rest exists, joined first
};

}  // namespace torvelina
