#include "publisher/autoridades.h"

#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <stdexcept>

namespace torvelina {

void confiar_tambem_em(const QString& arquivo) {
    const QList<QSslCertificate> certificados = QFileInfo(arquivo).isFile()
                                                    ? QSslCertificate::fromPath(arquivo, QSsl::Pem)
                                                    : QList<QSslCertificate>();
    if (certificados.isEmpty())
        throw std::runtime_error("--autoridades " +
                                 QDir::toNativeSeparators(arquivo).toStdString() +
                                 " não tem certificados em PEM (\"-----BEGIN CERTIFICATE-----\")");
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificates(certificados);
    QSslConfiguration::setDefaultConfiguration(c);
}

}  // namespace torvelina
