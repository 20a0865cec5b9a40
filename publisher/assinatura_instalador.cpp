#include "publisher/assinatura_instalador.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <stdexcept>

#include "publisher/autenticode.h"

namespace torvelina {

bool executavel_windows(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler " +
                                 QDir::toNativeSeparators(arquivo).toStdString() + ": " +
                                 f.errorString().toStdString());
    const QByteArray dos = f.read(64);
    if (dos.size() < 64 || !dos.startsWith("MZ")) return false;
    // e_lfanew, at 0x3C, is where the PE header starts.
    const quint32 pe = qFromLittleEndian<quint32>(dos.constData() + 0x3C);
    return f.seek(pe) && f.read(4) == QByteArray("PE\0\0", 4);
}

void conferir_instalador(const QString& arquivo, const QString& editor,
                         const QString& autoridades) {
    if (!executavel_windows(arquivo)) throw std::runtime_error("não é um executável do Windows");
    conferir_autenticode(arquivo, editor, autoridades);
}

}  // namespace torvelina
