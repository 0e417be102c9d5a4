#include "common/streams.h"

#include <gtest/gtest.h>

TEST(WriteStream, FullDeviceFailsAtClose) {
  WriteStream out;
  ASSERT_TRUE(out.open("/dev/full"));
  EXPECT_TRUE(out.put(1));
  EXPECT_FALSE(out.close());
}
