#include "versions/versoes.h"

#include <gtest/gtest.h>
