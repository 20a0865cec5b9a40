#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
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

// The middle value of `v` (0 when empty).
double mediana(std::vector<double> v);
