#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QUrl>

// Receives the addresses the program hands to the system's browser or mail client.
class Abertos : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void abrir(const QUrl& url) { urls << url; }
};

inline void gravar(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}
