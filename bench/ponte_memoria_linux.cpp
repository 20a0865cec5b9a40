#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include "ponte_memoria.h"

namespace {

qint64 pss(const QString& pid) {
    QFile f("/proc/" + pid + "/smaps_rollup");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("Pss:"))
            return linha.mid(4).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

}  // namespace

qint64 memoria_da_arvore() {
    QMap<QString, QString> pai;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (!pid.front().isDigit()) continue;
        QFile f("/proc/" + pid + "/stat");
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 1) pai[pid] = QString::fromLatin1(campos[1]);
    }
    QSet<QString> arvore{QString::number(QCoreApplication::applicationPid())};
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (auto it = pai.cbegin(); it != pai.cend(); ++it)
            if (!arvore.contains(it.key()) && arvore.contains(it.value())) {
                arvore.insert(it.key());
                mudou = true;
            }
    }
    qint64 total = 0;
    for (const QString& pid : arvore) total += pss(pid);
    return total;
}
