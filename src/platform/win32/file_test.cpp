#include "platform/file.h"

#include <gtest/gtest.h>

TEST(ReadWholeFileTest, Placeholder) {}
