#include <gtest/gtest.h>

int dummy_layout;
