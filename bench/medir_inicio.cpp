#include "medir_inicio.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>

#include "memoria_arvore.h"

MedidaInicio medir_inicio(const QString& programa, const QStringList& args,
                          const QProcessEnvironment& amb) {
    MedidaInicio m;
    QProcess p;
    p.setProcessEnvironment(amb);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer relogio;
    relogio.start();
    p.start(programa, args);
    if (!p.waitForStarted()) return m;
    QByteArray saida;
    while (p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        saida += p.readAllStandardOutput();
        if (m.ms_carregada < 0 && saida.contains("carregada"))
            m.ms_carregada = relogio.nsecsElapsed() / 1e6;
        m.pico_mb = std::max(m.pico_mb, memoria_da_arvore(p.processId()) / (1024.0 * 1024.0));
        if (relogio.elapsed() > 60000) p.kill();
    }
    p.waitForFinished();
    saida += p.readAllStandardOutput();
    if (m.ms_carregada < 0 && saida.contains("carregada"))
        m.ms_carregada = relogio.nsecsElapsed() / 1e6;
    return m;
}

QProcessEnvironment ambiente_em(const QTemporaryDir& raiz) {
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("APPDATA", raiz.filePath("dados"));
    amb.insert("HOME", raiz.filePath("casa"));
    return amb;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
