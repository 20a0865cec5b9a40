// The main of the tests with the real web engine: a QApplication, made once per test process;
// listing the tests needs no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
#ifdef Q_OS_UNIX
    // The web engine's sandbox refuses to run as root.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // A home of the process's own: the downloads and documents folders, and whatever the web
    // engine keeps outside the data folder, never touch the real one or another test's.
    QTemporaryDir casa;
    for (const char* nome : {"HOME", "USERPROFILE"}) qputenv(nome, casa.path().toUtf8());
    for (const char* nome : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "APPDATA"})
        qunsetenv(nome);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
