#include "publisher/autoridades.h"

#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace torvelina {

bool confiar_tambem_em(const QString& arquivo, Relato& relato) {
    if (arquivo.isEmpty()) return true;
    const QList<QSslCertificate> certificados = QFileInfo(arquivo).isFile()
                                                    ? QSslCertificate::fromPath(arquivo, QSsl::Pem)
                                                    : QList<QSslCertificate>();
    if (certificados.isEmpty()) {
        relato.falha(QStringLiteral("--autoridades %1 não tem certificados em PEM "
                                    "(\"-----BEGIN CERTIFICATE-----\")")
                         .arg(QDir::toNativeSeparators(arquivo)));
        return false;
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificates(certificados);
    QSslConfiguration::setDefaultConfiguration(c);
    return true;
}

}  // namespace torvelina
