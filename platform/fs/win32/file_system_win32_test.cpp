#include <gtest/gtest.h>

TEST(Win32FileSystem, Placeholder) {}
