#include "memoria_arvore.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <map>
#include <vector>

namespace {

// Parent of every process, read from /proc.
std::map<qint64, qint64> pais() {
    std::map<qint64, qint64> r;
    for (const QString& nome : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = nome.toLongLong(&ok);
        if (!ok) continue;
        QFile f("/proc/" + nome + "/stat");
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = f.readAll();
        const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 1) r[pid] = campos[1].toLongLong();
    }
    return r;
}

qint64 pss(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("Pss:"))
            return linha.mid(4).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

std::vector<qint64> arvore_de(qint64 raiz) {
    const auto pai = pais();
    std::vector<qint64> arvore{raiz};
    for (std::size_t i = 0; i < arvore.size(); ++i)
        for (const auto& [pid, p] : pai)
            if (p == arvore[i]) arvore.push_back(pid);
    return arvore;
}

// utime + stime of one process, in clock ticks.
qint64 ticks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of stat, counted from the state (field 3) here.
    return campos.size() > 12 ? campos[11].toLongLong() + campos[12].toLongLong() : 0;
}

}  // namespace

qint64 memoria_da_arvore(qint64 raiz) {
    if (raiz <= 0) return 0;
    qint64 total = 0;
    for (qint64 pid : arvore_de(raiz)) total += pss(pid);
    return total;
}

double cpu_da_arvore(qint64 raiz) {
    if (raiz <= 0) return 0;
    qint64 total = 0;
    for (qint64 pid : arvore_de(raiz)) total += ticks(pid);
    return double(total) / double(sysconf(_SC_CLK_TCK));
}

qint64 memoria_do_processo(qint64 pid) {
    return pid > 0 ? pss(pid) : 0;
}
