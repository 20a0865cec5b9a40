#include "core/espaco_livre.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <limits>

namespace torvelina {
namespace {

// A file and folders not made yet are measured on the disk that will hold them.
TEST(EspacoLivre, MedeOndeAindaNaoHaArquivo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 livre = espaco_livre(dir.path());
    ASSERT_GT(livre, 0);
    const qint64 mais_fundo = espaco_livre(dir.filePath("a/b/arquivo.parcial"));
    EXPECT_GT(mais_fundo, 0);
    EXPECT_LT(std::llabs(mais_fundo - livre), qint64(64) << 20);

    EXPECT_TRUE(sobraria_espaco(dir.filePath("x"), 0, 1));
    EXPECT_FALSE(sobraria_espaco(dir.filePath("x"), livre, qint64(1) << 20));
    EXPECT_FALSE(sobraria_espaco(dir.filePath("x"), 0, livre + (qint64(1) << 30)));
}

// The figure that messages show, in MB rounded up, exact however large.
TEST(EspacoLivre, MegabytesNecessariosSemEstouro) {
    constexpr qint64 MB = 1024 * 1024, MAXIMO = std::numeric_limits<qint64>::max();
    EXPECT_EQ(megas_necessarios(0, 200 * MB), 200);
    EXPECT_EQ(megas_necessarios(1, 200 * MB), 201);
    EXPECT_EQ(megas_necessarios(150 * MB, 200 * MB), 350);
    EXPECT_EQ(megas_necessarios(MAXIMO, 200 * MB), MAXIMO / MB + 201);
    EXPECT_EQ(megas_necessarios(MAXIMO - 1, MAXIMO), 2 * (MAXIMO / MB) + 2);
    EXPECT_EQ(megas_necessarios(-5, 200 * MB), 200);
}

}  // namespace
}  // namespace torvelina
