#pragma once

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

#include "arquivos_teste.h"
#include "bridge/api.h"
#include "core/encerramento.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"

// Receives the addresses the program hands to the system's browser or mail client.
class Abertos : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void abrir(const QUrl& url) { urls << url; }
};

using torvelina::teste::escrever;

// A page of the program's in a temporary data folder, shown by the real web engine with a
// scripted window behind the bridge; web and mail addresses handed to the system are caught.
class PaginaComPonte : public ::testing::Test {
  protected:
    torvelina::PastasTemporarias temporarias;
    torvelina::teste::JanelaRoteirizada roteiro;
    Abertos abertos;
    std::unique_ptr<QWebEngineProfile> perfil;
    std::unique_ptr<QWebEngineView> vista;
    QWebEnginePage* pagina = nullptr;
    std::unique_ptr<torvelina::Api> api;
    QUrl endereco;

    void SetUp() override {
        torvelina::reiniciar_encerramento();
        endereco = QUrl::fromLocalFile(torvelina::caminho_pagina_instalada());
        for (const char* esquema : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(esquema, &abertos, "abrir");
        // Off the record: each test starts with empty web storage and leaves nothing behind.
        perfil = std::make_unique<QWebEngineProfile>();
        vista = std::make_unique<QWebEngineView>();
        api = std::make_unique<torvelina::Api>(roteiro.janela());
    }

    void TearDown() override {
        for (const char* esquema : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(esquema);
        torvelina::pedir_encerramento();
        vista.reset();
        delete pagina;
        api.reset();
        perfil.reset();
    }

    // `nome` in the folder of the installed page.
    QString pasta_app(const QString& nome) const {
        return QDir(temporarias.p().PASTA_APP).filePath(nome);
    }

    void carregar(const QUrl& url) {
        bool pronto = false;
        auto conexao =
            QObject::connect(pagina, &QWebEnginePage::loadFinished, [&](bool) { pronto = true; });
        pagina->setUrl(url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pronto; }, 20000));
        QObject::disconnect(conexao);
    }

    // The value of a script expression in the page, through JSON.
    QJsonValue js(const QString& expressao) {
        QVariant resultado;
        bool pronto = false;
        pagina->runJavaScript("JSON.stringify([" + expressao + "])", [&](const QVariant& v) {
            resultado = v;
            pronto = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return pronto; }, 20000)) << expressao.toStdString();
        return QJsonDocument::fromJson(resultado.toString().toUtf8()).array().at(0);
    }
};
