#include <gtest/gtest.h>

#include "solver_access.hpp"

TEST(Settings, Placeholder) { SUCCEED(); }
