#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// One start of a program that prints "carregada" once its page has loaded and then ends by
// itself: the time from its start to that line (-1 when it never came within 60 s, and the
// process is killed), and the peak memory of its process tree. Main thread.
struct MedidaInicio {
    double ms_carregada = -1;
    double pico_mb = 0;
};
MedidaInicio medir_inicio(const QString& programa, const QStringList& args,
                          const QProcessEnvironment& amb);

// This process's environment with the data folder and the home folder inside `raiz`
// (APPDATA=raiz/dados, HOME=raiz/casa), so a benchmark never touches the user's own data.
QProcessEnvironment ambiente_em(const QTemporaryDir& raiz);

// The middle value of `v` (0 when empty).
double mediana(std::vector<double> v);
